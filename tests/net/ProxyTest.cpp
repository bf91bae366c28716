// Request/reply traffic through real proxies: tinyproxy (HTTP CONNECT) and
// danted (SOCKS4, SOCKS5, SOCKS5 with user and password), started
// from the templates in proxy/ on free loopback ports, once per test program.
// A missing proxy program fails the test: CI installs them.
#include "net/IPClientTrading.h"

#include "NetTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace zeb {
namespace {

using test::pumpUntil;
using test::TFrameServer;
using test::TLogTail;
using test::tradingBody;

// danted checks user names and passwords against the system's users.
constexpr char kProxyUser[] = "zebproxytest";
constexpr char kProxyPassword[] = "Zeb-proxy-7394";

enum class Proxy { Http, Socks, SocksAuth };

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs a command (through "sudo -n" when we are not root); true on exit 0.
bool runPrivileged(const QString& Program, const QStringList& Args, const QByteArray& Input = {})
{
    QProcess p;
    if (geteuid() == 0)
        p.start(Program, Args);
    else
        p.start("sudo", QStringList { "-n", Program } + Args);
    if (!p.waitForStarted(5000))
        return false;
    if (!Input.isEmpty())
        p.write(Input);
    p.closeWriteChannel();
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
    if (!runPrivileged("chpasswd", {}, QByteArray(kProxyUser) + ":" + kProxyPassword + "\n")) {
        Why = "chpasswd failed";
        return false;
    }
    return true;
}

class TProxyProcess {
public:
    ~TProxyProcess() { stop(); }

    // Fills the template, starts the program and waits until it listens.
    bool start(const char* Program, const char* Template, const std::map<QString, QString>& Fill,
        const QStringList& ArgsAfterConfig, std::string& Why)
    {
        const QString exe
            = QStandardPaths::findExecutable(Program, { "/usr/sbin", "/usr/bin", "/sbin" }).isEmpty()
            ? QStandardPaths::findExecutable(Program)
            : QStandardPaths::findExecutable(Program, { "/usr/sbin", "/usr/bin", "/sbin" });
        if (exe.isEmpty()) {
            Why = std::string(Program) + " is not installed";
            return false;
        }
        QFile in(QString(ZEB_SOURCE_DIR "/tests/net/proxy/") + Template);
        if (!in.open(QIODevice::ReadOnly)) {
            Why = std::string("cannot read ") + Template;
            return false;
        }
        QString text = QString::fromUtf8(in.readAll());
        port = freePort();
        text.replace("@PORT@", QString::number(port));
        for (const auto& [key, value] : Fill)
            text.replace(key, value);
        const QString conf = m_dir.filePath("proxy.conf");
        QFile out(conf);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
            Why = "cannot write the configuration";
            return false;
        }
        out.close();
        QStringList args { "-f", conf };
        for (QString a : ArgsAfterConfig)
            args << a.replace("@DIR@", m_dir.path());
        if (QString(Program) == "tinyproxy")
            args = QStringList { "-d", "-c", conf };
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(exe, args);
        if (!m_process.waitForStarted(5000)) {
            Why = std::string("cannot start ") + Program;
            return false;
        }
        const bool up = pumpUntil(
            [&] {
                if (m_process.state() != QProcess::Running)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
                return probe.waitForConnected(200);
            },
            15000);
        if (!up || m_process.state() != QProcess::Running) {
            Why = std::string(Program) + " did not come up: " + m_process.readAll().toStdString();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    int port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

class ProxyTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { s_proxies.clear(); }

    // Starts the proxy on first use; later calls reuse it.
    static TProxyProcess* proxy(Proxy Kind, std::string& Why)
    {
        auto it = s_proxies.find(Kind);
        if (it != s_proxies.end())
            return it->second.get();
        auto p = std::make_unique<TProxyProcess>();
        bool ok = false;
        switch (Kind) {
        case Proxy::Http:
            ok = p->start("tinyproxy", "tinyproxy.conf.in", {}, {}, Why);
            break;
        case Proxy::Socks:
            ok = p->start("danted", "danted.conf.in", { { "@SOCKSMETHOD@", "none" } },
                { "-p", "@DIR@/danted.pid", "-N", "1" }, Why);
            break;
        case Proxy::SocksAuth:
            ok = ensureProxyUser(Why)
                && p->start("danted", "danted.conf.in", { { "@SOCKSMETHOD@", "username" } },
                    { "-p", "@DIR@/danted.pid", "-N", "1" }, Why);
            break;
        }
        if (!ok)
            return nullptr;
        return (s_proxies[Kind] = std::move(p)).get();
    }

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

        TFrameServer server;
        server.OnFrame = [](TFrameServer& S, const QByteArray& Body) {
            if (Body.size() < 6)
                return;
            S.sendFrame(tradingBody(0, 5105, "pushed"));
            S.sendFrame(Body); // echo: same token, code and payload
        };
        TIPClientTrading client;
        client.Compress = true;
        client.RemoteHost = r.host;
        client.RemotePort = server.port();
        useProxy(client, r.type, p->port, r.user, r.password);
        std::vector<uint16_t> pushes;
        client.OnPushData
            = [&](TIPClientTrading*, uint16_t Code, int, const uint8_t*) { pushes.push_back(Code); };

        client.SetConnected(true);
        ASSERT_TRUE(client.Connected());
        const QByteArray payload(3000, 'q');
        int len = 0;
        const uint8_t* data = nullptr;
        uint16_t code = 0;
        ASSERT_TRUE(
            client.SendData(301, payload.constData(), static_cast<int>(payload.size()), len, data, code));
        EXPECT_EQ(code, 301);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data), len), payload);
        EXPECT_EQ(pushes, std::vector<uint16_t> { 5105 });
        ASSERT_TRUE(client.PostData(323, "acct", 4));
        ASSERT_TRUE(pumpUntil([&] { return server.bodies.size() == 2; }));
        EXPECT_EQ(server.bodies[1], tradingBody(0, 323, "acct"));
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
    useProxy(client, fwSOCKS5, p->port, kProxyUser, "wrong password");
    client.SetConnected(true);
    EXPECT_FALSE(client.Connected());
    // the proxy's refusal, not the 5 s time-out, ended the wait
    EXPECT_TRUE(client.ErrorSeen);
    EXPECT_TRUE(log.contains("!!Error: 10013")); // access denied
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
    const std::vector<Row> rows = { { "nothing listens", "127.0.0.1", freePort() },
        { "host name (SOCKS4a)", "localhost", freePort() } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TLogTail log;
        TIPClientBase client;
        client.RemoteHost = r.host;
        client.RemotePort = r.port;
        useProxy(client, fwSOCKS4, p->port);
        client.SetConnected(true);
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(client.ErrorSeen);
        EXPECT_TRUE(log.contains("!!Error: 10061SOCKS4: request rejected or failed"));
    }
}

} // namespace
} // namespace zeb
