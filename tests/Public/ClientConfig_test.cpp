// TClientConfig: CntConfig.ini, user.cfg, defaults and precedence.

#include "TempHome.h"

#include "Public/ClientConfig.h"
#include "Public/Ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace zeb;
using namespace zeb::test;

namespace {

class ClientConfigTest : public testing::Test {
protected:
    // DebugMode is a global that Precedence sets per row; resetting it here keeps it from carrying
    // into the next test.
    void TearDown() override { DebugMode = false; }
    TempHome m_home;
};

// Holds no Trade_Port, so its rows keep the default 4791 while Tick_Port takes 5000; its proxy
// keys never show up in any expected result.
const char* const kCntConfig
    = "[SvrConfig]\r\nZEB_Host=10.0.0.1\r\nTick_Port=5000\r\nTickCenter_Host=10.0.0.2\r\n"
      "TickCenter_Port=5001\r\nProxyPort=9999\r\nProxyHost=cnt-proxy\r\n"
      "[Client]\r\nDebug=1\r\n";

TEST_F(ClientConfigTest, Precedence)
{
    struct Row {
        const char* Name;
        bool Debug;
        const char* CntConfig; // nullptr: no file
        const char* UserCfg;
        const char* Host;
        int TradePort;
        int TickPort;
        const char* ProxyHost;
        int ProxyPort;
    };
    const Row rows[] = {
        { "no files", false, nullptr, nullptr, "127.0.0.1", 4791, 4792, "", 1080 },
        { "CntConfig ignored without DEBUG", false, kCntConfig, nullptr, "127.0.0.1", 4791, 4792, "", 1080 },
        { "CntConfig with DEBUG, Trade_Port missing", true, kCntConfig, nullptr, "10.0.0.1", 4791, 5000, "",
            1080 },
        { "user.cfg proxy beats CntConfig", true, kCntConfig,
            "[NetSetting]\r\nFirewallHost=user-proxy\r\nFirewallPort=3128\r\nFirewallTypes=3\r\n", "10.0.0.1",
            4791, 5000, "user-proxy", 3128 },
        { "FirewallPort missing gives 1080", true, kCntConfig, "[NetSetting]\r\nFirewallHost=h\r\n",
            "10.0.0.1", 4791, 5000, "h", 1080 },
        { "non-numeric port reads as default", true, "[SvrConfig]\r\nTrade_Port=abc\r\n",
            "[netsetting]\r\nfirewallport=x\r\n", "127.0.0.1", 4791, 4792, "", 1080 },
    };
    for (const Row& r : rows) {
        // Both files are removed before each row so nothing from the previous row is read.
        std::remove(m_home.Path("CntConfig.ini").c_str());
        std::remove(m_home.Path("user.cfg").c_str());
        if (r.CntConfig)
            m_home.Write("CntConfig.ini", r.CntConfig);
        if (r.UserCfg)
            m_home.Write("user.cfg", r.UserCfg);
        DebugMode = r.Debug;
        TClientConfig c;
        c.Load();
        EXPECT_EQ(c.ZEB_Host, r.Host) << r.Name;
        EXPECT_EQ(c.Trade_Port, r.TradePort) << r.Name;
        EXPECT_EQ(c.Tick_Port, r.TickPort) << r.Name;
        EXPECT_EQ(c.ProxyHost, r.ProxyHost) << r.Name;
        EXPECT_EQ(c.ProxyPort, r.ProxyPort) << r.Name;
        // No row's files set these, so they must keep their defaults throughout.
        EXPECT_EQ(c.Tick_Interval, 500) << r.Name;
        EXPECT_EQ(c.SYSResourceFile, "Simplified") << r.Name;
    }
}

TEST_F(ClientConfigTest, ReadsUserCfg)
{
    // Section and key names mix cases, and the list sits under [userlisg], whose keys give the
    // users in file order; savepassword=yes reads as false.
    m_home.Write("user.cfg",
        "[USERCONFIG]\r\nSYSResourceFile=English\r\nLASTUSER=8001\r\nLastUserType=1\r\n"
        "LastServer=3\r\nLastNet=2\r\nsavepassword=yes\r\nuserpassword=secret\r\n"
        "[userlisg]\r\n8001=8001\r\n7002=7002\r\n");
    TClientConfig c;
    c.Load();
    EXPECT_EQ(c.SYSResourceFile, "English");
    EXPECT_EQ(c.LastUser, "8001");
    EXPECT_EQ(c.LastUserType, 1);
    EXPECT_EQ(c.LastServer, 3);
    EXPECT_EQ(c.LastNet, 2);
    EXPECT_FALSE(c.SavePassword); // only "1" is true
    EXPECT_EQ(c.UserPassword, "secret");
    EXPECT_EQ(c.UserList, std::vector<std::string>({ "8001", "7002" }));
}

TEST_F(ClientConfigTest, SaveListsEachUserOnce)
{
    TClientConfig c;
    c.Load();
    c.Save();
    TClientConfig empty;
    empty.Load();
    EXPECT_TRUE(empty.UserList.empty()); // LastUser empty: list unchanged

    c.LastUser = "\xD5\xC5\xC8\xFD"; // GBK bytes survive
    c.SavePassword = true;
    c.ProxyIs = 2;
    c.ProxyHost = "p";
    c.ProxyPort = 1081;
    // Saving twice with the same LastUser must still list that user once.
    ASSERT_TRUE(c.Save());
    ASSERT_TRUE(c.Save());
    TClientConfig back;
    back.Load();
    EXPECT_EQ(back.UserList, std::vector<std::string>({ "\xD5\xC5\xC8\xFD" }));
    EXPECT_EQ(back.LastUser, "\xD5\xC5\xC8\xFD");
    EXPECT_TRUE(back.SavePassword);
    EXPECT_EQ(back.ProxyIs, 2);
    EXPECT_EQ(back.ProxyHost, "p");
    EXPECT_EQ(back.ProxyPort, 1081);

    TIniFile raw(m_home.Path("user.cfg"));
    // The raw file holds the flag as "1" and lists each user as a key whose value is the user
    // itself.
    EXPECT_EQ(raw.ReadString("userConfig", "savepassword", "?"), "1");
    EXPECT_EQ(raw.ReadString("userlisg", "\xD5\xC5\xC8\xFD", "?"), "\xD5\xC5\xC8\xFD");
    back.SavePassword = false;
    back.Save();
    // Clearing the flag writes an empty value rather than removing the key, so the default "?" is
    // not returned.
    EXPECT_EQ(TIniFile(m_home.Path("user.cfg")).ReadString("userConfig", "savepassword", "?"), "");
}

TEST_F(ClientConfigTest, SaveKeepsOtherSections)
{
    m_home.Write("user.cfg", "[Custom]\r\nkeep=me\r\n");
    TClientConfig c;
    c.Load();
    ASSERT_TRUE(c.Save());
    // Save rewrites only its own sections; an unknown section already in the file survives.
    EXPECT_EQ(TIniFile(m_home.Path("user.cfg")).ReadString("Custom", "keep", ""), "me");
}

// user.cfg holds the proxy password: readable by its owner only after every
// save, whatever mode the file or a temporary file left by a crash had.
TEST_F(ClientConfigTest, SavedFilesAreReadableByTheirOwnerOnly)
{
    const struct {
        const char* Name;
        const char* File;
        int Before; // -1: no file
        bool LeftoverTemp;
    } rows[] = {
        { "new user.cfg", "user.cfg", -1, false },
        { "user.cfg readable by all", "user.cfg", 0644, false },
        { "user.cfg writable by all", "user.cfg", 0666, false },
        { "temporary file of a crash", "user.cfg", 0644, true },
        { "CntConfig.ini readable by all", "CntConfig.ini", 0644, false },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string path = m_home.Path(r.File);
        std::remove(path.c_str());
        if (r.Before >= 0) {
            m_home.Write(r.File, "[Custom]\r\nkeep=me\r\n");
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(r.Before)), 0);
        }
        // The test expects a save to use this temporary name, beside the target and tagged with
        // the process id.
        const std::string temp = path + ".tmp" + std::to_string(::getpid());
        if (r.LeftoverTemp) {
            m_home.Write(std::string(r.File) + ".tmp" + std::to_string(::getpid()), "half");
            // The leftover temporary file is made writable by all; the save must still leave the
            // target at 0600 and no temporary file behind.
            ASSERT_EQ(::chmod(temp.c_str(), 0666), 0);
        }
        if (std::string(r.File) == "user.cfg") {
            TClientConfig c;
            c.Load();
            c.ProxyPassword = "secret";
            ASSERT_TRUE(c.Save());
        } else {
            // CntConfig.ini is written through TIniFile::UpdateFile directly, so the 0600 mode has
            // to come from that write path itself.
            TIniFile ini(path);
            ini.WriteString("SvrConfig", "ProxyPassword", "secret");
            ASSERT_TRUE(ini.UpdateFile());
        }
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Only the permission bits are compared: owner read and write, nothing for group or
        // others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        if (r.Before >= 0) {
            // A file that existed before keeps its other section after the save.
            EXPECT_EQ(TIniFile(path).ReadString("Custom", "keep", ""), "me");
        }
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
}

} // namespace
