// The news list and the news window against fixed feeds served on loopback.
#include "views/FormNewsDetail.h"
#include "views/QMRSSNewsGrid.h"

#include "ViewsTestUtil.h"

#include "support/EventPump.h"
#include "support/FeedServer.h"
#include "support/ProgramHome.h"
#include "support/ProxyProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zeb {
namespace {

using test::pumpUntil;

// Wraps the items in an RSS 2.0 document with a fixed channel title.
QByteArray rss(const QByteArray& Items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>t</title>" + Items
        + "</channel></rss>";
}

// The parts are pasted in unescaped, so callers pass entity-escaped text such as "&amp;" or
// "&lt;p&gt;".
QByteArray item(const QByteArray& Title, const QByteArray& Date, const QByteArray& Description = "d")
{
    return "<item><title>" + Title + "</title><description>" + Description + "</description><pubDate>" + Date
        + "</pubDate></item>";
}

class NewsGrid : public test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed zone (+8) for the RFC 822 rows.
        hadTz = std::getenv("TZ") != nullptr;
        // The old value is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        savedTz = hadTz ? std::getenv("TZ") : "";
        // POSIX "CST-8" is eight hours east of UTC; tzset makes the C library read TZ again.
        setenv("TZ", "CST-8", 1);
        tzset();
        home.Export();
        ASSERT_TRUE(server.Start());
        // Five date forms: a long English date, RFC 822 in GMT, RFC 822 at +0800, an impossible 30
        // February, and ISO 8601 in UTC.
        server.Set("/feed",
            rss(item("DJ Gold rises", "December 10, 2026 11:22:33")
                + item("0123456789DJ keeps", "Thu, 10 Dec 2026 11:22:33 GMT")
                + item("黄金 &amp; 白银", "Thu, 10 Dec 2026 11:22:33 +0800")
                + item("No date", "February 30, 2026 11:22:33") + item("ISO", "2026-12-10T11:22:33Z")));
        server.Set("/other", rss(item("Other", "December 11, 2026 08:00:00")));
        // Cut off in the middle of an element, so parsing must fail.
        server.Set("/broken", "<rss><channel><item><title>cut");
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Starts the list on Path and waits for its answer; true when it filled.
    bool load(TQMRSSNewsGrid& G, const QString& Path)
    {
        // The counters are disconnected again before returning, so they only count this call's
        // answer.
        int filled = 0, failed = 0;
        auto a = QObject::connect(&G, &TQMRSSNewsGrid::NewsFilled, [&] { ++filled; });
        auto b = QObject::connect(&G, &TQMRSSNewsGrid::NewsFailed, [&] { ++failed; });
        // The list is stopped and started again so that the new address is fetched at once; a
        // start while it is already running fetches nothing.
        G.StartNews(false);
        G.SetFeedAddress(Path.startsWith("http") ? Path : server.Url(Path));
        G.StartNews(true);
        // The wait's result is ignored: on a timeout filled stays 0, and load returns false.
        pumpUntil([&] { return filled + failed > 0; }, 60000);
        QObject::disconnect(a);
        QObject::disconnect(b);
        return filled > 0;
    }
    std::vector<std::pair<std::string, std::string>> rows(const TQMRSSNewsGrid& G)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (int r = 0; r < G.DataRowCount(); ++r)
            out.emplace_back(G.Cells(0, r).toStdString(), G.Cells(1, r).toStdString());
        return out;
    }
    QString logText() const
    {
        QString text;
        // Joins every log file in the program folder, in the order the folder lists them.
        for (const QString& f : QDir(home.Path()).entryList({ "*.log" })) {
            QFile file(home.Path() + "/" + f);
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    test::TProgramHome home;
    test::TFeedServer server;
    bool hadTz = false;
    std::string savedTz;
};

using TRows = std::vector<std::pair<std::string, std::string>>;

// Traced in the +8 zone: GMT 11:22 becomes 19:22, +0800 and the long English form keep 11:22, an
// impossible date leaves the cell empty. A leading "DJ" is dropped, keeping its blank, while "DJ"
// in the middle stays, and "&amp;" shows as "&".
const TRows kFeedRows {
    { "2026.12.10 11:22", " Gold rises" },
    { "2026.12.10 19:22", "0123456789DJ keeps" },
    { "2026.12.10 11:22", "黄金 & 白银" },
    { "", "No date" },
    { "2026.12.10 19:22", "ISO" },
};

TEST_F(NewsGrid, ColumnsTitlesAndIcon)
{
    TQMRSSNewsGrid g;
    ASSERT_EQ(g.DataColCount(), 2);
    EXPECT_EQ(g.ColumnTitle(0), QString::fromUtf8("时间"));
    EXPECT_EQ(g.ColumnTitle(1), QString::fromUtf8("标题"));
    EXPECT_EQ(g.Column(0).Width, 100);
    EXPECT_EQ(g.Column(1).Width, 400);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(g.Column(c).Alignment, Qt::AlignLeft);
        EXPECT_EQ(g.Column(c).TitleAlignment, Qt::AlignCenter);
    }
    EXPECT_EQ(g.TitleKey(1), "TQMRSSNewsGrid_GridTitle(1)");
    // No rows: no icon on the empty row.
    EXPECT_FALSE(g.GridModel()->index(0, 0).data(Qt::DecorationRole).isValid());
    ASSERT_TRUE(load(g, "/feed"));
    const QImage icon = g.GridModel()->index(0, 0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_FALSE(icon.isNull());
    // After a fill, only the date column gets the 16x16 icon.
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_FALSE(g.GridModel()->index(0, 1).data(Qt::DecorationRole).isValid());
}

TEST_F(NewsGrid, FillsDatesAndTitlesInFeedOrder)
{
    TQMRSSNewsGrid g;
    ASSERT_TRUE(load(g, "/feed"));
    EXPECT_EQ(rows(g), kFeedRows);
    // A later feed replaces the rows.
    ASSERT_TRUE(load(g, "/other"));
    EXPECT_EQ(rows(g), (TRows { { "2026.12.11 08:00", "Other" } }));
}

TEST_F(NewsGrid, AFailedFetchKeepsTheRowsAndLogsOneLine)
{
    TQMRSSNewsGrid g;
    ASSERT_TRUE(load(g, "/feed"));
    struct {
        const char* Name;
        QString Address;
    } failures[] = {
        { "malformed", server.Url("/broken") },
        { "missing", server.Url("/none") },
        { "unreachable", QString("http://127.0.0.1:%1/feed").arg(test::freePort()) },
    };
    // The baseline line count, so that each failure must add exactly one log line, and that line
    // must hold the address.
    int lines = static_cast<int>(logText().count('\n'));
    for (const auto& f : failures) {
        EXPECT_FALSE(load(g, f.Address)) << f.Name;
        // The rows from the earlier good fetch must survive every failure.
        EXPECT_EQ(rows(g), kFeedRows) << f.Name;
        const QString log = logText();
        EXPECT_EQ(log.count('\n'), lines + 1) << f.Name << ": " << log.toStdString();
        EXPECT_TRUE(log.contains(f.Address)) << f.Name;
        lines = static_cast<int>(log.count('\n'));
    }
}

TEST_F(NewsGrid, FirstFetchAtOnceThenEveryInterval)
{
    TQMRSSNewsGrid g;
    g.SetFeedAddress(server.Url("/feed"));
    // An hour's interval: the first fetch does not wait for it.
    g.SetFetchInterval(3600 * 1000);
    int fills = 0;
    QObject::connect(&g, &TQMRSSNewsGrid::NewsFilled, [&] { ++fills; });
    g.StartNews(true);
    EXPECT_TRUE(g.NewsRunning());
    ASSERT_TRUE(pumpUntil([&] { return fills == 1; }, 10000));
    // Hits counts the requests the server received for the path.
    EXPECT_EQ(server.Hits("/feed"), 1);
    g.StartNews(true); // already running: no extra fetch
    g.StartNews(false);
    EXPECT_FALSE(g.NewsRunning());
    // A short interval: the fetches repeat by themselves.
    g.SetFetchInterval(100);
    g.StartNews(true);
    // Four fills include the first one from before; the interval timer must supply the rest.
    ASSERT_TRUE(pumpUntil([&] { return fills >= 4; }, 30000));
    g.StartNews(false);
    EXPECT_GE(server.Hits("/feed"), 4);
    // Each repeated fetch replaces the rows with the same five items, so the count stays at 5.
    EXPECT_EQ(g.DataRowCount(), 5);
}

TEST_F(NewsGrid, TenThousandItemsParsedOffTheGuiThread)
{
    QByteArray items;
    // The descriptions hold escaped HTML, so each item also has markup to parse.
    for (int i = 0; i < 10000; ++i)
        items += item("DJ item " + QByteArray::number(i), "Thu, 10 Dec 2026 11:22:33 GMT",
            "&lt;p&gt;text " + QByteArray::number(i) + "&lt;/p&gt;");
    server.Set("/big", rss(items));
    TQMRSSNewsGrid g;
    g.show();
    // The network and the parsing run on the fetcher's own thread.
    ASSERT_NE(g.Fetcher()->thread(), QThread::currentThread());
    EXPECT_TRUE(g.Fetcher()->thread()->isRunning());
    // The fill is the part on the GUI thread: timed for the record only.
    QElapsedTimer clock;
    qint64 fillMs = -1;
    QObject::connect(&g, &TQMRSSNewsGrid::NewsFilled, [&] { fillMs = clock.elapsed(); });
    g.SetFeedAddress(server.Url("/big"));
    // Started just before the fill: the signal arrives queued.
    QObject::connect(
        g.Fetcher(), &TNewsFetcher::Fetched, g.Fetcher(), [&] { clock.start(); }, Qt::DirectConnection);
    g.StartNews(true);
    // The generous timeout covers fetching and parsing ten thousand items.
    ASSERT_TRUE(pumpUntil([&] { return fillMs >= 0; }, 120000));
    ASSERT_EQ(g.DataRowCount(), 10000);
    // The same rules as kFeedRows: the leading "DJ" is dropped and GMT 11:22 is shown as 19:22.
    EXPECT_EQ(g.Cells(1, 9999), " item 9999");
    EXPECT_EQ(g.Cells(0, 9999), "2026.12.10 19:22");
    std::printf(
        "[ news ] 10,000 items: parse-to-fill signal and fill %lld ms\n", static_cast<long long>(fillMs));
    ::testing::Test::RecordProperty("fill_ms", static_cast<int>(fillMs));
}

TEST_F(NewsGrid, NewsWindowShowsTheItemAndAClickClosesIt)
{
    QTemporaryDir dir;
    // A real picture on disk, so the check below proves the viewer does not load it even though it
    // could.
    QImage(4, 4, QImage::Format_RGB32).save(dir.filePath("pic.png"));
    const QByteArray picture = "file://" + dir.filePath("pic.png").toUtf8();
    server.Set("/html",
        rss(item("DJ Gold rises", "December 10, 2026 11:22:33",
                "&lt;p&gt;Gold &lt;b&gt;rose&lt;/b&gt;&lt;img src=\"" + picture
                    + "\"&gt;&lt;a href=\"http://x/\"&gt;link&lt;/a&gt;&lt;/p&gt;")
            + item("Second", "garbage", "plain")));
    TQMRSSNewsGrid g;
    g.resize(600, 300);
    g.show();
    ASSERT_TRUE(load(g, "/html"));
    EXPECT_EQ(g.NewsWindow(), nullptr);
    // Opening a row that does not exist makes no window.
    g.OpenItem(5); // no such row
    EXPECT_EQ(g.NewsWindow(), nullptr);

    // A double click on the first data row.
    const QRect cell = g.visualRect(g.GridModel()->index(0, 1));
    test::doubleClick(g.viewport(), cell.center());
    TFormNewsDetail* w = g.NewsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The caption is the date, three blanks and the title.
    EXPECT_EQ(w->windowTitle(), "2026.12.10 11:22   Gold rises");
    EXPECT_EQ(w->Viewer()->toPlainText().trimmed().left(9), "Gold rose");
    EXPECT_EQ(w->Viewer()->font().pointSize(), 10);
    EXPECT_EQ(w->Viewer()->frameShape(), QFrame::NoFrame);
    // Nothing is loaded for the picture, not even from disk.
    EXPECT_FALSE(w->Viewer()->document()->resource(QTextDocument::ImageResource, QUrl(picture)).isValid());
    // With openLinks off, clicking the link does not navigate.
    EXPECT_FALSE(w->Viewer()->openLinks());

    // A click anywhere in the viewer hides the window.
    QTest::mouseClick(w->Viewer()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w->isVisible());
    // The same window again, for the next item (no date: the caption starts
    // with the two blanks).
    g.OpenItem(1);
    // The window is reused rather than created again.
    EXPECT_EQ(g.NewsWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "  Second");
    EXPECT_EQ(w->Viewer()->toPlainText(), "plain");
    // Closing only hides the window; the grid keeps the same pointer.
    w->close(); // closing hides
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(g.NewsWindow(), w);
}

} // namespace
} // namespace zeb
