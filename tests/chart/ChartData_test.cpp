// The bars of a chart: the period rules, history replies and live quotes,
// and the history of the real zeb-dealer.

#include "ChartTestUtil.h"

#include "chart/ChartData.h"

#include "Public/Utils.h"
#include "net/IPClientBase.h"
#include "support/DealerProcess.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace zeb::test {
namespace {

uint32_t at(int Y, int M, int D, int H = 0, int N = 0, int S = 0)
{
    // Builds a local calendar time and converts it to Unix seconds, truncated to 32 bits as bar
    // and quote times are stored.
    return static_cast<uint32_t>(DateTimeToUnix(EncodeDateTime(Y, M, D, H, N, S)));
}

TTickRec quote(const char* Symbol, double Bid, uint32_t Time)
{
    TTickRec t;
    t.SetSymbol(Symbol);
    t.Bid = Bid;
    // Ask is set apart from Bid so that a test can check that both are copied, for example 1953
    // becomes 1953.0003.
    t.Ask = Bid + 0.0003;
    t.Time = Time;
    return t;
}

TEST(BarRules, Table)
{
    struct TRow {
        const char* Name;
        int32_t Period;
        uint32_t Start; // the last bar's start
        uint32_t Quote;
        bool Same;
        uint32_t NewStart; // BarStartTime of the quote
    };
    // Traced: H4 bars start at multiples of four hours from midnight, so 03:59 is in the 00:00 bar
    // and 23:00 is in the 20:00 bar. A D1 bar takes quotes until 06:00 the next day, yet
    // BarStartTime gives midnight of the quote's own day. W1 bars start on Sunday. An unknown
    // period never matches and returns the quote time unchanged.
    const TRow rows[] = {
        { "M5 within", kPeriodM5, at(2024, 5, 6, 10, 5), at(2024, 5, 6, 10, 9, 59), true,
            at(2024, 5, 6, 10, 5) },
        { "M5 next", kPeriodM5, at(2024, 5, 6, 10, 5), at(2024, 5, 6, 10, 10), false,
            at(2024, 5, 6, 10, 10) },
        { "M30 other hour", kPeriodM30, at(2024, 5, 6, 10, 0), at(2024, 5, 6, 11, 15), false,
            at(2024, 5, 6, 11, 0) },
        { "H1", kPeriodH1, at(2024, 5, 6, 10), at(2024, 5, 6, 10, 59, 59), true, at(2024, 5, 6, 10) },
        { "H4 03:59", kPeriodH4, at(2024, 5, 6, 0), at(2024, 5, 6, 3, 59), true, at(2024, 5, 6, 0) },
        { "H4 04:00", kPeriodH4, at(2024, 5, 6, 0), at(2024, 5, 6, 4, 0), false, at(2024, 5, 6, 4) },
        { "H4 23:00", kPeriodH4, at(2024, 5, 6, 20), at(2024, 5, 6, 23), true, at(2024, 5, 6, 20) },
        { "D1 05:59:59 next day", kPeriodD1, at(2024, 5, 6), at(2024, 5, 7, 5, 59, 59), true,
            at(2024, 5, 7) },
        { "D1 06:00 next day", kPeriodD1, at(2024, 5, 6), at(2024, 5, 7, 6, 0, 0), false, at(2024, 5, 7) },
        { "D1 earlier quote", kPeriodD1, at(2024, 5, 6), at(2024, 5, 5, 12), false, at(2024, 5, 5) },
        { "W1 Saturday", kPeriodW1, at(2024, 5, 5), at(2024, 5, 11, 23, 59), true, at(2024, 5, 5) },
        { "W1 Sunday", kPeriodW1, at(2024, 5, 5), at(2024, 5, 12, 0, 0, 1), false, at(2024, 5, 12) },
        { "W1 before the anchor", kPeriodW1, at(2012, 2, 26), at(2012, 3, 3, 12), true, at(2012, 2, 26) },
        { "MN", kPeriodMN, at(2024, 2, 1), at(2024, 2, 29, 23), true, at(2024, 2, 1) },
        { "MN next", kPeriodMN, at(2024, 2, 1), at(2024, 3, 1), false, at(2024, 3, 1) },
        { "other period", 7, at(2024, 5, 6, 10), at(2024, 5, 6, 10, 0, 1), false, at(2024, 5, 6, 10, 0, 1) },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(IsSameBar(r.Period, r.Start, r.Quote), r.Same);
        EXPECT_EQ(BarStartTime(r.Period, r.Quote), r.NewStart);
    }
}

// A reply body: the header of Symbol and Period, then the bars.
std::string reply(const char* Symbol, int32_t Period, const std::vector<TChartData>& Bars)
{
    TChartRequest h;
    h.SetDataSymbol(Symbol);
    h.SetPeriod(Period);
    std::string out(reinterpret_cast<const char*>(h.Bytes.data()), h.Bytes.size());
    for (const TChartData& b : Bars) {
        char rec[kHistoryBarSize];
        // The time is written byte by byte, least significant first, whatever the host's byte
        // order.
        for (int i = 0; i < 4; ++i)
            rec[i] = static_cast<char>(b.Time >> (8 * i));
        std::memcpy(rec + 4, &b.Open, 8);
        std::memcpy(rec + 12, &b.Low, 8);
        std::memcpy(rec + 20, &b.High, 8);
        std::memcpy(rec + 28, &b.Close, 8);
        std::memcpy(rec + 36, b.Extra.data(), 8);
        out.append(rec, sizeof rec);
    }
    return out;
}

TChartData bar(uint32_t Time, double Close, double Low = 0)
{
    TChartData b;
    b.Time = Time;
    b.Open = Close;
    b.High = Close + 1;
    // A Low of 0 stands for "Close minus 1", so a bar with a real zero low has to be set after the
    // call, as zeroLow is below.
    b.Low = Low == 0 ? Close - 1 : Low;
    b.Close = Close;
    return b;
}

class ChartDataTest : public ::testing::Test {
protected:
    // LocalNow is fixed at 2024-06-01 12:00, which puts the five-year horizon at 2019-06-01 12:00.
    // The request symbol is lower case, while the replies below name XAUUSD and are still
    // accepted.
    ChartDataTest()
    {
        app();
        m_chart.Symbol = "XAUUSD";
        TChartRequest r;
        r.SetDataSymbol("xauusd");
        r.SetPeriod(kPeriodH1);
        m_chart.SetRequest(r);
        m_chart.LocalNow = [] { return EncodeDateTime(2024, 6, 1, 12); };
        m_chart.OnDataLoaded = [this](TChartDataContainer*) { ++m_loaded; };
        m_chart.OnBarChanged = [this](TChartDataContainer*, const TTickRec&, bool IsNew, TChartData& Bar) {
            m_changes.push_back({ IsNew, Bar.Time });
        };
    }
    void load(const std::string& Body)
    {
        m_chart.DoHistoryReply(static_cast<int>(Body.size()), reinterpret_cast<const uint8_t*>(Body.data()));
    }

    TChartDataContainer m_chart;
    int m_loaded = 0;
    std::vector<std::pair<bool, uint32_t>> m_changes;
};

TEST_F(ChartDataTest, RepliesForAnotherSymbolOrPeriodAreIgnored)
{
    load(reply("XAUUSD", kPeriodH1, { bar(at(2024, 5, 6, 9), 1950), bar(at(2024, 5, 6, 10), 1951) }));
    ASSERT_EQ(m_loaded, 1);
    // These are rejected one by one: another symbol, another period, and a header one byte short.
    // None of them calls OnDataLoaded or touches the two loaded bars.
    for (const std::string& body : { reply("XAGUSD", kPeriodH1, {}), reply("XAUUSD", kPeriodD1, {}),
             reply("XAUUSD", kPeriodH1, {}).substr(0, kChartRequestSize - 1) }) {
        load(body);
        EXPECT_EQ(m_loaded, 1);
        EXPECT_EQ(m_chart.BarCount(), 2);
    }
    // The header alone: no bars, and the owner is told.
    load(reply("XAUUSD", kPeriodH1, {}));
    EXPECT_EQ(m_loaded, 2);
    // An accepted header-only reply replaces the earlier bars with none, so the lookups give
    // nullptr instead of stale bars.
    EXPECT_EQ(m_chart.BarCount(), 0);
    EXPECT_EQ(m_chart.LastBar(), nullptr);
    EXPECT_EQ(m_chart.GetBar(0), nullptr);
}

TEST_F(ChartDataTest, UnusableBarsAreDroppedAndTheRestSorted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TChartData noNumber = bar(at(2024, 5, 6, 12), 1952);
    noNumber.High = nan;
    TChartData withExtra = bar(at(2024, 5, 6, 8), 1948);
    withExtra.Extra = { 1, 2, 3, 4, 5, 6, 7, 8 };
    TChartData zeroLow = bar(at(2024, 5, 6, 11), 1950);
    zeroLow.Low = 0;
    std::string body = reply("XAUUSD", kPeriodH1,
        {
            bar(at(2024, 5, 6, 10), 1951),
            zeroLow,
            withExtra,
            bar(at(2019, 5, 31, 23), 1300), // before the five-year horizon (2019-06-01 12:00)
            bar(at(2019, 6, 1, 12), 1301), // on it
            noNumber,
        });
    body += "trailing part of a bar";
    load(body);
    // Of the six bars, three are dropped: the one with a NaN High, the one with a zero Low, and
    // the one before the horizon. A bar exactly on the horizon stays. The trailing partial record
    // is ignored, and the rest come out in ascending time.
    ASSERT_EQ(m_chart.BarCount(), 3);
    EXPECT_EQ(m_chart.GetBar(0)->Time, at(2019, 6, 1, 12));
    EXPECT_EQ(m_chart.GetBar(1)->Time, at(2024, 5, 6, 8));
    EXPECT_EQ(m_chart.GetBar(1)->Extra, withExtra.Extra);
    EXPECT_EQ(m_chart.GetBar(2)->Time, at(2024, 5, 6, 10));
    // History bars carry no quote, so Bid stays 0 until a live quote arrives.
    EXPECT_EQ(m_chart.GetBar(2)->Bid, 0);
}

// A reply may carry more than 65,535 bytes after its header: every whole bar
// is read, the newest included.
TEST_F(ChartDataTest, LongRepliesAreReadWhole)
{
    std::vector<TChartData> bars;
    const uint32_t first = at(2024, 1, 1);
    // 3000 hourly bars, enough for the body to pass 65,535 bytes.
    for (int i = 0; i < 3000; ++i)
        bars.push_back(bar(first + 3600u * static_cast<uint32_t>(i), 1900 + i * 0.01));
    load(reply("XAUUSD", kPeriodH1, bars));
    ASSERT_EQ(m_chart.BarCount(), 3000);
    EXPECT_EQ(m_chart.LastBar()->Time, bars.back().Time);
}

TEST_F(ChartDataTest, QuotesMoveTheNewestBarOrAppendOne)
{
    // Before any history nothing happens.
    m_chart.ApplyTick(quote("XAUUSD", 1950, at(2024, 5, 6, 10, 30)));
    EXPECT_EQ(m_chart.BarCount(), 0);
    EXPECT_TRUE(m_changes.empty());

    TChartData live = bar(at(2024, 5, 6, 10), 1950);
    load(reply("XAUUSD", kPeriodH1, { bar(at(2024, 5, 6, 9), 1949), live }));
    // Another symbol changes nothing.
    m_chart.ApplyTick(quote("XAGUSD", 23.5, at(2024, 5, 6, 10, 30)));
    EXPECT_TRUE(m_changes.empty());

    // The lower-case symbol still matches. The live bar (open 1950, high 1951, low 1949) takes
    // 1953 as its High and Close, while Open and Low stay.
    m_chart.ApplyTick(quote("xauusd", 1953, at(2024, 5, 6, 10, 30)));
    TChartData* last = m_chart.LastBar();
    EXPECT_EQ(last->High, 1953);
    EXPECT_EQ(last->Low, 1949);
    EXPECT_EQ(last->Close, 1953);
    EXPECT_EQ(last->Open, 1950);
    EXPECT_EQ(last->Bid, 1953);
    EXPECT_DOUBLE_EQ(last->Ask, 1953.0003);
    // A lower price moves only Low; the High of 1953 from the previous quote is kept.
    m_chart.ApplyTick(quote("XAUUSD", 1940, at(2024, 5, 6, 10, 31)));
    EXPECT_EQ(last->Low, 1940);
    EXPECT_EQ(last->High, 1953);

    // A live bar whose low is 0 takes the next price as its low.
    last->Low = 0;
    m_chart.ApplyTick(quote("XAUUSD", 1945, at(2024, 5, 6, 10, 32)));
    EXPECT_EQ(last->Low, 1945);

    // 11:00:05 lies past the H1 bar starting at 10:00, so a new bar is appended at 11:00, with
    // every price at the quote and Extra zeroed.
    m_chart.ApplyTick(quote("XAUUSD", 1946, at(2024, 5, 6, 11, 0, 5)));
    ASSERT_EQ(m_chart.BarCount(), 3);
    const TChartData& fresh = *m_chart.LastBar();
    EXPECT_EQ(fresh.Time, at(2024, 5, 6, 11));
    EXPECT_EQ(fresh.Open, 1946);
    EXPECT_EQ(fresh.Low, 1946);
    EXPECT_EQ(fresh.High, 1946);
    EXPECT_EQ(fresh.Extra, (std::array<uint8_t, 8> {}));
    // Three updates of the 10:00 bar and one new bar. The quotes before history and for XAGUSD
    // raised no callback.
    const std::vector<std::pair<bool, uint32_t>> want = { { false, at(2024, 5, 6, 10) },
        { false, at(2024, 5, 6, 10) }, { false, at(2024, 5, 6, 10) }, { true, at(2024, 5, 6, 11) } };
    EXPECT_EQ(m_changes, want);
}

TEST(ChartRequest, LayoutAndLongSymbols)
{
    TChartRequest r;
    r.SetDataSymbol("ABCDEFGHIJKLMN");
    r.SetPeriod(kPeriodW1);
    r.SetDigits(2);
    r.SetTimeZone(-5);
    // The symbol field keeps 11 characters, and byte 79 is 0.
    EXPECT_EQ(r.DataSymbol(), "ABCDEFGHIJK");
    EXPECT_EQ(r.Bytes[79], 0);
    EXPECT_EQ(r.Bytes[80], 0x60); // 10080 = 0x2760
    EXPECT_EQ(r.Bytes[81], 0x27);
    EXPECT_EQ(r.Bytes[84], 2);
    // The time zone is stored as a 32-bit little-endian signed value: -5 is 0xFFFFFFFB, so byte 88
    // is 0xFB and byte 91 is 0xFF.
    EXPECT_EQ(r.Bytes[88], 0xFB);
    EXPECT_EQ(r.Bytes[91], 0xFF);
    EXPECT_EQ(r.TimeZone(), -5);
}

TEST(HistoryHorizon, FiveCalendarYearsBack)
{
    // The same date five years back, or the nearest earlier valid one: 29 February 2024 becomes 28
    // February 2019. A result before the Unix epoch (1967) gives 0.
    EXPECT_EQ(HistoryHorizon(EncodeDateTime(2024, 2, 29, 8, 30)), at(2019, 2, 28, 8, 30));
    EXPECT_EQ(HistoryHorizon(EncodeDateTime(2026, 12, 13, 23, 59, 59)), at(2021, 12, 13, 23, 59, 59));
    EXPECT_EQ(HistoryHorizon(EncodeDateTime(1972, 1, 1)), 0u);
}

// The dealer's history through the container's own connection, then a live
// quote on the newest bar.
TEST(ChartDataDealer, HistoryThenAQuote)
{
    app();
    TDealerProcess dealer;
    std::string error;
    ASSERT_TRUE(dealer.Start({ "--rate", "0" }, error)) << error;
    TChartDataContainer chart;
    chart.Symbol = "XAUUSD";
    chart.Host = "127.0.0.1";
    chart.Port = dealer.DataPort;
    TChartRequest r;
    r.SetDataSymbol("XAUUSD");
    r.SetPeriod(kPeriodM30);
    r.SetDigits(2);
    chart.SetRequest(r);
    int loaded = 0;
    chart.OnDataLoaded = [&](TChartDataContainer*) { ++loaded; };
    chart.RequestHistory();
    // RequestHistory has connected by the time it returns; the reply itself arrives only while
    // events are pumped.
    ASSERT_TRUE(chart.Client()->Connected());
    ASSERT_TRUE(pumpUntil([&] { return loaded == 1; }));
    ASSERT_GT(chart.BarCount(), 1000);
    // Every bar must be later than the one before it, and its Low and High must bracket its Open
    // and Close.
    for (int i = 1; i < chart.BarCount(); ++i) {
        const TChartData& b = *chart.GetBar(i);
        ASSERT_LT(chart.GetBar(i - 1)->Time, b.Time);
        ASSERT_LE(b.Low, std::min(b.Open, b.Close));
        ASSERT_GE(b.High, std::max(b.Open, b.Close));
    }
    TChartData& last = *chart.LastBar();
    const uint32_t now = static_cast<uint32_t>(NowUnix());
    EXPECT_LE(last.Time, now);
    EXPECT_LT(now, last.Time + 30 * 60 + 5); // the bar that holds the dealer's clock
    bool isNew = true;
    chart.OnBarChanged
        = [&](TChartDataContainer*, const TTickRec&, bool IsNew, TChartData&) { isNew = IsNew; };
    // A quote one minute into the newest bar and above its High stays in that bar, so Close and
    // High become the same price.
    chart.ApplyTick(quote("XAUUSD", last.High + 5, last.Time + 60));
    EXPECT_FALSE(isNew);
    EXPECT_EQ(chart.LastBar()->Close, chart.LastBar()->High);
}

TEST(ChartDataDealer, NoServerNoRequest)
{
    app();
    TChartDataContainer chart;
    chart.Host = "127.0.0.1";
    chart.Port = 1; // nothing listens there
    chart.RequestHistory();
    // A refused connection leaves the client disconnected and the container without bars.
    EXPECT_FALSE(chart.Client()->Connected());
    EXPECT_EQ(chart.BarCount(), 0);
}

} // namespace
} // namespace zeb::test
