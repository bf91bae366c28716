// zeb-cli logs in to zeb-dealer through real proxies: tinyproxy (HTTP
// CONNECT) and danted (SOCKS4, SOCKS5), from the shared templates.

#include "CliSupport.h"

#include "support/ProxyProcess.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zeb::clitest {
namespace {

using test::freePort;
using test::TProxyProcess;

TEST(CliProxy, LoginThroughEveryProxyType)
{
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
    GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
    TDealer dealer;
    std::string why;
    // Start fills why on failure, and the assertion prints it.
    ASSERT_TRUE(dealer.Start({ "--rate", "5" }, why)) << why;
    const TAccount* acc = dealer.First("practice");
    ASSERT_NE(acc, nullptr);

    TProxyProcess http, socks;
    // A proxy that fails to start skips only its own types, with a note on stderr instead of a
    // test failure.
    const bool haveHttp = http.Start("tinyproxy", "tinyproxy.conf.in", {}, why);
    if (!haveHttp)
        std::fprintf(stderr, "HTTP proxy skipped: %s\n", why.c_str());
    // One danted process serves both SOCKS4 and SOCKS5, with the template's @SOCKSMETHOD@
    // placeholder set to none.
    const bool haveSocks = socks.Start("danted", "danted.conf.in", { { "@SOCKSMETHOD@", "none" } }, why);
    if (!haveSocks)
        std::fprintf(stderr, "SOCKS proxies skipped: %s\n", why.c_str());
    // The test is skipped only when neither proxy started.
    if (!haveHttp && !haveSocks)
        GTEST_SKIP() << "no proxy available";

    struct Row {
        const char* Type;
        bool Available;
        int Port;
    };
    // socks4 and socks5 use the same danted port, and only the URL scheme differs.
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
        // quotes must print exactly the three lines it asked for.
        EXPECT_EQ(q.Lines().size(), 3u);
    }
    // A proxy that is not there: the terminal's network text.
    const TCliResult dead
        = runCli(QStringList { "account", "--proxy", QString("socks5://127.0.0.1:%1").arg(freePort()) }
            + connection(dealer, *acc));
    // A missing proxy is a runtime failure with exit 1, not wrong usage.
    EXPECT_EQ(dead.Exit, 1);
    EXPECT_EQ(dead.Err, "zeb-cli: account: 网络连接无效或操作超时网络连接无效或操作超时\n");
}

} // namespace
} // namespace zeb::clitest
