// The quote tiles: set-up, layout, quotes and clicks.
#include "ViewsTestUtil.h"

#include "model/SYSResources.h"
#include "views/QMRatePanel.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;

class RatePanelTest : public WithApp, public ::testing::Test {
protected:
    void SetUp() override { app(); }
    TProducts products;
};

TEST_F(RatePanelTest, TileTakesItsFirstQuoteFromTheProduct)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 400);
    panel.SetProducts(&products);
    ASSERT_EQ(panel.TileCount(), 6);
    EXPECT_EQ(panel.SelectedSymbol(), "EURUSD");
    const TQMTickControl* t = panel.FindTile("xauusd");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Symbol(), "XAUUSD");
    EXPECT_EQ(t->Digit(), 2);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->Tick().Bid, 1850.25);
    EXPECT_EQ(t->Tick().Ask, 1850.75);
    EXPECT_EQ(t->Tick().High, 1850.25);
    EXPECT_EQ(t->Tick().Low, 1850.25);
    EXPECT_EQ(t->Tick().Time, 0u);
    EXPECT_EQ(t->Tick().Direction, 0);
    EXPECT_FALSE(panel.FindTile("GBPUSD")->Active());
    EXPECT_EQ(panel.FindTile("NOPE"), nullptr);
}

TEST_F(RatePanelTest, DuplicateSymbolsGetOneTile)
{
    addProduct(products, { "EURUSD", "欧元", 4, 1, 1, 1 });
    addProduct(products, { "EURUSD", "欧元2", 4, 1, 1, 1 });
    TQMRatePanel panel;
    panel.SetProducts(&products);
    EXPECT_EQ(panel.TileCount(), 1);
}

TEST_F(RatePanelTest, QuoteCopiesTheWholeRecord)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 400);
    panel.SetProducts(&products);
    const TTickRec q = tick("EURUSD", 1.23456, 1.2349, -1, 3600 * 13 + 62);
    panel.ShowTick(q);
    const TTickRec& t = panel.FindTile("EURUSD")->Tick();
    EXPECT_EQ(t.Bid, q.Bid);
    EXPECT_EQ(t.High, q.High);
    EXPECT_EQ(t.Low, q.Low);
    EXPECT_EQ(t.Time, q.Time);
    EXPECT_EQ(t.Direction, -1);

    // a quote without a tile changes nothing
    panel.ShowTick(tick("AUDUSD", 0.7, 0.71, 1));
    for (int i = 0; i < panel.TileCount(); ++i)
        EXPECT_NE(panel.Tile(i)->Tick().Bid, 0.7);
    panel.ShowTick(tick("XAUUSD", 1851.37, 1851.87, 1, 3600 * 9 + 5));
    screenshot(panel, "rate_panel_quotes");
}

TEST_F(RatePanelTest, LabelsFromThePanelScope)
{
    addProduct(products, { "EURUSD", "欧元", 4, 1, 1, 1 });
    TSYSResources res;
    res.AddBuiltins(); // "Bid" of the empty scope is "卖价": not the tiles' text
    res.SetRes("TQMRatePanel", "Ask", true, "Buy");
    TQMRatePanel panel;
    panel.SetSYSResources(&res);
    panel.SetProducts(&products);
    EXPECT_EQ(panel.LabelText("Bid", "卖"), "卖");
    EXPECT_EQ(panel.LabelText("Ask", "买"), "Buy");
    EXPECT_EQ(panel.LabelText("High", "最高"), "最高");
}

// Five products in the list order A B C D E: A B D open, C E closed.
TEST_F(RatePanelTest, TileLayout)
{
    addProduct(products, { "AAA", "甲", 4, 1, 1.1, 1.2 });
    addProduct(products, { "BBB", "乙", 4, 1, 1.1, 1.2 });
    addProduct(products, { "CCC", "丙", 4, 0, 1.1, 1.2 });
    addProduct(products, { "DDD", "丁", 4, 1, 1.1, 1.2 });
    addProduct(products, { "EEE", "戊", 4, 0, 1.1, 1.2 });
    struct Row {
        const char* Name;
        bool GroupByState;
        int Width;
        QPoint Pos[5]; // of A B C D E
    };
    const Row rows[] = {
        // open tiles stacked on the left, closed ones on the right
        { "grouped_400", true, 400, { { 3, 3 }, { 3, 116 }, { 202, 3 }, { 3, 229 }, { 202, 116 } } },
        { "list_order_400", false, 400, { { 3, 3 }, { 202, 3 }, { 3, 116 }, { 202, 116 }, { 3, 229 } } },
        // one column: open tiles first
        { "one_column_grouped", true, 250, { { 3, 3 }, { 3, 116 }, { 3, 342 }, { 3, 229 }, { 3, 455 } } },
        { "one_column", false, 250, { { 3, 3 }, { 3, 116 }, { 3, 342 }, { 3, 229 }, { 3, 455 } } },
        { "three_columns", true, 600, { { 3, 3 }, { 202, 3 }, { 401, 3 }, { 3, 116 }, { 202, 116 } } },
        // no room for one tile: each on its own row, starting at the second
        { "too_narrow", false, 150, { { 3, 116 }, { 3, 229 }, { 3, 342 }, { 3, 455 }, { 3, 568 } } },
    };
    const char* symbols[5] = { "AAA", "BBB", "CCC", "DDD", "EEE" };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TQMRatePanel panel;
        panel.GroupByState = r.GroupByState;
        panel.resize(r.Width, 800);
        panel.show();
        panel.SetProducts(&products);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(symbols[i]);
            EXPECT_EQ(panel.FindTile(symbols[i])->pos(), r.Pos[i]);
        }
        screenshot(panel, (std::string("rate_panel_") + r.Name).c_str());
    }
}

TEST_F(RatePanelTest, ResizeLaysOutAgain)
{
    addProduct(products, { "AAA", "甲", 4, 1, 1.1, 1.2 });
    addProduct(products, { "BBB", "乙", 4, 1, 1.1, 1.2 });
    TQMRatePanel panel;
    panel.GroupByState = false;
    panel.resize(400, 600);
    panel.show();
    panel.SetProducts(&products);
    EXPECT_EQ(panel.FindTile("BBB")->pos(), QPoint(202, 3));
    panel.resize(250, 600);
    EXPECT_EQ(panel.FindTile("BBB")->pos(), QPoint(3, 116));
}

TEST_F(RatePanelTest, TileClicks)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 800);
    panel.SetProducts(&products);
    std::string event;
    panel.OnSymbolTrade = [&](QObject* Sender, const std::string& S, TTradeType T) {
        EXPECT_EQ(Sender, &panel);
        event = "trade " + S + " " + std::to_string(T);
    };
    panel.OnSymbolNewChart = [&](QObject*, const std::string& S) { event = "chart " + S; };
    panel.OnSymbolSelected = [&](QObject*, const std::string& S) { event = "select " + S; };
    struct Row {
        const char* Symbol;
        QPoint At;
        const char* Event;
        const char* Selected; // the panel's selected symbol afterwards
        bool Hand;
    };
    const Row rows[] = {
        { "XAUUSD", { 40, 50 }, "trade XAUUSD 0", "EURUSD", true },
        { "XAUUSD", { 150, 50 }, "trade XAUUSD 1", "EURUSD", true },
        { "XAUUSD", { 188, 10 }, "chart XAUUSD", "XAUUSD", true },
        { "USDJPY", { 40, 10 }, "select USDJPY", "USDJPY", false },
        { "USDJPY", { 100, 90 }, "", "USDJPY", false }, // low/high line
        { "GBPUSD", { 40, 50 }, "", "USDJPY", false }, // closed product: no trade
        { "GBPUSD", { 188, 10 }, "chart GBPUSD", "GBPUSD", true },
        { "USDX", { 188, 10 }, "", "GBPUSD", true },
        { "USDCNY", { 150, 50 }, "trade USDCNY 1", "GBPUSD", true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Symbol) + " " + std::to_string(r.At.x()) + "," + std::to_string(r.At.y()));
        TQMTickControl* t = panel.FindTile(r.Symbol);
        event.clear();
        QMouseEvent move(QEvent::MouseMove, r.At, t->mapToGlobal(r.At), Qt::NoButton, {}, {});
        QApplication::sendEvent(t, &move);
        EXPECT_EQ(t->cursor().shape() == Qt::PointingHandCursor, r.Hand);
        QTest::mouseRelease(t, Qt::LeftButton, {}, r.At);
        EXPECT_EQ(event, r.Event);
        EXPECT_EQ(panel.SelectedSymbol(), r.Selected);
    }
}

TEST_F(RatePanelTest, RebuildFromAClickHandler)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 800);
    panel.SetProducts(&products);
    int calls = 0;
    panel.OnSymbolSelected = [&](QObject*, const std::string&) {
        ++calls;
        panel.SetProducts(&products);
    };
    QTest::mouseRelease(panel.FindTile("XAUUSD"), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(panel.TileCount(), 6);
    EXPECT_EQ(panel.SelectedSymbol(), "EURUSD"); // the rebuild selects the first tile
}

TEST_F(RatePanelTest, TilePainting)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 400);
    panel.SetProducts(&products);
    TQMTickControl* t = panel.FindTile("EURUSD");
    t->ShowTick(tick("EURUSD", 1.2345, 1.2348, 1, 3600 * 10));
    const QImage up = t->grab().toImage();
    t->ShowTick(tick("EURUSD", 1.2345, 1.2348, -1, 3600 * 10));
    const QImage down = t->grab().toImage();
    ASSERT_EQ(up.size(), QSize(198, 112));
    // black outside, the magenta border, then the background of the direction
    EXPECT_EQ(QColor(up.pixel(0, 50)), QColor(Qt::black));
    EXPECT_EQ(QColor(up.pixel(1, 50)), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(QColor(up.pixel(196, 50)), QColor(0xFF, 0x00, 0xFF));
    const QColor upBack(up.pixel(4, 100)), downBack(down.pixel(4, 100));
    EXPECT_GT(upBack.red(), upBack.green());
    EXPECT_GT(downBack.green(), downBack.red());
    // the direction marks are white at their centre
    EXPECT_EQ(QColor(up.pixel(99 - 10, 39)), QColor(Qt::white));
    QImage tile = t->grab().toImage();
    tile.save(ZEB_BINARY_DIR "/screenshots/tick_control_down.png");
    up.save(ZEB_BINARY_DIR "/screenshots/tick_control_up.png");
}

} // namespace
} // namespace zeb
