#pragma once
// The terminal's session against the real zeb-dealer, for the window and
// dialog tests: a dealer with one account on ports the system picks, a
// program folder (ZEB_HOME) in a temporary directory, a session in DEBUG
// mode pointed at the dealer, and message boxes that record what they were
// asked to show.

#include "DealerProcess.h"
#include "EventPump.h"
#include "ProgramHome.h"

#include "app/AppLogin.h"
#include "app/AppState.h"

#include "Public/ClientConfig.h"
#include "Public/Utils.h"
#include "model/SYSResources.h"
#include "model/SoftDistribution.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace zeb::test {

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

class SessionTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "DEMO1";
    static constexpr const char* kPassword = "pass1";

    // The dealer's arguments after its ports and accounts.
    virtual QStringList DealerArgs() const = 0;
    // Starts the dealer and makes a new session (not logged in).
    void SetUp() override;
    void TearDown() override;

    // A fresh configuration, resources, session and state, as a new start.
    void NewSession();
    // Logs in and loads the account without the dialog.
    void LoginDirect();
    std::string DealerCommand(const std::string& Line) { return m_dealer.Command(Line); }
    std::string Home(const std::string& File) const { return m_home.File(File); }

    TProgramHome m_home;
    TDealerProcess m_dealer;
    TRecordingBoxes m_boxes;
    std::unique_ptr<TClientConfig> m_config;
    std::unique_ptr<TSoftDistribution> m_dist;
    std::unique_ptr<TSYSResources> m_res;
    std::unique_ptr<TAppSession> m_session;
    std::unique_ptr<TSessionState> m_state;
};

} // namespace zeb::test
