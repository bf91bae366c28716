// zeb-cli news against the dealer's news feed and against fixed feeds.

#include "CliSupport.h"

#include "support/FeedServer.h"
#include "support/ProxyProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zeb::clitest {
namespace {

// SetUp only skips when the binaries are missing. Each test starts its own dealer or feed server.
class CliNews : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !defined(ZEB_CLI) || !defined(ZEB_DEALER)
        GTEST_SKIP() << "zeb-cli or zeb-dealer not built";
#endif
    }
};

TEST_F(CliNews, PrintsTheDealersFeedAsTheNewsListShowsIt)
{
    TDealer dealer;
    std::string error;
    // News port 0 lets the dealer pick a port. NewsPort is read after the start and must be
    // positive.
    ASSERT_TRUE(dealer.Start({ "--news-port", "0" }, error)) << error;
    ASSERT_GT(dealer.NewsPort, 0);
    const TCliResult r
        = runCli({ "news", "--feed", QString("http://127.0.0.1:%1/news.xml").arg(dealer.NewsPort) });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = r.Lines();
    ASSERT_GE(lines.size(), 20u);
    // Dates look like "2026.12.10 11:22", with every field zero-padded.
    const QRegularExpression date(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}$)");
    QString previous;
    bool chinese = false, english = false, stripped = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("{\"date\":", 0), 0u) << line;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        // Exactly three keys are allowed: date, title and description.
        ASSERT_EQ(o.size(), 3) << line;
        const QString d = o["date"].toString();
        EXPECT_TRUE(date.match(d).hasMatch()) << line;
        // Newest first: the text form sorts as the time does.
        if (!previous.isEmpty()) {
            // With zero-padded fields ordered from year to minute, text order matches time order.
            // The comparison is strict, so two items in the same minute would fail it.
            EXPECT_LT(d, previous) << line;
        }
        previous = d;
        const QString title = o["title"].toString();
        EXPECT_FALSE(title.startsWith("DJ")) << line;
        // No title may start with "DJ". A title starting with a space shows that the prefix was
        // stripped, as " Gold" in the fixed feed below.
        stripped = stripped || title.startsWith(' ');
        chinese = chinese || title.contains(QString::fromUtf8("黄金"));
        english = english || title.contains("Gold");
        EXPECT_TRUE(o["description"].toString().startsWith("<p>")) << line;
    }
    EXPECT_TRUE(chinese && english && stripped);
}

TEST_F(CliNews, FixedFeedsAndFailures)
{
    test::TFeedServer server;
    ASSERT_TRUE(server.Start());
    // The first item has a "DJ" title with escaped markup. The second has an impossible date,
    // February 30, and "DJ" in the middle of its title.
    server.Set("/feed", R"(<rss version="2.0"><channel>
        <item><title>DJ Gold</title><description>a &lt;b&gt;b&lt;/b&gt;</description><pubDate>December 10, 2026 11:22:33</pubDate></item>
        <item><title>0123456789DJ x</title><description/><pubDate>February 30, 2026 11:22:33</pubDate></item>
        </channel></rss>)");
    server.Set("/broken", "<rss><channel><item>");
    const TCliResult ok = runCli({ "news", "--feed", server.Url("/feed") });
    ASSERT_EQ(ok.Exit, 0) << ok.Err;
    // "DJ" is removed only at the start of a title, keeping the space after it. Entities are
    // unescaped, a date that cannot be parsed prints as "", and an empty description prints as "".
    EXPECT_EQ(ok.Lines(),
        (std::vector<std::string> {
            R"({"date":"2026.12.10 11:22","title":" Gold","description":"a <b>b</b>"})",
            R"({"date":"","title":"0123456789DJ x","description":""})" }));

    // Fetch or parse failures exit 1: broken XML, a path the server does not have, or a port with
    // nothing listening. A missing or malformed --feed exits 2.
    struct {
        QStringList Args;
        int Exit;
    } failures[] = {
        { { "news", "--feed", server.Url("/broken") }, 1 },
        { { "news", "--feed", server.Url("/missing") }, 1 },
        { { "news", "--feed", QString("http://127.0.0.1:%1/").arg(test::freePort()) }, 1 },
        { { "news" }, 2 },
        { { "news", "--feed", "not a url" }, 2 },
    };
    for (const auto& f : failures) {
        const TCliResult r = runCli(f.Args);
        EXPECT_EQ(r.Exit, f.Exit) << f.Args.join(' ').toStdString() << ": " << r.Err;
        // Every failure message starts with the command prefix, and stdout stays empty.
        EXPECT_EQ(r.Err.rfind("zeb-cli: news: ", 0), 0u) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
    }
}

} // namespace
} // namespace zeb::clitest
