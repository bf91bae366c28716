#pragma once
// The event loop of a test program: waiting for a condition while Qt
// delivers signals, and the QCoreApplication of a program without widgets.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zeb::test {

// Runs the event loop until Done() holds or Ms pass; returns Done().
bool pumpUntil(const std::function<bool()>& Done, int Ms = 10000);
void pumpFor(int Ms);

// Counts the paint events of what it is installed on: a widget, or the
// application for every widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        Count += E->type() == QEvent::Paint;
        return false;
    }
};

// A QCoreApplication for the whole program, unless one exists already.
// Register it once per program:
//   ::testing::AddGlobalTestEnvironment(new TQtEnvironment("net_tests"));
class TQtEnvironment : public ::testing::Environment {
public:
    explicit TQtEnvironment(std::string Name);
    void SetUp() override;
    void TearDown() override;

private:
    std::string m_name; // argv[0]: Qt keeps the pointer for the application's life
    char* m_argv[2] = {};
    int m_argc = 1;
    QCoreApplication* m_app = nullptr;
};

} // namespace zeb::test
