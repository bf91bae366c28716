// The news fetcher against a loopback HTTP server with fixed feeds, directly
// and through tinyproxy.
#include "net/NewsFeed.h"

#include "support/EventPump.h"
#include "support/FeedServer.h"
#include "support/ProxyProcess.h"

#include <gtest/gtest.h>

#include <memory>

namespace zeb {
namespace {

using test::TFeedServer;

// The first title carries a "DJ" marker and the dates are in two forms; a fetch delivers both
// unchanged.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel>
<item><title>DJ 一</title><description>d1</description><pubDate>December 10, 2026 11:22:33</pubDate></item>
<item><title>two</title><description>d2</description><pubDate>Thu, 10 Dec 2026 11:22:33 +0000</pubDate></item>
</channel></rss>)";

// Done is set by either signal, Ok only by Fetched.
struct TOutcome {
    bool Done = false;
    bool Ok = false;
    std::vector<TNewsItem> Items;
    QString Error;
};

// Runs one fetch to its answer.
TOutcome fetch(TNewsFetcher& F, const QString& Url)
{
    // The outcome is shared so the lambdas hold it by value. The connections have no context
    // object, so they are cut after the wait, which keeps a later fetch on the same F from writing
    // into this outcome.
    auto out = std::make_shared<TOutcome>();
    auto a = QObject::connect(&F, &TNewsFetcher::Fetched, [out](const std::vector<TNewsItem>& Items) {
        out->Done = out->Ok = true;
        out->Items = Items;
    });
    auto b = QObject::connect(&F, &TNewsFetcher::Failed, [out](const QString& E) {
        out->Done = true;
        out->Error = E;
    });
    F.Fetch(Url);
    // Waits at most 60 s; on a time-out Done stays false, which callers assert on.
    test::pumpUntil([out] { return out->Done; }, 60000);
    QObject::disconnect(a);
    QObject::disconnect(b);
    return *out;
}

class NewsFetcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.Set("/feed", kFeed);
        server.Redirect("/moved", "/feed");
        server.Redirect("/loop", "/loop");
        server.Set("/broken", "<rss><channel><item><title>cut");
        server.Set("/gone", "", 404);
        // Over 8 MiB, and still a valid feed: only the size refuses it.
        QByteArray big = "<rss version=\"2.0\"><channel>";
        // Items are added until the document exceeds kMaxBytes; the closing tags after the loop
        // keep it well-formed, so size is the only reason to refuse it.
        while (big.size() <= TNewsFetcher::kMaxBytes)
            big += "<item><title>" + QByteArray(1000, 'x') + "</title></item>";
        big += "</channel></rss>";
        server.Set("/big", big);
    }
    TFeedServer server;
};

TEST_F(NewsFetcher, AnswersEachFeedWithItsItemsOrAFailure)
{
    struct {
        const char* Path;
        bool Ok;
        std::size_t Items;
        // An empty Why matches any error, because every string contains "".
        const char* Why; // in the error
    } cases[] = {
        { "/feed", true, 2, "" },
        { "/moved", true, 2, "" }, // redirect followed
        { "/loop", false, 0, "" },
        { "/broken", false, 0, "malformed" },
        { "/gone", false, 0, "" },
        { "/big", false, 0, "over 8388608 bytes" },
    };
    TNewsFetcher f;
    for (const auto& c : cases) {
        const TOutcome o = fetch(f, server.Url(c.Path));
        ASSERT_TRUE(o.Done) << c.Path;
        EXPECT_EQ(o.Ok, c.Ok) << c.Path << ": " << o.Error.toStdString();
        EXPECT_EQ(o.Items.size(), c.Items) << c.Path;
        EXPECT_EQ(o.Error.isEmpty(), c.Ok) << c.Path;
        EXPECT_TRUE(o.Error.contains(c.Why)) << c.Path << ": " << o.Error.toStdString();
        // The fetcher must be idle again after every answer, success or failure.
        EXPECT_FALSE(f.Busy());
    }
    // The same fetcher still works after the failures, and the items arrive as the feed has them:
    // the "DJ" marker and the raw date both stay.
    const TOutcome o = fetch(f, server.Url("/feed"));
    ASSERT_EQ(o.Items.size(), 2u);
    EXPECT_EQ(o.Items[0].Title, QString::fromUtf8("DJ 一"));
    EXPECT_EQ(o.Items[1].PubDate, "Thu, 10 Dec 2026 11:22:33 +0000");
}

TEST_F(NewsFetcher, UnreachableServerFails)
{
    TNewsFetcher f;
    // freePort gives a port with nothing listening, so the connection is refused.
    const TOutcome o = fetch(f, QString("http://127.0.0.1:%1/feed").arg(test::freePort()));
    EXPECT_TRUE(o.Done);
    EXPECT_FALSE(o.Ok);
}

TEST_F(NewsFetcher, GoesThroughTheClientsHttpProxy)
{
    test::TProxyProcess proxy;
    std::string why;
    ASSERT_TRUE(proxy.Start("tinyproxy", "tinyproxy.conf.in", {}, why)) << why;
    TNewsFetcher f;
    // A proxy that is not there: the fetch fails, so the setting is used.
    f.SetProxy({ 1, "127.0.0.1", test::freePort(), {}, {} });
    EXPECT_FALSE(fetch(f, server.Url("/feed")).Ok);
    // No hit on the server shows the failing proxy was not bypassed by a direct request.
    EXPECT_EQ(server.Hits("/feed"), 0);
    f.SetProxy({ 1, "127.0.0.1", proxy.Port, {}, {} });
    const TOutcome o = fetch(f, server.Url("/feed"));
    EXPECT_TRUE(o.Ok) << o.Error.toStdString();
    EXPECT_EQ(o.Items.size(), 2u);
    // Exactly one hit, made through the proxy.
    EXPECT_EQ(server.Hits("/feed"), 1);
}

TEST_F(NewsFetcher, AnAbortedFetchNeverAnswers)
{
    TNewsFetcher f;
    int answers = 0;
    QObject::connect(&f, &TNewsFetcher::Fetched, [&] { ++answers; });
    QObject::connect(&f, &TNewsFetcher::Failed, [&] { ++answers; });
    f.Fetch(server.Url("/feed"));
    EXPECT_TRUE(f.Busy());
    // After Abort the fetch is over at once, and it must never answer.
    f.Abort();
    EXPECT_FALSE(f.Busy());
    f.Fetch(server.Url("/moved"));
    f.Fetch(server.Url("/feed")); // abandons the one before
    // Only the last of the two fetches may answer; the first, which was abandoned, must stay
    // silent.
    ASSERT_TRUE(test::pumpUntil([&] { return answers > 0; }, 30000));
    f.Fetch(server.Url("/feed"));
    ASSERT_TRUE(test::pumpUntil([&] { return answers > 1; }, 30000));
    // Two answers, one per pump, prove the aborted and abandoned fetches never signalled.
    EXPECT_EQ(answers, 2);
}

} // namespace
} // namespace zeb
