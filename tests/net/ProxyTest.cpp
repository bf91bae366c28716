// Request/reply traffic through real proxies: tinyproxy (HTTP CONNECT) and
// danted (SOCKS4, SOCKS5, SOCKS5 with user and password), started on free
// loopback ports once per test program.
// A missing proxy program fails the test: CI installs them.
#include "net/IPClientTrading.h"

#include "NetTestSupport.h"

#include "support/ProxyProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeb {
namespace {

using test::freePort;
using test::pumpUntil;
using test::TFrameServer;
using test::TLogTail;
using test::TProxyProcess;
using test::tradingBody;

// danted checks user names and passwords against the system's users.
constexpr char kProxyUser[] = "zebproxytest";
constexpr char kProxyPassword[] = "Zeb-proxy-7394";

// Socks and SocksAuth are separate danted instances, differing only in the method substituted into
// the config.
enum class Proxy { Http, Socks, SocksAuth };

// Runs a command (through "sudo -n" when we are not root); true on exit 0.
bool runPrivileged(const QString& Program, const QStringList& Args, const QByteArray& Input = {})
{
    QProcess p;
    // As root the program runs directly; otherwise "sudo -n" fails at once instead of prompting
    // for a password.
    if (geteuid() == 0)
        p.start(Program, Args);
    else
        p.start("sudo", QStringList { "-n", Program } + Args);
    if (!p.waitForStarted(5000))
        return false;
    if (!Input.isEmpty())
        p.write(Input);
    // Closing the write channel gives the program end of input; chpasswd reads its "user:password"
    // lines until then.
    p.closeWriteChannel();
    // Success needs a finish within 15 s, a normal exit and exit code 0.
    return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ensureProxyUser(std::string& Why)
{
    const auto exists = [] {
        QProcess id;
        id.start("id", { "-u", kProxyUser });
        return id.waitForFinished(5000) && id.exitStatus() == QProcess::NormalExit && id.exitCode() == 0;
    };
    // Another test process may be creating the user at the same moment.
    if (!exists()
        && !runPrivileged("useradd", { "--no-create-home", "--shell", "/usr/sbin/nologin", kProxyUser })
        && !exists()) {
        Why = "useradd failed (root or password-less sudo needed)";
        return false;
    }
    // The password is set on every call, so an existing user with another password still ends up
    // with kProxyPassword.
    if (!runPrivileged("chpasswd", {}, QByteArray(kProxyUser) + ":" + kProxyPassword + "\n")) {
        Why = "chpasswd failed";
        return false;
    }
    return true;
}

class ProxyTest : public ::testing::Test {
protected:
    // Clearing the map destroys the cached TProxyProcess objects once the suite is done.
    static void TearDownTestSuite() { s_proxies.clear(); }

    // Starts the proxy on first use; later calls reuse it.
    static TProxyProcess* proxy(Proxy Kind, std::string& Why)
    {
        // A started proxy is reused by every later test of the suite.
        auto it = s_proxies.find(Kind);
        if (it != s_proxies.end())
            return it->second.get();
        auto p = std::make_unique<TProxyProcess>();
        bool ok = false;
        switch (Kind) {
        case Proxy::Http:
            ok = p->Start("tinyproxy", "tinyproxy.conf.in", {}, Why);
            break;
        case Proxy::Socks:
            ok = p->Start("danted", "danted.conf.in", { { "@SOCKSMETHOD@", "none" } }, Why);
            break;
        case Proxy::SocksAuth:
            ok = ensureProxyUser(Why)
                && p->Start("danted", "danted.conf.in", { { "@SOCKSMETHOD@", "username" } }, Why);
            break;
        }
        // A failed start is not cached, so a later call tries again and reports its own Why.
        if (!ok)
            return nullptr;
        return (s_proxies[Kind] = std::move(p)).get();
    }

    // Points the client at a proxy on loopback; Type selects the proxy protocol.
    static void useProxy(TIPClientBase& Client, uint8_t Type, int Port, const std::string& User = {},
        const std::string& Password = {})
    {
        Client.FirewallType = Type;
        Client.FirewallHost = "127.0.0.1";
        Client.FirewallPort = Port;
        Client.FirewallUser = User;
        Client.FirewallPassword = Password;
    }

    static std::map<Proxy, std::unique_ptr<TProxyProcess>> s_proxies;
};

std::map<Proxy, std::unique_ptr<TProxyProcess>> ProxyTest::s_proxies;

TEST_F(ProxyTest, RequestsRepliesAndPushesPassEveryProxyKind)
{
    struct Row {
        const char* name;
        Proxy proxy;
        uint8_t type;
        std::string host;
        std::string user;
        std::string password;
    };
    // SOCKS4 and SOCKS5 share the unauthenticated danted; only the last row needs the system user.
    const std::vector<Row> rows = {
        { "HTTP CONNECT", Proxy::Http, fwTunnel, "127.0.0.1", "", "" },
        { "SOCKS4", Proxy::Socks, fwSOCKS4, "127.0.0.1", "", "" },
        { "SOCKS5", Proxy::Socks, fwSOCKS5, "127.0.0.1", "", "" },
        { "SOCKS5 with user and password", Proxy::SocksAuth, fwSOCKS5, "127.0.0.1", kProxyUser,
            kProxyPassword },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string why;
        TProxyProcess* p = proxy(r.proxy, why);
        ASSERT_NE(p, nullptr) << why;

        // A fresh server per row, so connections() counts only that row's client.
        TFrameServer server;
        server.OnFrame = [](TFrameServer& S, const QByteArray& Body) {
            if (Body.size() < 6)
                return;
            // The push uses token 0 and is sent before the echo, so the client sees it before its
            // reply arrives.
            S.sendFrame(tradingBody(0, 5105, "pushed"));
            S.sendFrame(Body); // echo: same token, code and payload
        };
        TIPClientTrading client;
        client.Compress = true;
        client.RemoteHost = r.host;
        client.RemotePort = server.port();
        useProxy(client, r.type, p->Port, r.user, r.password);
        std::vector<uint16_t> pushes;
        client.OnPushData
            = [&](TIPClientTrading*, uint16_t Code, int, const uint8_t*) { pushes.push_back(Code); };

        // Connected() is asserted right after, so the connection, proxy handshake included, is
        // complete when SetConnected returns.
        client.SetConnected(true);
        ASSERT_TRUE(client.Connected());
        // 3000 bytes give the compressed frame a size well above a single small packet.
        const QByteArray payload(3000, 'q');
        int len = 0;
        const uint8_t* data = nullptr;
        uint16_t code = 0;
        // SendData waits for the reply and returns its length, data and code through the last
        // three arguments.
        ASSERT_TRUE(
            client.SendData(301, payload.constData(), static_cast<int>(payload.size()), len, data, code));
        EXPECT_EQ(code, 301);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data), len), payload);
        // The push went to OnPushData while SendData was waiting, not into the reply.
        EXPECT_EQ(pushes, std::vector<uint16_t> { 5105 });
        ASSERT_TRUE(client.PostData(323, "acct", 4));
        ASSERT_TRUE(pumpUntil([&] { return server.bodies.size() == 2; }));
        // bodies[0] is the earlier request, so the post is bodies[1]; it is sent with token 0.
        EXPECT_EQ(server.bodies[1], tradingBody(0, 323, "acct"));
        // The request and the post went over one tunnelled connection.
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST_F(ProxyTest, WrongSocks5PasswordFailsWithAnError)
{
    std::string why;
    TProxyProcess* p = proxy(Proxy::SocksAuth, why);
    ASSERT_NE(p, nullptr) << why;
    TFrameServer server;
    TLogTail log;
    TIPClientTrading client;
    client.RemoteHost = "127.0.0.1";
    client.RemotePort = server.port();
    useProxy(client, fwSOCKS5, p->Port, kProxyUser, "wrong password");
    client.SetConnected(true);
    // The refusal comes during SetConnected, so the client is not connected afterwards.
    EXPECT_FALSE(client.Connected());
    // the proxy's refusal, not the 5 s time-out, ended the wait
    EXPECT_TRUE(client.ErrorSeen);
    EXPECT_TRUE(log.contains("!!Error: 10013")); // access denied
    // The proxy never opened a connection to the target.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(ProxyTest, Socks4RefusalFailsWithAnError)
{
    std::string why;
    TProxyProcess* p = proxy(Proxy::Socks, why);
    ASSERT_NE(p, nullptr) << why;
    // danted answers 91 when it cannot reach the target, and for SOCKS4a
    // requests, which it does not implement.
    struct Row {
        const char* name;
        std::string host;
        int port;
    };
    // With nothing listening, danted cannot reach the target; the host-name row makes the client
    // send a SOCKS4a request.
    const std::vector<Row> rows = { { "nothing listens", "127.0.0.1", freePort() },
        { "host name (SOCKS4a)", "localhost", freePort() } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogTail log;
        // A base client is enough, because only the connect and its error are checked.
        TIPClientBase client;
        client.RemoteHost = r.host;
        client.RemotePort = r.port;
        useProxy(client, fwSOCKS4, p->Port);
        client.SetConnected(true);
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(client.ErrorSeen);
        // The expected log line joins the error code and the SOCKS4 message with no separator.
        EXPECT_TRUE(log.contains("!!Error: 10061SOCKS4: request rejected or failed"));
    }
}

} // namespace
} // namespace zeb
