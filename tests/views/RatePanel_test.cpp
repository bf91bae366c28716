// The quote tiles: set-up, layout, quotes and clicks.
#include "PaintRecorder.h"
#include "ViewsTestUtil.h"

#include "model/SYSResources.h"
#include "views/QMRatePanel.h"
#include "views/ViewImages.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;

class RatePanelTest : public WithApp, public ::testing::Test {
protected:
    // products starts empty in each test, so each test fills it itself.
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
    // FindTile ignores case and returns the tile under its stored symbol.
    const TQMTickControl* t = panel.FindTile("xauusd");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Symbol(), "XAUUSD");
    EXPECT_EQ(t->Digit(), 2);
    EXPECT_TRUE(t->Active());
    // Before any quote the tile takes the product's prices: High and Low both equal the Bid, Time
    // is 0 and Direction is 0.
    EXPECT_EQ(t->Tick().Bid, 1850.25);
    EXPECT_EQ(t->Tick().Ask, 1850.75);
    EXPECT_EQ(t->Tick().High, 1850.25);
    EXPECT_EQ(t->Tick().Low, 1850.25);
    EXPECT_EQ(t->Tick().Time, 0u);
    EXPECT_EQ(t->Tick().Direction, 0);
    // GBPUSD is the closed product of the list, so its tile is inactive.
    EXPECT_FALSE(panel.FindTile("GBPUSD")->Active());
    EXPECT_EQ(panel.FindTile("NOPE"), nullptr);
}

TEST_F(RatePanelTest, DuplicateSymbolsGetOneTile)
{
    // Both products have the same symbol; only one tile is made for them.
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
    // 3600 × 13 + 62 seconds is 13:01:02.
    const TTickRec q = tick("EURUSD", 1.23456, 1.2349, -1, 3600 * 13 + 62);
    panel.ShowTick(q);
    const TTickRec& t = panel.FindTile("EURUSD")->Tick();
    // High, Low and Time come from the quote, not from the product's first prices.
    EXPECT_EQ(t.Bid, q.Bid);
    EXPECT_EQ(t.High, q.High);
    EXPECT_EQ(t.Low, q.Low);
    EXPECT_EQ(t.Time, q.Time);
    EXPECT_EQ(t.Direction, -1);

    // a quote without a tile changes nothing
    panel.ShowTick(tick("AUDUSD", 0.7, 0.71, 1));
    // Checks that none of the tiles took the AUDUSD bid of 0.7.
    for (int i = 0; i < panel.TileCount(); ++i)
        EXPECT_NE(panel.Tile(i)->Tick().Bid, 0.7);
    panel.ShowTick(tick("XAUUSD", 1851.37, 1851.87, 1, 3600 * 9 + 5));
    screenshot(panel, "rate_panel_quotes");
}

TEST_F(RatePanelTest, LabelsFromThePanelScope)
{
    addProduct(products, { "EURUSD", "欧元", 4, 1, 1, 1 });
    TSYSResources res;
    // Builtins add an unscoped "Bid", yet the panel reads only its own scope, so the default
    // passed to LabelText is kept.
    res.AddBuiltins(); // "Bid" of the empty scope is "卖价": not the tiles' text
    res.SetRes("TQMRatePanel", "Ask", true, "Buy");
    TQMRatePanel panel;
    panel.SetSYSResources(&res);
    panel.SetProducts(&products);
    EXPECT_EQ(panel.LabelText("Bid", "卖"), "卖");
    // Only the key set in the panel's scope is replaced; High keeps its default.
    EXPECT_EQ(panel.LabelText("Ask", "买"), "Buy");
    EXPECT_EQ(panel.LabelText("High", "最高"), "最高");
}

// Five products in the list order A B C D E: A B D open, C E closed.
TEST_F(RatePanelTest, TileLayout)
{
    // The fourth field is 0 for the closed products C and E.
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
    // Tiles are 198 × 112 with a 1-pixel gap from a 3-pixel edge, so columns start at 3 + 199 n
    // (3, 202, 401) and rows at 3 + 113 n (3, 116, 229, 342, 455, 568); two columns need 400
    // pixels and three 599.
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
            // Every tile is placed once SetProducts returns, with the panel already shown at its
            // width.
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
    // At 400 pixels two columns fit, so BBB is beside AAA.
    EXPECT_EQ(panel.FindTile("BBB")->pos(), QPoint(202, 3));
    panel.resize(250, 600);
    // At 250 pixels only one column fits, so resizing moves BBB under AAA.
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
    // Left half of the body trades at the bid, right half at the ask, top right asks for a chart,
    // top left selects; trades leave the selection unchanged; closed GBPUSD and chartless USDX
    // raise nothing, and a hand cursor is shown over a zone only where it is expected.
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
        // The cursor is checked after a move, before the release.
        QMouseEvent move(QEvent::MouseMove, r.At, t->mapToGlobal(r.At), Qt::NoButton, {}, {});
        QApplication::sendEvent(t, &move);
        EXPECT_EQ(t->cursor().shape() == Qt::PointingHandCursor, r.Hand);
        // A release alone, with no press, is enough to raise the tile's event.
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
    // Rebuilds the tiles while the click on one of them is still being delivered.
    panel.OnSymbolSelected = [&](QObject*, const std::string&) {
        ++calls;
        panel.SetProducts(&products);
    };
    QTest::mouseRelease(panel.FindTile("XAUUSD"), Qt::LeftButton, {}, QPoint(40, 10));
    // The handler runs once; the rebuilt panel has all six tiles again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(panel.TileCount(), 6);
    EXPECT_EQ(panel.SelectedSymbol(), "EURUSD"); // the rebuild selects the first tile
}

// A tile's drawing, recorded: background, border, the picture of the
// direction, the texts in their fonts and the two direction marks.
TEST_F(RatePanelTest, TilePainting)
{
    fillProducts(products);
    TQMRatePanel panel;
    panel.resize(420, 400);
    panel.SetProducts(&products);
    struct Row {
        const char* Symbol;
        int Direction;
        const char* Image;
        bool Up;
        const char* Lead;
        const char* Big;
        const char* Small; // empty: none
        QColor Title;
    };
    const QColor white(Qt::white), inactive(0x80, 0x80, 0x00);
    // Direction 0 shows the same picture as -1; the closed GBPUSD gets the olive title colour.
    const Row rows[] = {
        { "EURUSD", 1, "tick_up", true, "1.2", "34", "5", white },
        { "EURUSD", -1, "tick_down", false, "1.2", "34", "5", white },
        { "EURUSD", 0, "tick_down", false, "1.2", "34", "5", white },
        { "GBPUSD", 1, "tick_up", true, "1.2", "34", "5", inactive },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Symbol) + " " + std::to_string(r.Direction));
        TQMTickControl* t = panel.FindTile(r.Symbol);
        // 3600 × 10 seconds gives the "10:00:00" title.
        t->ShowTick(tick(r.Symbol, 1.2345, 1.2348, r.Direction, 3600 * 10));
        const auto ops = TPaintRecorder::Record(*t);
        const int w = t->width(), h = t->height(), m = w / 2;
        ASSERT_EQ(QSize(w, h), QSize(198, 112));
        ASSERT_FALSE(ops.empty());
        // black over the whole tile first, the magenta outline, the picture
        EXPECT_EQ(ops[0].Kind, TPaintKind::Rect);
        EXPECT_EQ(ops[0].Bounds, QRectF(0, 0, w, h));
        EXPECT_EQ(ops[0].Brush, QColor(Qt::black));
        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(ops[1].Kind, TPaintKind::Rect);
        EXPECT_EQ(ops[1].Pen, QColor(0xFF, 0x00, 0xFF));
        EXPECT_FALSE(ops[1].Brush.isValid());
        // The outline is inset one pixel from each edge, with no fill.
        EXPECT_EQ(ops[1].Bounds, QRectF(1, 1, w - 3, h - 3));
        EXPECT_EQ(ops[2].Kind, TPaintKind::Image);
        // The picture is compared by cacheKey with the same named image the test loads through
        // ViewImage.
        EXPECT_EQ(ops[2].ImageKey, ViewImage(r.Image).cacheKey());
        EXPECT_EQ(ops[2].Bounds, QRectF(2, 2, w - 4, h - 4));

        auto text = [&](const QString& S) {
            const auto found = TextsOf(ops, S);
            EXPECT_FALSE(found.empty()) << S.toStdString();
            // Texts that are not found give an empty op, so later checks fail rather than crash.
            return found.empty() ? TPaintOp {} : *found.front();
        };
        EXPECT_EQ(text("10:00:00").Pen, r.Title);
        // These labels mix fonts only if the recorder joins their pieces; they are found whole.
        EXPECT_EQ(text(QString::fromUtf8("卖")).Font.pointSize(), 10);
        EXPECT_TRUE(text(QString::fromUtf8("买")).Font.bold());
        // the Bid split into its lead, two big digits and a small last one;
        // the Ask "1.2348" the same way
        const TPaintOp lead = text(r.Lead);
        EXPECT_EQ(lead.Font.pointSize(), 10);
        EXPECT_LT(lead.Points[0].x(), m);
        const TPaintOp big = text(r.Big);
        EXPECT_EQ(big.Font.pointSize(), 22);
        EXPECT_TRUE(big.Font.bold());
        EXPECT_EQ(text(r.Small).Font.pointSize(), 7);
        // text("34") finds the Bid's digits, drawn before the Ask's.
        EXPECT_GT(text("34").Points[0].x(), lead.Points[0].x());
        // "8" is the Ask's small last digit and appears in no other text.
        EXPECT_EQ(TextsOf(ops, "8").size(), 1u);
        // the low and high line
        const QString low = QString::fromUtf8("最低:  ") + "1.2245";
        EXPECT_EQ(text(low).Pen, white);
        EXPECT_EQ(text(low).Font.pointSize(), 8);

        // one white mark at the upper right of each half, 10 x 6
        std::vector<const TPaintOp*> marks;
        for (const TPaintOp& op : ops)
            if (op.Kind == TPaintKind::Polygon)
                marks.push_back(&op);
        // Exactly two polygons: one mark in each half of the tile.
        ASSERT_EQ(marks.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const TPaintOp& mark = *marks[i];
            EXPECT_EQ(mark.Brush, white);
            // Each mark's right edge is 5 pixels inside its half: with w 198 and m 99, x spans 84
            // to 94 and 182 to 192.
            EXPECT_EQ(mark.Bounds, QRectF((i == 0 ? m : w - 1) - 15, 35, 10, 6));
            int top = 0;
            // A mark pointing up has only its apex on the top line y 35; one pointing down has two
            // corners there.
            for (const QPointF& p : mark.Points)
                top += p.y() == 35;
            EXPECT_EQ(top, r.Up ? 1 : 2);
        }
    }
    // Saves the EURUSD tile, as the last row drew it, under the screenshots folder of
    // ZEB_BINARY_DIR.
    panel.FindTile("EURUSD")->grab().save(ZEB_BINARY_DIR "/screenshots/tick_control.png");
}

} // namespace
} // namespace zeb
