#pragma once
// The terminal's windows against the real zeb-dealer: a dealer process on
// ports the system picks, a program folder (ZEB_HOME) in a temporary
// directory, a session in DEBUG mode pointed at the dealer, and message
// boxes that record what they were asked to show.

#include "app/AppLogin.h"
#include "app/AppState.h"

#include "Public/ClientConfig.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zeb::test {

bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs = 10000);

// Saves a widget's picture under the build folder's screenshots.
void Screenshot(QWidget* W, const std::string& Name);

class TRecordingBoxes : public IMessageBoxes {
public:
    void ShowInfo(void*, std::string_view Text) override { Infos.emplace_back(Text); }
    bool AskYesNo(void*, std::string_view Text) override
    {
        Questions.emplace_back(Text);
        return Answer;
    }
    std::vector<std::string> Infos; // GBK
    std::vector<std::string> Questions;
    bool Answer = false;
};

class WindowsTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "DEMO1";
    static constexpr const char* kPassword = "pass1";

    void SetUp() override;
    void TearDown() override;

    // A fresh configuration, resources, session and state, as a new start.
    void NewSession();
    // Logs in and loads the account without the dialog.
    void LoginDirect();
    std::string DealerCommand(const std::string& Line);
    std::string Home(const std::string& File) const;

    QTemporaryDir m_home;
    QProcess m_dealer;
    int m_tradePort = 0;
    int m_tickPort = 0;
    TRecordingBoxes m_boxes;
    std::unique_ptr<TClientConfig> m_config;
    std::unique_ptr<TSoftDistribution> m_dist;
    std::unique_ptr<TSYSResources> m_res;
    std::unique_ptr<TAppSession> m_session;
    std::unique_ptr<TSessionState> m_state;
};

} // namespace zeb::test
