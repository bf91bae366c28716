// zeb-cli logs in to zeb-dealer through real proxies: tinyproxy (HTTP
// CONNECT) and danted (SOCKS4, SOCKS5), from the connection tests' templates.

#include "CliSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>

namespace zeb::clitest {
namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class TProxy {
public:
    ~TProxy()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000))
                m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }

    bool Start(const QString& Program, const QString& Template, std::string& Why)
    {
        QString exe = QStandardPaths::findExecutable(Program, { "/usr/sbin", "/usr/bin", "/sbin" });
        if (exe.isEmpty())
            exe = QStandardPaths::findExecutable(Program);
        if (exe.isEmpty()) {
            Why = Program.toStdString() + " is not installed";
            return false;
        }
        QFile in(QString(ZEB_SOURCE_DIR "/tests/net/proxy/") + Template);
        if (!in.open(QIODevice::ReadOnly)) {
            Why = "cannot read " + Template.toStdString();
            return false;
        }
        QString text = QString::fromUtf8(in.readAll());
        Port = freePort();
        text.replace("@PORT@", QString::number(Port));
        text.replace("@SOCKSMETHOD@", "none");
        const QString conf = m_dir.filePath("proxy.conf");
        QFile out(conf);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0) {
            Why = "cannot write the configuration";
            return false;
        }
        out.close();
        const QStringList args = Program == "tinyproxy"
            ? QStringList { "-d", "-c", conf }
            : QStringList { "-f", conf, "-p", m_dir.filePath("danted.pid"), "-N", "1" };
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(exe, args);
        if (!m_proc.waitForStarted(5000)) {
            Why = "cannot start " + Program.toStdString();
            return false;
        }
        const bool up = pumpUntil(
            [&] {
                if (m_proc.state() != QProcess::Running)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(Port));
                return probe.waitForConnected(200);
            },
            15000);
        if (!up || m_proc.state() != QProcess::Running) {
            Why = Program.toStdString() + " did not come up: " + m_proc.readAll().toStdString();
            return false;
        }
        return true;
    }

    int Port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

TEST(CliProxy, LoginThroughEveryProxyType)
{
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
    GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
    TDealer dealer;
    std::string why;
    ASSERT_TRUE(dealer.Start({ "--rate", "5" }, why)) << why;
    const TAccount* acc = dealer.First("practice");
    ASSERT_NE(acc, nullptr);

    TProxy http, socks;
    const bool haveHttp = http.Start("tinyproxy", "tinyproxy.conf.in", why);
    if (!haveHttp)
        std::fprintf(stderr, "HTTP proxy skipped: %s\n", why.c_str());
    const bool haveSocks = socks.Start("danted", "danted.conf.in", why);
    if (!haveSocks)
        std::fprintf(stderr, "SOCKS proxies skipped: %s\n", why.c_str());
    if (!haveHttp && !haveSocks)
        GTEST_SKIP() << "no proxy available";

    struct Row {
        const char* Type;
        bool Available;
        int Port;
    };
    const Row rows[] = {
        { "http", haveHttp, http.Port },
        { "socks4", haveSocks, socks.Port },
        { "socks5", haveSocks, socks.Port },
    };
    for (const Row& row : rows) {
        if (!row.Available)
            continue;
        SCOPED_TRACE(row.Type);
        const QString proxy = QString("%1://127.0.0.1:%2").arg(row.Type).arg(row.Port);
        // account: the trading link; quotes: the quote link as well.
        const TCliResult a = runCli(QStringList { "account", "--proxy", proxy } + connection(dealer, *acc));
        EXPECT_EQ(a.Exit, 0) << a.Err;
        const TCliResult q
            = runCli(QStringList { "quotes", "--count", "3", "--proxy", proxy } + connection(dealer, *acc));
        EXPECT_EQ(q.Exit, 0) << q.Err;
        EXPECT_EQ(q.Lines().size(), 3u);
    }
    // A proxy that is not there: the terminal's network text.
    const TCliResult dead
        = runCli(QStringList { "account", "--proxy", QString("socks5://127.0.0.1:%1").arg(freePort()) }
            + connection(dealer, *acc));
    EXPECT_EQ(dead.Exit, 1);
    EXPECT_EQ(dead.Err, "网络连接无效或操作超时网络连接无效或操作超时\n");
}

} // namespace
} // namespace zeb::clitest
