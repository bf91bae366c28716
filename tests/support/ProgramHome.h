#pragma once
// A program folder (ZEB_HOME) in a temporary directory, removed with it.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace zeb::test {

class TProgramHome {
public:
    ~TProgramHome();

    bool Valid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    // The path of File in the folder.
    std::string File(const std::string& Name) const;
    // Points this process's ZEB_HOME at the folder until the destructor.
    void Export();
    // This process's environment with ZEB_HOME naming the folder, for a child.
    QProcessEnvironment Environment() const;

private:
    QTemporaryDir m_dir;
    bool m_exported = false;
};

} // namespace zeb::test
