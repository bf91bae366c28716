#pragma once
// The terminal's windows against the real zeb-dealer, its prices moving, with
// a Distribution.dst naming the dealer in the program folder, and the news
// feeds of "CntConfig.ini" pointed at the dealer's news port (the windows
// never reach for the internet).

#include "support/SessionTest.h"

#include "Public/Ini.h"

namespace zeb::test {

class WindowsTest : public SessionTest {
protected:
    QStringList DealerArgs() const override
    {
        return { "--rate", "20", "--news-port", "0", "--write-distribution",
            QString::fromStdString(Home("Distribution.dst")) };
    }
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        TIniFile ini(Home("CntConfig.ini"));
        ini.WriteString("Client", "NewsFeed", NewsFeed("/zh"));
        ini.WriteString("Client", "NewsFeedEn", NewsFeed("/en"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    std::string NewsFeed(const std::string& Path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_dealer.NewsPort) + Path;
    }
};

// The same, logged in to the dealer before each test.
class LoggedInWindowsTest : public WindowsTest {
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        if (HasFatalFailure())
            return;
        LoginDirect();
    }
};

} // namespace zeb::test
