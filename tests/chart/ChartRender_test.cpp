// The chart control and the drawing of its windows, checked on a recording of
// the drawing calls: the horizontal scale, the window layout, the value range
// and its labels, the K-lines and the indicator outputs.

#include "ChartTestUtil.h"

#include "chart/ChartCanvas.h"
#include "chart/ChartData.h"
#include "chart/ChartWindow.h"
#include "chart/GP.h"

#include "Public/Utils.h"
#include "support/DealerProcess.h"
#include "support/EventPump.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zeb::test {
namespace {

using TOp = TRecordingCanvas::TOp;

class ChartTest : public ::testing::Test {
protected:
    ChartTest() { app(); }

    // A chart of W x H with Bars, anti-aliasing and gradients off.
    std::unique_ptr<TGP> chart(int W, int H, const TBarsData& Bars, int Scale = 7)
    {
        auto gp = std::make_unique<TGP>();
        gp->resize(W, H);
        gp->SetShowBar3d(false);
        gp->SetScale(Scale);
        Feed(*gp, Bars);
        return gp;
    }
    TRecordingCanvas paint(TGP& Gp)
    {
        TRecordingCanvas rec;
        Gp.PaintTo(rec);
        return rec;
    }
    // The calls of Op drawn in the window whose top is Top.
    static std::vector<const TRecordingCanvas::TCall*> in(const TRecordingCanvas& Rec, TOp Op, int Top)
    {
        std::vector<const TRecordingCanvas::TCall*> out;
        for (const auto* c : Rec.Of(Op))
            if (c->Window == Top)
                out.push_back(c);
        return out;
    }
};

TEST_F(ChartTest, HorizontalScaleKeepsTheRightEnd)
{
    auto gp = chart(805, 400, TBarsData::Rising(1000));
    // A live update goes to the newest bar: 100 bars fit with 50 px free.
    gp->SetDataValue("close", false, 1100, true);
    paint(*gp);
    EXPECT_EQ(gp->LeftBar(), 900);
    EXPECT_EQ(gp->Window(0).LastBar(), 999);

    gp->SetLeftBar(500);
    paint(*gp);
    EXPECT_EQ(gp->LeftBar(), 500);
    gp->resize(605, 400);
    paint(*gp);
    EXPECT_EQ(gp->LeftBar(), 536); // 500 + trunc(750 / 7) - trunc(500 / 7)
}

TEST_F(ChartTest, NarrowChartsHalveThePitch)
{
    struct TRow {
        int Width;
        int Scale;
        int Pitch;
    };
    for (const TRow& r : { TRow { 120, 3, 3 }, TRow { 100, 3, 1 }, TRow { 805, 7, 7 }, TRow { 80, 7, 3 } }) {
        SCOPED_TRACE(r.Width);
        auto gp = chart(r.Width, 300, TBarsData::Rising(1000), r.Scale);
        paint(*gp);
        EXPECT_EQ(gp->Scale(), r.Pitch);
    }
}

TEST_F(ChartTest, WindowLayout)
{
    auto gp = chart(600, 400, TBarsData::Rising(10));
    gp->SetTechWindows(4);
    EXPECT_EQ(gp->WindowHeight(0), 160);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(gp->WindowHeight(i), 80);
    // Resizing scales every window; what is left goes to a small last one.
    gp->resize(600, 500);
    paint(*gp);
    EXPECT_EQ(gp->WindowHeight(0), 200);
    EXPECT_EQ(gp->WindowHeight(3), 100);
    // The time axis moves to the new last window; the main one keeps the bars.
    gp->SetTechWindows(2);
    paint(*gp);
    EXPECT_FALSE(gp->Window(0).ShowTimeAxis);
    EXPECT_TRUE(gp->Window(1).ShowTimeAxis);
    EXPECT_EQ(gp->WindowHeight(0) + gp->WindowHeight(1), 500);
    EXPECT_EQ(gp->CurrentWindow(), 0);
}

TEST(ValueFormat, Table)
{
    struct TRow {
        double Top;
        double Value;
        const char* Label;
        const char* Unit;
    };
    const TRow rows[] = {
        { 1234.5678, 1234.5678, "1234.57", "" },
        { 12345678, 12345678, "1234568", "×10" },
        { 123456789012.0, 123456789012.0, "1234568", "×10万" },
        { 0.5, 0.25, "0.25", "" },
        { 99.9, -12.346, "-12.35", "" }, // the sign stays
        { 123456, 123456, "123456", "" },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Top);
        const TValueFormat f = TValueFormat::ForTop(r.Top);
        EXPECT_EQ(f.Format(r.Value).trimmed().toStdString(), r.Label);
        EXPECT_EQ(f.UnitText().toStdString(), r.Unit);
    }
}

TEST_F(ChartTest, ValueRangeRules)
{
    auto gp = chart(600, 600, TBarsData::Rising(30));
    gp->SetTechWindows(4);
    ASSERT_TRUE(gp->Gs(1).Compile("Z:CLOSE*0;"));
    ASSERT_TRUE(gp->Gs(2).Compile("V:CLOSE,STICK;"));
    ASSERT_TRUE(gp->Gs(3).Compile("V:CLOSE;"));
    paint(*gp);
    // Every value 0: max 0, min -0.001.
    EXPECT_EQ(gp->Window(1).TopValue, 0.0f);
    EXPECT_FLOAT_EQ(gp->Window(1).BottomValue, -0.001f);
    // Sticks stand on zero; a line does not.
    EXPECT_FLOAT_EQ(gp->Window(2).BottomValue, -0.001f);
    EXPECT_FLOAT_EQ(gp->Window(3).BottomValue, 100.5f);
    EXPECT_FLOAT_EQ(gp->Window(3).TopValue, static_cast<float>(129.5 * 1.005));
    // The main window's range is that of its bars.
    EXPECT_FLOAT_EQ(gp->Window(0).BottomValue, 99.5f);
    EXPECT_FLOAT_EQ(gp->Window(0).TopValue, static_cast<float>(130 * 1.005));
}

TEST_F(ChartTest, EightDigitValuesShowTheirUnit)
{
    TBarsData b;
    for (int i = 0; i < 10; ++i)
        b.Add(12345678, 12345678 + i, 12345678, 12345678);
    auto gp = chart(600, 300, b);
    gp->SetTechWindows(1);
    const TRecordingCanvas rec = paint(*gp);
    const auto* unit = rec.FindText(QStringLiteral("×10"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Color, kChartRed);
    EXPECT_EQ(gp->Window(0).ValueFormat().Unit, 10);
}

struct TBodyRow {
    int Pitch;
    int Body;
};

TEST_F(ChartTest, CandleBodies)
{
    TBarsData b;
    b.Add(100, 102, 99, 101); // rising: hollow, red outline
    b.Add(101, 102, 99, 100); // falling: filled green
    b.Add(100.5, 102, 99, 100.5); // open = close counts as falling, one pixel tall
    for (const TBodyRow& r : { TBodyRow { 7, 6 }, TBodyRow { 9, 7 }, TBodyRow { 2, 2 } }) {
        SCOPED_TRACE(r.Pitch);
        auto gp = chart(600, 300, b, r.Pitch);
        gp->SetTechWindows(1);
        const TRecordingCanvas rec = paint(*gp);
        std::vector<const TRecordingCanvas::TCall*> bodies;
        if (r.Pitch > 2) {
            bodies = in(rec, TOp::Rectangle, 0);
        } else {
            for (const auto* c : in(rec, TOp::Fill, 0))
                if (c->Rect.width() == r.Body && (c->Color == kChartRed || c->Color == kChartGreen))
                    bodies.push_back(c);
        }
        ASSERT_EQ(bodies.size(), 3u);
        for (const auto* c : bodies)
            EXPECT_EQ(c->Rect.width(), r.Body);
        EXPECT_EQ(bodies[0]->Color, kChartRed);
        EXPECT_EQ(bodies[1]->Color, kChartGreen);
        EXPECT_EQ(bodies[2]->Color, kChartGreen);
        EXPECT_EQ(bodies[2]->Rect.height(), 1);
        if (r.Pitch > 2) {
            EXPECT_EQ(bodies[0]->Color2, kChartBlack); // hollow: the background
            EXPECT_EQ(bodies[1]->Color2, kChartGreen);
        }
    }
}

TEST_F(ChartTest, ASmallWindowHasOneDivision)
{
    TChartWindow w;
    const double close[] = { 1, 2, 3 };
    w.Gs.SetSeries("close", close, 3);
    ASSERT_TRUE(w.Gs.Compile("C1:CLOSE;"));
    TRecordingCanvas rec; // th = 13 + 2
    w.DrawWindow(rec, 300, 40, 0, 0, -1, -1, 7);
    // A plot of 40 - 15 - 7 = 18 px: labels at its top and bottom only.
    EXPECT_EQ(w.PlotRect, QRect(QPoint(0, 15), QPoint(246, 34)));
    int labels = 0;
    for (const auto* c : rec.Of(TOp::Text))
        labels += c->Points[0].x() == 300 - 55 + 6;
    EXPECT_EQ(labels, 2);
}

TEST_F(ChartTest, TitleValuesFollowTheCrossHair)
{
    auto gp = chart(805, 400, TBarsData::Rising(1000));
    gp->SetTechWindows(1);
    ASSERT_TRUE(gp->Gs(0).Compile("M:CLOSE;"));
    gp->SetDataValue("close", false, 1099.5, true);
    gp->SetShowCursor(true);
    struct TRow {
        int X;
        const char* Title;
    };
    // Bars 900..999 fill x 0..699; past them the newest drawn bar counts.
    for (const TRow& r : { TRow { 3, "M:1000.50" }, TRow { 730, "M:1099.50" }, TRow { 701, "M:1099.50" } }) {
        SCOPED_TRACE(r.X);
        gp->SetCursor(QPoint(r.X, 100));
        const TRecordingCanvas rec = paint(*gp);
        EXPECT_NE(rec.FindText(QString::fromLatin1(r.Title)), nullptr);
    }
    // No cross-hair: the newest bar.
    gp->SetShowCursor(false);
    EXPECT_NE(paint(*gp).FindText(QStringLiteral("M:1099.50")), nullptr);
}

TEST_F(ChartTest, PagodaOverAConstantSeries)
{
    TBarsData b;
    for (int i = 0; i < 10; ++i)
        b.Add(100, 100, 100, 100);
    auto gp = chart(600, 400, b);
    gp->SetTechWindows(2);
    ASSERT_TRUE(gp->Gs(1).Compile("BTX(CLOSE);"));
    const TRecordingCanvas rec = paint(*gp);
    const int top = gp->WindowHeight(0);
    std::vector<const TRecordingCanvas::TCall*> blocks;
    for (const auto* c : in(rec, TOp::Fill, top))
        if (c->Rect.width() == 6)
            blocks.push_back(c);
    // Bars 4 to 9, blocks 1, 2, 3 and 5 each, one pixel tall at one y.
    ASSERT_EQ(blocks.size(), 24u);
    const TFormulaColor order[] = { FormulaRgb(247, 33, 2), FormulaRgb(0, 153, 0), FormulaRgb(238, 0, 238),
        FormulaRgb(252, 252, 252) };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->Color, order[i % 4]);
        EXPECT_EQ(blocks[i]->Rect.height(), 1); // the row above y
        EXPECT_EQ(blocks[i]->Rect.top(), blocks[0]->Rect.top());
    }
    EXPECT_EQ(blocks.front()->Rect.left(), 4 * 7);
}

TEST_F(ChartTest, TowerOverARisingSeries)
{
    auto gp = chart(600, 400, TBarsData::Rising(20));
    gp->SetTechWindows(2);
    ASSERT_TRUE(gp->Gs(1).Compile("TWR(CLOSE);"));
    const TRecordingCanvas rec = paint(*gp);
    std::vector<const TRecordingCanvas::TCall*> blocks;
    for (const auto* c : in(rec, TOp::Fill, gp->WindowHeight(0)))
        if (c->Rect.width() == 6)
            blocks.push_back(c);
    ASSERT_EQ(blocks.size(), 19u); // none at bar 0, then one red block a bar
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->Color, FormulaRgb(255, 0, 0));
        EXPECT_EQ(blocks[i]->Rect.left(), static_cast<int>(i + 1) * 7);
    }
}

TEST_F(ChartTest, KLineSwitchedOff)
{
    auto gp = chart(600, 300, TBarsData::Rising(30));
    gp->SetTechWindows(1);
    ASSERT_TRUE(gp->Gs(0).Compile("DRAWK:=FALSE;M:CLOSE+1;"));
    const TRecordingCanvas rec = paint(*gp);
    EXPECT_TRUE(in(rec, TOp::Rectangle, 0).empty());
    // The range is the formula's own: M runs from 101.5 to 130.5.
    EXPECT_FLOAT_EQ(gp->Window(0).BottomValue, 101.5f);
    EXPECT_FLOAT_EQ(gp->Window(0).TopValue, static_cast<float>(130.5 * 1.005));
    // The newest close (129.5) lies inside it: the last-price line stays.
    bool blue = false;
    for (const auto* c : in(rec, TOp::Line, 0))
        blue = blue || (c->Color == kChartBlue && c->Points[0].y() == c->Points[1].y());
    EXPECT_TRUE(blue);
}

TEST_F(ChartTest, CloseOnlyDataShowsDots)
{
    auto gp = std::make_unique<TGP>();
    gp->resize(600, 300);
    gp->SetTechWindows(1);
    const double close[] = { 1, 2, 1.5, 3 };
    gp->SetData("close", close, 4, false);
    const TRecordingCanvas rec = paint(*gp);
    const auto dots = in(rec, TOp::Ellipse, 0);
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[1]->Color, kChartRed);
    EXPECT_EQ(dots[2]->Color, kChartCyan);
    EXPECT_EQ(dots[1]->Rect.width(), 4); // the body width at the created pitch 5
}

TEST_F(ChartTest, MissingValuesBreakALine)
{
    auto gp = chart(600, 300, TBarsData::Rising(10));
    gp->SetTechWindows(2);
    ASSERT_TRUE(gp->Gs(1).Compile("M:IF(CLOSE>105,CLOSE,-10000000);"));
    const TRecordingCanvas rec = paint(*gp);
    const auto lines = in(rec, TOp::Polyline, gp->WindowHeight(0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Points.size(), 5u); // bars 5 to 9
    EXPECT_FLOAT_EQ(gp->Window(1).BottomValue, 105.5f);
}

// A chart whose series are full keeps following the market: each new bar
// pushes the oldest out of every input series.
TEST_F(ChartTest, AFullChartKeepsMoving)
{
    TBarsData b = TBarsData::Rising(TbianMaxInput - 1);
    auto gp = chart(600, 300, b);
    gp->SetTechWindows(2);
    ASSERT_TRUE(gp->Gs(1).Compile("M:MA(CLOSE,5);"));
    const char* names[] = { "date", "time", "open", "high", "low", "close" };
    for (const char* n : names)
        gp->SetDataValue(n, true, 5, false);
    ASSERT_EQ(gp->BarCount(), TbianMaxInput);
    for (int bar = 0; bar < 3; ++bar) {
        for (const char* n : names)
            gp->SetDataValue(n, true, 7 + bar, std::string(n) == "close");
        EXPECT_EQ(gp->BarCount(), TbianMaxInput);
        for (const char* n : names) {
            const Tbian* s = gp->Gs(0).FindSeries(n);
            ASSERT_EQ(s->count, TbianMaxInput) << n;
            EXPECT_EQ(s->at(TbianMaxInput - 1), 7 + bar) << n;
        }
        EXPECT_EQ(gp->Gs(0).FindSeries("close")->at(0), b.Close[static_cast<std::size_t>(bar + 1)]);
    }
    // The last bar moves too, and the indicator follows.
    gp->SetDataValue("close", false, 20, true);
    const Tbian* m = gp->Gs(1).FindSeries("m");
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->at(TbianMaxInput - 1), (b.Close.back() + 5 + 7 + 8 + 20) / 5.0);
}

// The dealer's history through the chart data into the control, painted to an
// image for people to look at; then a quote moves the newest bar.
TEST_F(ChartTest, DealerHistoryOnTheChart)
{
    TDealerProcess dealer;
    std::string error;
    ASSERT_TRUE(dealer.Start({ "--rate", "0" }, error)) << error;
    TChartDataContainer data;
    data.Symbol = "XAUUSD";
    data.Host = "127.0.0.1";
    data.Port = dealer.DataPort;
    TChartRequest r;
    r.SetDataSymbol("XAUUSD");
    r.SetPeriod(kPeriodM30);
    data.SetRequest(r);
    bool loaded = false;
    data.OnDataLoaded = [&](TChartDataContainer*) { loaded = true; };
    data.RequestHistory();
    ASSERT_TRUE(pumpUntil([&] { return loaded; }));

    TGP gp;
    gp.resize(1200, 800);
    gp.SetScale(7);
    gp.SetZhouQi(TWeekStyle::wsMin30);
    gp.StkName = "XAUUSD";
    TBarsData b;
    for (const TChartData& bar : data.Bars()) {
        int y, m, d, h, n, s, ms;
        DecodeDateTime(UnixToDateTime(bar.Time), y, m, d, h, n, s, ms);
        b.Add(bar.Open, bar.High, bar.Low, bar.Close, y * 10000 + m * 100 + d, h * 100 + n);
    }
    Feed(gp, b);
    gp.SetTechWindows(2);
    ASSERT_TRUE(gp.Gs(0).CompileFile(ZEB_SOURCE_DIR "/resources/formulas/MA.WFC"));
    ASSERT_TRUE(gp.Gs(1).CompileFile(ZEB_SOURCE_DIR "/resources/formulas/MACD.WFC"));
    gp.SetDataValue("close", false, b.Close.back(), true);
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    gp.RenderImage().save(ZEB_BINARY_DIR "/screenshots/chart_xauusd_m30.png");
    const TRecordingCanvas before = paint(gp);
    const int last = gp.Window(0).LastBar();
    EXPECT_EQ(last, static_cast<int>(b.Close.size()) - 1);

    // A quote above every high in sight.
    const TChartData newest = *data.LastBar();
    TTickRec t;
    t.SetSymbol("XAUUSD");
    t.Bid = *std::max_element(b.High.begin() + gp.LeftBar(), b.High.end()) + 10;
    t.Time = newest.Time + 60;
    data.OnBarChanged = [&](TChartDataContainer*, const TTickRec&, bool IsNew, TChartData& Bar) {
        EXPECT_FALSE(IsNew);
        gp.SetDataValue("high", false, Bar.High, false);
        gp.SetDataValue("low", false, Bar.Low, false);
        gp.SetDataValue("close", false, Bar.Close, true);
    };
    data.ApplyTick(t);
    const TRecordingCanvas after = paint(gp);
    EXPECT_FLOAT_EQ(gp.Window(0).TopValue, static_cast<float>(t.Bid * 1.005));
    const auto* hi = after.FindText(QString::fromStdString(GeneralNumber(t.Bid)));
    EXPECT_NE(hi, nullptr); // the highest high is now the quote's price
}

} // namespace
} // namespace zeb::test
