// The chart data handed to the chart control: bar times as the date and time
// series, and only the newest bars of a long history.

#include "ChartTestUtil.h"

#include "chart/ChartSeries.h"

#include <gtest/gtest.h>

namespace zeb::test {
namespace {

TChartData bar(uint32_t Time, double Close)
{
    TChartData b;
    b.Time = Time;
    b.Open = Close - 1;
    b.High = Close + 2;
    b.Low = Close - 3;
    b.Close = Close;
    return b;
}

double at(TGP& Chart, const char* Series, int Bar)
{
    const Tbian* s = Chart.Gs(0).FindSeries(Series);
    return s && Bar < s->count ? s->at(Bar) : -1;
}

TEST(ChartSeries, BarTimesBecomeDateAndTime)
{
    app();
    struct TRow {
        uint32_t Time;
        double Date;
        double Clock;
    };
    const TRow rows[] = {
        { 0, 19700101, 0 }, { 1709209859, 20240229, 1230 }, // seconds are dropped, not rounded
        { 1704067199, 20231231, 2359 }, { 4294967295u, 21060207, 628 }, // past the signed 32-bit range
    };
    std::vector<TChartData> bars;
    for (const TRow& r : rows)
        bars.push_back(bar(r.Time, 100 + static_cast<double>(bars.size())));
    TGP gp;
    SetChartBars(gp, bars, false);
    ASSERT_EQ(gp.BarCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(gp, "date", i), rows[i].Date);
        EXPECT_EQ(at(gp, "time", i), rows[i].Clock);
        EXPECT_EQ(at(gp, "open", i), 99 + i);
        EXPECT_EQ(at(gp, "high", i), 102 + i);
        EXPECT_EQ(at(gp, "low", i), 97 + i);
        EXPECT_EQ(at(gp, "close", i), 100 + i);
    }
}

TEST(ChartSeries, OnlyTheNewestBarsAreShown)
{
    app();
    struct TRow {
        int Bars;
        int Shown;
    };
    for (const TRow& r : { TRow { 0, 0 }, TRow { 1501, 1501 }, TRow { 1502, 1501 }, TRow { 20000, 1501 } }) {
        SCOPED_TRACE(r.Bars);
        std::vector<TChartData> bars;
        for (int i = 0; i < r.Bars; ++i)
            bars.push_back(bar(1700000000u + 60u * static_cast<uint32_t>(i), 1000 + i));
        TGP gp;
        SetChartBars(gp, bars, false);
        EXPECT_EQ(gp.BarCount(), r.Shown);
        if (r.Shown > 0) {
            EXPECT_EQ(at(gp, "close", 0), 1000 + r.Bars - r.Shown);
            EXPECT_EQ(at(gp, "close", r.Shown - 1), 1000 + r.Bars - 1);
        }
    }
}

// With Redraw the chart goes to the newest bar and runs its windows; without
// it the caller does.
TEST(ChartSeries, RedrawRunsTheWindows)
{
    app();
    std::vector<TChartData> bars;
    for (int i = 0; i < 10; ++i)
        bars.push_back(bar(1700000000u + 60u * static_cast<uint32_t>(i), 10 + i));
    for (const bool redraw : { false, true }) {
        SCOPED_TRACE(redraw);
        TGP gp;
        gp.resize(600, 300);
        gp.SetTechWindows(1);
        ASSERT_TRUE(gp.Gs(0).Compile("M:CLOSE*2;"));
        SetChartBars(gp, bars, redraw);
        EXPECT_EQ(at(gp, "m", 9), redraw ? 38 : -1);
        EXPECT_EQ(gp.LeftBar(), redraw ? 11 : 0);
    }
}

} // namespace
} // namespace zeb::test
