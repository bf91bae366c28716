// The login handshake's server and line choice, against a trading service
// whose line tests and logins are scripted per host.

#include "app/AppLogin.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zeb {
namespace {

// Scripts the trading service per host: TestLine and CustomerLogin answer from the two maps
// instead of the network, and every probe and login attempt is recorded, so each row can check
// which hosts the session searched and in what order it tried servers and lines.
class TScriptedTrading : public TClientTrading {
public:
    std::map<std::string, int> Ms; // host -> echo time; absent: no answer
    std::map<std::string, int32_t> Logins; // host -> 0 accepted or the error code; absent: no reply
    std::vector<std::string> Tested;
    std::vector<std::string> Tried; // "host:port" of each login
    // Backs Connected and SetConnected, so the session's view of the connection state is kept only
    // in this flag.
    bool Open = false;

    // The port is ignored. Every host is recorded before the lookup, so Tested also counts the
    // probes that got no answer, and the rows' Tests compare against that count.
    bool TestLine(const std::string& Host, int, int& ElapsedMs) override
    {
        Tested.push_back(Host);
        auto it = Ms.find(Host);
        if (it == Ms.end())
            return false;
        ElapsedMs = it->second;
        return true;
    }
    bool Connected() const override { return Open; }
    void SetConnected(bool Value) override { Open = Value; }
    bool CustomerLogin(TCustomerItem& Cust, int32_t& ErrCode) override
    {
        // Reads the host and port the session wrote into the config before calling, so Tried shows
        // exactly which server and line the session settled on for each attempt.
        Tried.push_back(Config->ZEB_Host + ":" + std::to_string(Config->Trade_Port));
        auto it = Logins.find(Config->ZEB_Host);
        // A host with no entry gets kErrNetwork. The rows treat this as a silent server: the
        // session falls back to the next server, whereas a real error such as 20005 stops the
        // search.
        ErrCode = it == Logins.end() ? kErrNetwork : it->second;
        if (ErrCode != 0)
            return false;
        // Only an accepted login marks the customer online, and each row with a successful login
        // checks that bOnline is 1.
        Cust.bOnline = 1;
        LoginKind = 1;
        return true;
    }
};

// One scripted login. AccountType, NetLineIn and Cached are inputs, Ms and Logins script the fake,
// and Tweak edits the servers. The remaining fields are what the row expects back.
struct TRow {
    const char* Name;
    int AccountType;
    int NetLineIn;
    int Cached;
    std::map<std::string, int> Ms;
    std::map<std::string, int32_t> Logins;
    std::function<void(TSoftDistribution&)> Tweak;
    bool Ok;
    int Server;
    int Line;
    std::vector<std::string> Tried;
    std::string ErrUtf8;
    // The expected number of TestLine calls; a row that leaves this at -1 does not check the
    // count.
    int Tests = -1; // -1: not checked
};

void fillServers(TSoftDistribution& D)
{
    D.TradeHost = "a1";
    D.TradeHostB = "b1";
    D.TradePort = 1001;
    D.TickPort = 1101;
    D.TradeHost2 = "a2";
    D.TradeHost2B = "b2";
    D.TradePort2 = 1002;
    D.TickPort2 = 1102;
    D.TradeHost3 = "a3";
    D.TradeHost3B = "b3";
    D.TradePort3 = 1003;
    D.TradeHost4 = "a4";
    D.TradeHost4B = "b4";
    D.TradePort4 = 1004;
    D.TradeHost5 = "a5xyz";
    D.TradeHost5B = "b5";
    D.TradePort5 = 1005;
    D.DataHost = "dA";
    D.DataHost2 = "dB";
    D.DataPort = 9;
}

TEST(AppLogin, ServerAndLineChoice)
{
    const std::string noReply = "网络连接无效或操作超时网络连接无效或操作超时";
    // In the row where nothing answers, 2 + 3 * 10 counts the first comparison of a1 and b1, then
    // three passes over ten hosts: the A and B hosts of the five servers.
    const TRow rows[] = {
        { "practice, automatic: the faster line A", 0, 0, 0, { { "a1", 5 }, { "b1", 9 } }, { { "a1", 0 } },
            {}, true, 1, 1, { "a1:1001" }, "", 2 },
        { "practice, automatic: the faster line B", 0, 0, 0, { { "a1", 9 }, { "b1", 5 } }, { { "b1", 0 } },
            {}, true, 1, 2, { "b1:1001" }, "", 2 },
        { "a remembered line is used untested", 0, 0, 2, {}, { { "b1", 0 } }, {}, true, 1, 2, { "b1:1001" },
            "", 0 },
        { "a given line that answers", 0, 2, 0, { { "b1", 7 } }, { { "b1", 0 } }, {}, true, 1, 2,
            { "b1:1001" }, "", 1 },
        { "a given line that does not answer: search", 0, 1, 0, { { "b1", 7 } }, { { "b1", 0 } }, {}, true, 1,
            2, { "b1:1001" }, "", 3 },
        { "live: home is server 2", 1, 0, 0, { { "a2", 3 }, { "b2", 4 } }, { { "a2", 0 } }, {}, true, 2, 1,
            { "a2:1002" }, "", 2 },
        { "live: unknown account at 2 falls back to 3", 1, 0, 0, { { "a2", 3 }, { "b2", 4 } },
            { { "a2", 20003 }, { "a3", 0 } }, {}, true, 3, 1, { "a2:1002", "a3:1003" }, "" },
        { "live: no reply at 2 falls back, skipping unset and short hosts", 1, 0, 0, { { "a2", 3 } },
            { { "a5xy", 0 } },
            [](TSoftDistribution& D) {
                // With host 4 unset and host 5 shortened, the search after server 2 ends at server
                // 3. a5xy has an accepting login entry, but Tried shows it is never tried.
                D.TradeHost4.clear();
                D.TradeHost5 = "a5xy";
            },
            false, 0, 0, { "a2:1002", "a3:1003" }, noReply },
        { "live: a wrong password does not fall back", 1, 0, 0, { { "a2", 3 } },
            { { "a2", 20005 }, { "a3", 0 } }, {}, false, 0, 0, { "a2:1002" }, "密码错误,登录失败" },
        { "live without server 2: server 1", 1, 0, 0, { { "a1", 3 } }, { { "a1", 0 } },
            [](TSoftDistribution& D) { D.TradeHost2.clear(); }, true, 1, 1, { "a1:1001" }, "" },
        { "no line anywhere, all servers set: fails after 3 passes", 0, 0, 0, {}, { { "b1", 0 } }, {}, false,
            0, 0, {}, noReply, 2 + 3 * 10 },
        { "no line, server 3 unset: line B hosts", 0, 0, 0, {}, { { "b1", 0 } },
            [](TSoftDistribution& D) { D.TradeHost3.clear(); }, true, 1, 0, { "b1:1001" }, "", 2 + 4 },
    };
    // Each row gets a fresh config, distribution, resources and session. The globals DebugMode and
    // CachedLine are not reset between rows, so they are set again for every row.
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TClientConfig config;
        TSoftDistribution dist;
        fillServers(dist);
        if (row.Tweak)
            row.Tweak(dist);
        TSYSResources res;
        // The built-in text resources supply the error texts the rows expect; the debug test below
        // runs without resources and gets the login default text instead.
        res.AddBuiltins();
        TAppSession session(&config, &dist, &res);
        // The reference is taken before ownership moves into the session, so the fake's records
        // can still be read after Login.
        auto fake = std::make_unique<TScriptedTrading>();
        TScriptedTrading& t = *fake;
        t.Ms = row.Ms;
        t.Logins = row.Logins;
        session.SetTrading(std::move(fake));
        DebugMode = false;
        // A nonzero remembered line is used without any probing, so the third row expects 0 tests.
        CachedLine = row.Cached;

        std::string err;
        // Both values are in and out. The line passed in is the one asked for, with 0 meaning
        // automatic, and on return they hold the server and line used.
        int server = 0, line = row.NetLineIn;
        const bool ok = session.Login("D100", " secret ", err, server, line, row.AccountType);
        EXPECT_EQ(ok, row.Ok);
        EXPECT_EQ(t.Tried, row.Tried);
        if (row.Tests >= 0) {
            EXPECT_EQ(static_cast<int>(t.Tested.size()), row.Tests);
        }
        if (ok) {
            EXPECT_EQ(server, row.Server);
            EXPECT_EQ(line, row.Line);
            EXPECT_EQ(session.Customer.bOnline, 1);
            EXPECT_EQ(config.TickCenter_Host, row.Line == 1 ? "dA" : "dB");
            EXPECT_EQ(config.TickCenter_Port, 9);
        } else {
            // The session returns err in GBK, so it is converted before comparing it with the
            // UTF-8 texts in the rows.
            EXPECT_EQ(GbkToUtf8(err), row.ErrUtf8);
        }
        // The customer's id, password digest and account type are expected to be set whether or
        // not the login succeeds.
        EXPECT_EQ(session.Customer.CustId, "D100");
        EXPECT_EQ(session.Customer.password, PasswordDigest("SECRET"));
        EXPECT_EQ(session.Customer.itype, row.AccountType);
    }
    // Clears the global so that later tests do not start from a remembered line.
    CachedLine = 0;
}

TEST(AppLogin, AutomaticComparisonIsRemembered)
{
    TClientConfig config;
    TSoftDistribution dist;
    fillServers(dist);
    TAppSession session(&config, &dist, nullptr);
    auto fake = std::make_unique<TScriptedTrading>();
    fake->Ms = { { "a1", 9 }, { "b1", 2 } };
    fake->Logins = { { "b1", 0 } };
    session.SetTrading(std::move(fake));
    DebugMode = false;
    CachedLine = 0;
    std::string err;
    int server = 0, line = 0;
    ASSERT_TRUE(session.Login("D1", "p", err, server, line, 0));
    EXPECT_EQ(CachedLine, 2);
    CachedLine = 0;
}

TEST(AppLogin, DebugModeUsesTheConfiguredServer)
{
    TClientConfig config;
    config.ZEB_Host = "cfg";
    config.Trade_Port = 4791;
    TSoftDistribution dist;
    fillServers(dist);
    TAppSession session(&config, &dist, nullptr);
    auto fake = std::make_unique<TScriptedTrading>();
    TScriptedTrading& t = *fake;
    fake->Logins = { { "cfg", 20004 } };
    session.SetTrading(std::move(fake));
    DebugMode = true;
    std::string err;
    int server = 0, line = 1;
    EXPECT_FALSE(session.Login("D1", "p", err, server, line, 0));
    EXPECT_EQ(GbkToUtf8(err), "帐号或密码错误，登录失败."); // no text resources: the login default
    // The fake can still be edited after the move, because the session owns it and t still refers
    // to it.
    t.Logins = { { "cfg", 0 } };
    EXPECT_TRUE(session.Login("D1", "p", err, server, line, 0));
    EXPECT_EQ(server, 1);
    EXPECT_EQ(line, 0);
    EXPECT_TRUE(t.Tested.empty());
    DebugMode = false;
}

// Registration probes only server 1's lines. While nothing answers it fails with the network text;
// once b1 answers, it copies b1 and server 1's trade and tick ports into the config.
TEST(AppLogin, RegistrationNeedsALineOfServer1)
{
    TClientConfig config;
    TSoftDistribution dist;
    fillServers(dist);
    TAppSession session(&config, &dist, nullptr);
    auto fake = std::make_unique<TScriptedTrading>();
    TScriptedTrading& t = *fake;
    session.SetTrading(std::move(fake));
    DebugMode = false;
    std::string err;
    EXPECT_FALSE(session.PrepareRegistration(err));
    EXPECT_EQ(GbkToUtf8(err), "网络连接无效或操作超时网络连接无效或操作超时");
    t.Ms = { { "b1", 4 } };
    EXPECT_TRUE(session.PrepareRegistration(err));
    EXPECT_EQ(config.ZEB_Host, "b1");
    EXPECT_EQ(config.Trade_Port, 1001);
    EXPECT_EQ(config.Tick_Port, 1101);
}

} // namespace
} // namespace zeb
