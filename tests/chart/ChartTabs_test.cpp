// The chart tabs against the real zeb-dealer: which tab a product opens in,
// the requests the dealer receives, the captions, the template and the
// quotes that reach the charts.

#include "ChartTestUtil.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/QMChartXMng.h"
#include "model/TickRec.h"
#include "support/DealerProcess.h"
#include "support/EventPump.h"

#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace zeb::test {
namespace {

// Each test gets its own dealer process, started with "--rate 0", and its own temporary folder;
// Manager() points a chart manager at both.
class ChartTabs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // app() builds the one QApplication on first use; it must exist before any widget is made,
        // and SetUp runs before every test body.
        app();
        std::string error;
        // Failing to start the dealer ends the test here, with the dealer's error text as the
        // message.
        ASSERT_TRUE(m_dealer.Start({ "--rate", "0" }, error)) << error;
        ASSERT_TRUE(m_dir.isValid());
    }
    std::string File(const char* Name) const { return (m_dir.path() + "/" + Name).toStdString(); }
    void WriteTemplate(const std::string& Text) const
    {
        // Binary mode writes the text byte for byte, so a template's "\r\n" reaches the file
        // exactly as given.
        std::ofstream(File("chartind.dat"), std::ios::binary) << Text;
    }
    void CopyIndicatorSet() const
    {
        // Without this copy the manager's folder has no indicator set, and the check for more than
        // ten indicators fails.
        ASSERT_TRUE(CopyFile(ZEB_BINARY_DIR "/bin/Chart.ind", File("Chart.ind")));
    }
    std::unique_ptr<TQMChartXMng> Manager()
    {
        // Every test starts from the same state: one start-up tab with no symbol at period 30,
        // connected to this test's dealer on the loopback address.
        auto m = std::make_unique<TQMChartXMng>(nullptr, m_dir.path().toStdString());
        m->Connection.Host = "127.0.0.1";
        m->Connection.Port = m_dealer.DataPort;
        m->resize(900, 500);
        m->CreateStartTab();
        return m;
    }
    int Requests()
    {
        // The count is whatever follows the last space of the dealer's answer to "charts"; an
        // answer ending " 3" gives 3.
        const std::string answer = m_dealer.Command("charts");
        return std::atoi(answer.substr(answer.rfind(' ') + 1).c_str());
    }
    // Waits until the active chart's history is in and the dealer has
    // answered Expected requests.
    void WaitLoaded(TQMChartXMng& M, int Expected)
    {
        // The request count is checked only after Loaded is true, so the reply for this request
        // has already been counted.
        ASSERT_TRUE(pumpUntil([&] { return M.ActiveChart()->Loaded; }));
        EXPECT_EQ(Requests(), Expected);
    }
    static void Show(TQMChartXMng& M, const char* Name, const char* Symbol, int Period = 30)
    {
        // The name goes to the manager as GBK and the symbol is passed twice; the 3 is passed as
        // given.
        M.ShowSymbol(Utf8ToGbk(Name), Symbol, Period, 3, Symbol);
    }
    static std::string Caption(TQMChartXMng& M, int I) { return M.tabText(I).toStdString(); }

    TDealerProcess m_dealer;
    QTemporaryDir m_dir;
};

// A tab is found by the product and the period it was opened with, not by the period it shows now.
TEST_F(ChartTabs, StartTabReusedSameProductActivatedKeyKept)
{
    auto m = Manager();
    ASSERT_EQ(m->count(), 1);
    EXPECT_EQ(m->Sheet(0)->Symbol, "");
    EXPECT_EQ(m->Sheet(0)->Period, 30);
    // With a single tab there are no close buttons, and the tabs sit below the charts.
    EXPECT_FALSE(m->tabsClosable());
    EXPECT_EQ(m->tabPosition(), QTabWidget::South);

    Show(*m, "Silver", "XAGUSD");
    ASSERT_EQ(m->count(), 1); // the start-up tab took it
    EXPECT_EQ(m->Sheet(0)->Symbol, "XAGUSD");
    EXPECT_EQ(Caption(*m, 0), "Silver,M30");
    // One history request so far: the start-up tab's load.
    WaitLoaded(*m, 1);
    EXPECT_GT(m->ActiveChart()->Chart->BarCount(), 100);

    // The lowercase symbol still matches the open tab, so the chart stays Loaded and no request is
    // sent.
    Show(*m, "Silver", "xagusd"); // the same product again: nothing loads
    EXPECT_EQ(m->count(), 1);
    EXPECT_TRUE(m->ActiveChart()->Loaded);

    // The key stays 30 after a switch to H1.
    m->SetPeriod(60);
    EXPECT_EQ(Caption(*m, 0), "Silver,H1");
    WaitLoaded(*m, 2);
    m->SetPeriod(60); // unchanged: no request
    EXPECT_TRUE(m->ActiveChart()->Loaded);
    // Shown at the default 30, the tab opened at 30 is found even though it now shows H1, and its
    // chart keeps period 60.
    Show(*m, "Silver", "XAGUSD");
    EXPECT_EQ(m->count(), 1);
    EXPECT_EQ(m->ActiveChart()->Period, 60);
    EXPECT_EQ(m->Sheet(0)->Period, 30);
    m->SetPeriod(240);
    EXPECT_EQ(Caption(*m, 0), "Silver,H4");
    // Only SetPeriod(60) and SetPeriod(240) sent requests, on top of the first load.
    WaitLoaded(*m, 3); // three, not four: the unchanged period sent nothing
    m->SetPeriod(120);
    EXPECT_EQ(Caption(*m, 0), "Silver,H2");

    // A second product: a new tab, and close buttons on both.
    Show(*m, "Gold", "XAUUSD");
    // The new tab becomes current, and a second tab turns on the close buttons.
    ASSERT_EQ(m->count(), 2);
    EXPECT_EQ(m->currentIndex(), 1);
    EXPECT_TRUE(m->tabsClosable());
    EXPECT_EQ(Caption(*m, 1), "Gold,M30");
    // The same product at another period is another tab.
    Show(*m, "Gold", "XAUUSD", 60);
    EXPECT_EQ(m->count(), 3);
}

// Six products are asked for, but only the first five get tabs; the sixth request changes nothing.
TEST_F(ChartTabs, FiveTabsAtMostAndTheLastOneStays)
{
    auto m = Manager();
    const char* symbols[] = { "XAUUSD", "XAGUSD", "EURUSD", "USDJPY", "EURJPY", "USDX" };
    for (const char* s : symbols)
        Show(*m, s, s);
    ASSERT_EQ(m->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->Sheet(i)->Symbol, symbols[i]);
    // With five open even a product already shown does nothing.
    m->setCurrentIndex(4);
    // XAUUSD is open in tab 0, yet with five tabs even this request leaves tab 4 current.
    Show(*m, "XAUUSD", "XAUUSD");
    EXPECT_EQ(m->currentIndex(), 4);

    std::vector<std::string> activated;
    // Each time a chart becomes active its name and period are recorded, so the last entry names
    // the tab left active.
    m->OnChartActiveEvent = [&](TQMChartXMng*, const std::string& Name, int Period) {
        activated.push_back(Name + "/" + std::to_string(Period));
    };
    // Each pass closes the leftmost tab; the close buttons stay only while more than one tab
    // remains.
    for (int left = 4; left >= 1; --left) {
        emit m->tabBar()->tabCloseRequested(0);
        EXPECT_EQ(m->count(), left);
        EXPECT_EQ(m->tabsClosable(), left > 1);
    }
    emit m->tabBar()->tabCloseRequested(0); // never the last one
    EXPECT_EQ(m->count(), 1);
    // After the four closes only EURJPY, the last tab of the five, is left.
    EXPECT_EQ(m->Sheet(0)->Symbol, "EURJPY");
    ASSERT_FALSE(activated.empty());
    EXPECT_EQ(activated.back(), "EURJPY/30");
}

TEST_F(ChartTabs, TemplateGivesTheIndicatorsAppliedWhenHistoryArrives)
{
    CopyIndicatorSet();
    struct TRow {
        const char* Template; // nullptr: no file
        std::vector<std::string> Names;
        int Windows;
    };
    // No file and an empty file both give just MA; the file's names, one per line, give MA plus
    // MACD and two windows.
    const TRow rows[] = {
        { nullptr, { "MA" }, 1 },
        { "", { "MA" }, 1 },
        { "MA\r\nMACD\r\n", { "MA", "MACD" }, 2 },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Template ? r.Template : "(none)");
        // All rows share one folder, so the previous row's template is deleted before this row
        // writes its own.
        std::remove(File("chartind.dat").c_str());
        if (r.Template)
            WriteTemplate(r.Template);
        auto m = Manager();
        ASSERT_GT(m->Indicators.Count(), 10);
        Show(*m, "Gold", "XAUUSD");
        TGP& chart = *m->ActiveChart()->Chart;
        // The names are in place as soon as the product is shown; the windows are counted only
        // after the history has arrived.
        EXPECT_EQ(chart.IndicatorNames(), r.Names);
        ASSERT_TRUE(pumpUntil([&] { return m->ActiveChart()->Loaded; }));
        EXPECT_EQ(chart.TechWindows(), r.Windows);
        EXPECT_FALSE(chart.Gs(0).Program().empty()); // MA in the main window
    }
}

TEST_F(ChartTabs, QuotesMoveTheLastCandleOfTheirChartOnly)
{
    auto m = Manager();
    Show(*m, "Gold", "XAUUSD");
    ASSERT_TRUE(pumpUntil([&] { return m->ActiveChart()->Loaded; }));
    TfrmStockChart& f = *m->ActiveChart();
    TGP& chart = *f.Chart;
    const int bars = chart.BarCount();
    // The last bar is copied before any quote, so the quotes are compared with its original
    // values.
    const TChartData last = *f.Container->LastBar();
    auto lastClose = [&] {
        const Tbian* s = chart.Gs(0).FindSeries("close");
        // Falls back to 0 when the main window has no "close" series.
        return s ? s->at(s->count - 1) : 0.0;
    };
    auto quote = [](const char* Symbol, double Bid, uint32_t Time) {
        TTickRec t;
        // Only the symbol's characters are copied, and the ask is always the bid plus 0.5.
        std::memcpy(t.Symbol, Symbol, std::strlen(Symbol));
        t.Bid = Bid;
        t.Ask = Bid + 0.5;
        t.Time = Time;
        return t;
    };
    // A bid 7 above the last high must raise both the close and the high of the last bar.
    const double up = last.High + 7;
    m->DispatchTick(quote("XAGUSD", 99, last.Time + 1)); // another product
    EXPECT_NE(lastClose(), 99);
    // One second after the last bar's time stays in that bar: the bar count is unchanged.
    m->DispatchTick(quote("XAUUSD", up, last.Time + 1));
    EXPECT_EQ(chart.BarCount(), bars);
    EXPECT_EQ(lastClose(), up);
    const Tbian* high = chart.Gs(0).FindSeries("high");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->at(high->count - 1), up);
    // A quote of the next period starts a bar.
    m->DispatchTick(quote("XAUUSD", up - 1, last.Time + 30 * 60));
    EXPECT_EQ(chart.BarCount(), bars + 1);
    EXPECT_EQ(lastClose(), up - 1);
}

TEST_F(ChartTabs, EveryPeriodLoadsHistory)
{
    auto m = Manager();
    Show(*m, "Gold", "XAUUSD");
    ASSERT_TRUE(pumpUntil([&] { return m->ActiveChart()->Loaded; }));
    // Starts at 1 for the first load; the loop ends at 30, which differs from the period before
    // it, so every step sends a request.
    int requests = 1;
    for (int minutes : { 1, 5, 15, 60, 240, 1440, 10080, 43200, 30 }) {
        SCOPED_TRACE(minutes);
        m->SetPeriod(minutes);
        ++requests;
        ASSERT_TRUE(pumpUntil([&] { return m->ActiveChart()->Loaded; }));
        EXPECT_EQ(Requests(), requests);
        TGP& chart = *m->ActiveChart()->Chart;
        // W1 (10080) and MN (43200) bars are far fewer, so only more than 10 is required of them.
        EXPECT_GT(chart.BarCount(), minutes >= 10080 ? 10 : 100);
        EXPECT_EQ(MinutesOfWeekStyle(chart.ZhouQi()), minutes);
        EXPECT_EQ(m->tabText(0).toStdString(), "Gold," + PeriodLabel(minutes));
    }
}

// 120 gets the label H2 but the wsMin30 chart period; 0 maps to wsFenBi with no label; 7 gets no
// label and falls back to wsMin30.
TEST(ChartPeriods, LabelsAndChartPeriods)
{
    struct TRow {
        int Minutes;
        const char* Label;
        TWeekStyle Style;
    };
    const TRow rows[] = {
        { 1, "M1", TWeekStyle::wsMin1 },
        { 10, "M10", TWeekStyle::wsMin10 },
        { 120, "H2", TWeekStyle::wsMin30 },
        { 240, "H4", TWeekStyle::wsH4 },
        { 43200, "MN", TWeekStyle::wsMonth },
        { 0, "", TWeekStyle::wsFenBi },
        { 7, "", TWeekStyle::wsMin30 },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Minutes);
        EXPECT_EQ(PeriodLabel(r.Minutes), r.Label);
        EXPECT_EQ(ChartPeriodOf(r.Minutes), r.Style);
    }
}

} // namespace
} // namespace zeb::test
