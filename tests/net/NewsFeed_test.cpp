/*
 * Tests the news parsing functions without any network. NewsDateText turns a feed's date into
 * column text in the local zone. NewsTitle trims a leading "DJ" marker. ParseNewsFeed reads RSS
 * 2.0, RSS 1.0 and Atom documents into TNewsItem values. The date tests run under a fixed zone
 * that is set for their suite and restored afterwards, so their expected local times do not depend
 * on the machine.
 */
#include "net/NewsFeed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace zeb {
namespace {

// The local zone of these tests: China Standard Time, a fixed +8 hours.
class NewsDate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Whether TZ was set is recorded apart from its value, so teardown can tell an unset TZ
        // from an empty one.
        saved = std::getenv("TZ") ? std::getenv("TZ") : "";
        hadTz = std::getenv("TZ") != nullptr;
        // In POSIX TZ syntax "CST-8" means eight hours ahead of UTC, since the sign is inverted.
        setenv("TZ", "CST-8", 1);
        // tzset makes the C library reread TZ; without it, conversions could keep the zone read
        // earlier.
        tzset();
    }
    static void TearDownTestSuite()
    {
        // Put back the caller's zone, or remove TZ if there was none, and reread it again.
        if (hadTz)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static inline std::string saved;
    static inline bool hadTz = false;
};

TEST_F(NewsDate, ColumnTextOfEachForm)
{
    // Output is year.month.day hour:minute, and seconds are dropped. Worked zone rows: 20:22 at
    // -0500 is 01:22 UTC on the 11th, which is 09:22 local. 11:22 EST is 16:22 UTC, which is 00:22
    // local the next day. 03:22-05:00 is 08:22 UTC, which is 16:22 local.
    struct {
        const char* In;
        const char* Out; // "" : shown without a time
    } cases[] = {
        // The stated form: taken as it stands, no zone.
        { "December 10, 2026 11:22:33", "2026.12.10 11:22" },
        { "  december 10 , 2026   11:22:33 ", "2026.12.10 11:22" },
        { "MARCH 1, 2025 00:05", "2025.03.01 00:05" },
        { "Smarch 10, 2026 11:22:33", "2026.01.10 11:22" }, // unknown month: January
        { "December x, 2026 11:22", "2026.12.01 11:22" }, // day not a number: 1
        { "December 10, yyyy 11:22", "2011.12.10 11:22" }, // year not a number: 2011
        { "February 30, 2026 11:22:33", "" }, // beyond the month's end
        { "December 10, 2026 25:00", "" }, // no such time
        { "December 10, 2026", "" }, // no time at all
        { "", "" },
        { "   ", "" },
        // RFC 822, converted to local time (+8).
        { "Thu, 10 Dec 2026 11:22:33 GMT", "2026.12.10 19:22" },
        { "Thu, 10 Dec 2026 11:22:33 +0800", "2026.12.10 11:22" },
        { "Thu, 10 Dec 2026 20:22:33 -0500", "2026.12.11 09:22" },
        { "10 Dec 2026 11:22 UT", "2026.12.10 19:22" },
        { "Thu, 10 Dec 26 11:22:33 EST", "2026.12.11 00:22" }, // two-digit year, US zone
        { "Thursday, 10 December 2026 11:22:33 Z", "2026.12.10 19:22" },
        { "Thu, 10 Dec 2026 11:22:33", "2026.12.10 19:22" }, // no zone: UTC
        { "Mon, 31 Dec 2029 23:30:00 +0000", "2030.01.01 07:30" }, // over the year's end
        { "Thu, 31 Feb 2026 11:22:33 GMT", "" },
        { "Thu, 10 Foo 2026 11:22:33 GMT", "" },
        { "Thu, 10 Dec 2026 11:22:33 XYZW", "" },
        // ISO 8601 of Atom.
        { "2026-12-10T11:22:33Z", "2026.12.10 19:22" },
        { "2026-12-10T11:22:33.250+08:00", "2026.12.10 11:22" },
        { "2026-12-10T03:22:33-05:00", "2026.12.10 16:22" },
        { "2026-12-10 11:22:33Z", "2026.12.10 19:22" },
        { "2026-13-10T11:22:33Z", "" },
    };
    // The input is echoed in each failure message, so a failing row can be found without an index.
    for (const auto& c : cases)
        EXPECT_EQ(NewsDateText(QString::fromUtf8(c.In)).toStdString(), c.Out) << "date: \"" << c.In << '"';
}

// Only the first "DJ" is cut, together with everything before it, and only when it starts at index
// 0 to 3 (case-sensitive). Index 5 or 10 keeps the title whole. In the Chinese row three
// characters precede "DJ", so it starts at index 3 and is cut.
TEST(NewsTitle, DJRule)
{
    struct {
        const char* In;
        const char* Out;
    } cases[] = {
        { "DJ Gold rises", " Gold rises" }, // at position 0: the blank stays
        { "0123456789DJ Gold", "0123456789DJ Gold" }, // at position 10: kept
        { "ABDJ: Oil", ": Oil" },
        { "ABCDJ Oil", " Oil" }, // the fourth character
        { "ABCDEDJ Oil", "ABCDEDJ Oil" }, // the sixth
        { "dj lower case", "dj lower case" },
        { "DJDJ twice", "DJ twice" }, // up to the first only
        { "DJ", "" },
        { "道琼斯DJ 指数", " 指数" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewsTitle(QString::fromUtf8(c.In)).toStdString(), c.Out) << "title: \"" << c.In << '"';
}

// Descriptions keep CDATA markup verbatim, and entities such as &amp; are decoded. PubDate is the
// raw element text, not formatted. Atom supplies summary or content and updated or published. RSS
// 1.0 supplies dc:date. A declared GB2312 encoding is honoured.
TEST(NewsFeed, ReadsRssAndAtomItemsInOrder)
{
    struct {
        const char* Name;
        const char* Xml;
        std::vector<TNewsItem> Items;
    } cases[] = {
        { "rss",
            R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Feed</title>
               <item><title>黄金上涨</title><description><![CDATA[<p>金价<b>上涨</b></p>]]></description>
               <pubDate>Thu, 10 Dec 2026 11:22:33 GMT</pubDate><guid>1</guid></item>
               <item><pubDate>December 10, 2026 11:22:33</pubDate><title>Second &amp; last</title></item>
               </channel></rss>)",
            { { "黄金上涨", "<p>金价<b>上涨</b></p>", "Thu, 10 Dec 2026 11:22:33 GMT", "" },
                { "Second & last", "", "December 10, 2026 11:22:33", "" } } },
        { "atom",
            R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>A</title>
               <entry><title>One</title><summary>S1</summary><updated>2026-12-10T11:22:33Z</updated></entry>
               <entry><title type="html">Two</title><content type="html">C2</content>
               <published>2026-12-09T00:00:00Z</published></entry></feed>)",
            { { "One", "S1", "2026-12-10T11:22:33Z", "" }, { "Two", "C2", "2026-12-09T00:00:00Z", "" } } },
        { "rss 1.0",
            R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
               xmlns:dc="http://purl.org/dc/elements/1.1/"><channel><title>R</title></channel>
               <item><title>T</title><description>D</description><dc:date>2026-12-10T11:22:33Z</dc:date></item></rdf:RDF>)",
            { { "T", "D", "2026-12-10T11:22:33Z", "" } } },
        { "empty channel", R"(<rss version="2.0"><channel><title>x</title></channel></rss>)", {} },
        // "黄金" in GBK, declared as GB2312.
        { "gb2312",
            "<?xml version=\"1.0\" encoding=\"GB2312\"?><rss "
            "version=\"2.0\"><channel><item><title>\xBB\xC6\xBD\xF0</title>"
            "</item></channel></rss>",
            { { "黄金", "", "", "" } } },
    };
    for (const auto& c : cases) {
        std::vector<TNewsItem> items;
        QString error;
        ASSERT_TRUE(ParseNewsFeed(QByteArray(c.Xml), items, error)) << c.Name << ": " << error.toStdString();
        // Asserting the size first makes the indexing below stay in range.
        ASSERT_EQ(items.size(), c.Items.size()) << c.Name;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Title, c.Items[i].Title) << c.Name << " item " << i;
            EXPECT_EQ(items[i].Description, c.Items[i].Description) << c.Name << " item " << i;
            EXPECT_EQ(items[i].PubDate, c.Items[i].PubDate) << c.Name << " item " << i;
        }
    }
}

TEST(NewsFeed, RejectsMalformedAndForeignDocumentsKeepingTheCallersItems)
{
    const char* bad[] = {
        "<rss><channel><item><title>unclosed</channel></rss>",
        "<html><body>not a feed</body></html>",
        "",
        "plain text",
        "<rss><channel><item><title>&undefined;</title></item></channel></rss>",
    };
    for (const char* xml : bad) {
        // The pre-filled vector shows that a failed parse leaves the caller's items untouched
        // rather than cleared.
        std::vector<TNewsItem> items { { "kept", "", "", "" } };
        QString error;
        EXPECT_FALSE(ParseNewsFeed(QByteArray(xml), items, error)) << xml;
        EXPECT_FALSE(error.isEmpty()) << xml;
        ASSERT_EQ(items.size(), 1u) << xml;
        EXPECT_EQ(items[0].Title, "kept");
    }
}

} // namespace
} // namespace zeb
