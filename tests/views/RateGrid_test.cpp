// The quote list: rows, quotes, the flash sequence and the requests it raises.
#include "PaintRecorder.h"
#include "ViewsTestUtil.h"

#include "model/SYSResources.h"
#include "views/QMRateGrid.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;

// Column numbers of the grid's model, left to right; colArrow is 0 and colChart 4.
enum { colArrow, colName, colBid, colAsk, colChart };

class RateGridTest : public WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        fillProducts(products);
        // A default size so that rows and columns have geometry before a test resizes again.
        grid.resize(260, 260);
    }
    QColor bg(int Row, int Col) const
    {
        // An unset role gives an invalid QColor, so QColor() in the tables below means no colour
        // is set on the cell.
        return grid.model()->index(Row, Col).data(Qt::BackgroundRole).value<QColor>();
    }
    QColor fg(int Row, int Col) const
    {
        return grid.model()->index(Row, Col).data(Qt::ForegroundRole).value<QColor>();
    }

    TProducts products;
    TQMRateGrid grid;
};

TEST_F(RateGridTest, OneRowPerProductInListOrder)
{
    std::string selected;
    // Set before SetProducts so the selection of the first row during filling is seen.
    grid.OnSymbolSelected = [&](QObject*, const std::string& S) { selected = S; };
    grid.SetProducts(&products);

    struct Row {
        const char* Symbol;
        const char* Name;
        bool ChartIcon;
    };
    const Row rows[] = {
        { "EURUSD", "欧元美元", true },
        { "XAUUSD", "伦敦金", true },
        { "GBPUSD", "英镑美元", true },
        { "USDJPY", "美元日元", true },
        { "USDCNY", "美元人民币", false },
        { "USDX", "美元指数", false },
    };
    // One row per product, with rows in list order.
    ASSERT_EQ(grid.DataRowCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].Symbol);
        EXPECT_EQ(grid.Row(i).Symbol, rows[i].Symbol);
        EXPECT_EQ(grid.Cells(colName, i), QString::fromUtf8(rows[i].Name));
        // USDCNY and USDX show no chart icon; DoubleClickRequests relies on this.
        EXPECT_EQ(grid.ShowsChartIcon(i), rows[i].ChartIcon);
        EXPECT_EQ(grid.Row(i).Direction, 0);
        EXPECT_EQ(grid.Row(i).FlashCount, 0);
    }
    // The flash timer is running as soon as products are set.
    EXPECT_TRUE(grid.FlickerActive());
    EXPECT_TRUE(grid.Timer().isActive());
    EXPECT_EQ(selected, "EURUSD");
    EXPECT_EQ(grid.SelectedSymbol(), "EURUSD");
    // FindRow ignores case and gives -1 for a symbol it does not have.
    EXPECT_EQ(grid.FindRow("usdjpy"), 3);
    EXPECT_EQ(grid.FindRow("NOPE"), -1);
    grid.ApplyStyle();
    // PreferredWidth makes every column visible in the screenshot.
    grid.resize(grid.PreferredWidth, 240);
    screenshot(grid, "rate_grid_rows");
}

TEST_F(RateGridTest, QuoteFormatsPricesWithTheProductDigits)
{
    grid.SetProducts(&products);
    struct Row {
        const char* Symbol;
        double Bid, Ask;
        const char* BidText;
        const char* AskText;
    };
    // EURUSD prices get four decimals, rounded (1.23456 gives "1.2346"), XAUUSD two (1851.5 gives
    // "1851.50"); an Ask of 0 leaves its cell empty.
    const Row rows[] = {
        { "EURUSD", 1.23456, 1.2349, "1.2346", "1.2349" }, { "XAUUSD", 1851.5, 1852, "1851.50", "1852.00" },
        { "eurusd", 1.2, 0, "1.2000", "" }, // symbol without regard to case, blank Ask
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Symbol);
        grid.ShowTick(tick(r.Symbol, r.Bid, r.Ask, 1));
        const int row = grid.FindRow(r.Symbol);
        EXPECT_EQ(grid.Cells(colBid, row), r.BidText);
        EXPECT_EQ(grid.Cells(colAsk, row), r.AskText);
    }
}

TEST_F(RateGridTest, QuoteForUnknownSymbolChangesNothing)
{
    grid.SetProducts(&products);
    grid.ShowTick(tick("EURUSD", 1.2, 1.3, 1));
    // Spying starts after the first quote, so only the unknown symbol's changes would count.
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    grid.ShowTick(tick("AUDUSD", 0.7, 0.71, -1));
    EXPECT_EQ(changed.count(), 0);
    // The earlier EURUSD quote is left as it was.
    EXPECT_EQ(grid.Row(0).Direction, 1);
    EXPECT_EQ(grid.Cells(colBid, 0), "1.2000");
}

TEST_F(RateGridTest, QuoteRepaintsOnlyItsRow)
{
    grid.SetProducts(&products);
    QSignalSpy changed(grid.model(), &QAbstractItemModel::dataChanged);
    grid.ShowTick(tick("USDJPY", 110.2, 110.25, 1));
    ASSERT_GT(changed.count(), 0);
    // Each dataChanged, top-left and bottom-right alike, stays within row 3, USDJPY's row.
    for (const auto& args : changed) {
        EXPECT_EQ(args[0].toModelIndex().row(), 3);
        EXPECT_EQ(args[1].toModelIndex().row(), 3);
    }
    changed.clear();
    grid.FlashTimer();
    // the timer repaints the two price cells of the rows that changed
    ASSERT_EQ(changed.count(), 2);
    // The bid cell is reported before the ask cell.
    EXPECT_EQ(changed[0][0].toModelIndex(), grid.model()->index(3, colBid));
    EXPECT_EQ(changed[1][0].toModelIndex(), grid.model()->index(3, colAsk));
}

// One step of the flash sequence and the look of the EURUSD price cells after it.
TEST_F(RateGridTest, FlashSequence)
{
    grid.SetProducts(&products);
    grid.ApplyStyle();
    grid.resize(grid.PreferredWidth, 240);
    const QColor red(0xFF, 0, 0), green(0, 0x80, 0), white(Qt::white);
    const QColor bidBack(0xC8, 0xE6, 0xFB), askBack(0xFF, 0xE8, 0xE8);
    struct Step {
        const char* What; // "up", "down", "timer"
        int Count;
        QColor BidBg, AskBg, Text;
        int Direction;
    };
    // A quote sets FlashCount to 1200; each timer tick takes 500 off it until it reaches 200,
    // where it stays (1200, 700, 200, 200); the coloured background lasts only while the count is
    // above 200, and the direction colour then stays on the text.
    const Step steps[] = {
        { "start", 0, bidBack, askBack, QColor(), 0 },
        { "timer", 0, bidBack, askBack, QColor(), 0 }, // never changed: stays 0
        { "up", 1200, red, red, white, 1 },
        { "timer", 700, red, red, white, 1 },
        { "timer", 200, bidBack, askBack, red, 1 }, // flash over, red text stays
        { "timer", 200, bidBack, askBack, red, 1 },
        { "down", 1200, green, green, white, -1 },
        { "timer", 700, green, green, white, -1 },
        { "timer", 200, bidBack, askBack, green, -1 },
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(n++) + " " + s.What);
        if (std::string(s.What) == "up")
            grid.ShowTick(tick("EURUSD", 1.2350, 1.2353, 1));
        else if (std::string(s.What) == "down")
            grid.ShowTick(tick("EURUSD", 1.2340, 1.2343, -1));
        else if (std::string(s.What) == "timer")
            grid.FlashTimer();
        EXPECT_EQ(grid.Row(0).FlashCount, s.Count);
        EXPECT_EQ(grid.Row(0).Direction, s.Direction);
        EXPECT_EQ(bg(0, colBid), s.BidBg);
        EXPECT_EQ(bg(0, colAsk), s.AskBg);
        EXPECT_EQ(fg(0, colBid), s.Text);
        EXPECT_EQ(fg(0, colAsk), s.Text);
        // n is incremented in SCOPED_TRACE before this test, so 3 is right after the "up" step,
        // with the flash still on.
        if (n == 3) {
            screenshot(grid, "rate_grid_flash_up");
            // row 0 is the selected row: the flash shows through the
            // selection, its price in the text colour over it
            const auto ops = TPaintRecorder::Record(*grid.viewport());
            for (int col : { colBid, colAsk }) {
                SCOPED_TRACE(col);
                const QRect cell = grid.visualRect(grid.model()->index(0, col));
                // The last rectangle drawn over the cell's centre is the flash fill, painted above
                // the selection.
                const TPaintOp* fill = LastAt(ops, TPaintKind::Rect, cell.center());
                ASSERT_NE(fill, nullptr);
                EXPECT_EQ(fill->Brush, red);
                const auto texts = TextsOf(ops, grid.Cells(col, 0));
                // The price is drawn once, in white, starting inside its cell.
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0]->Pen, white);
                EXPECT_TRUE(cell.contains(texts[0]->Points[0].toPoint()));
            }
        }
    }
    screenshot(grid, "rate_grid_after_down");

    // the arrow of column 0 points the way of the last quote, in its colour
    struct Arrow {
        int Direction;
        QColor Colour;
        bool Up;
    };
    const QRect cell = grid.visualRect(grid.model()->index(0, colArrow));
    for (const Arrow& a : { Arrow { -1, green, false }, Arrow { 1, red, true } }) {
        SCOPED_TRACE(a.Direction);
        // The same prices each time; only the direction changes the arrow.
        grid.ShowTick(tick("EURUSD", 1.2350, 1.2353, a.Direction));
        const auto ops = TPaintRecorder::Record(*grid.viewport());
        // The arrow is the topmost polygon at the centre of column 0 in row 0.
        const TPaintOp* arrow = LastAt(ops, TPaintKind::Polygon, cell.center());
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->Brush, a.Colour);
        EXPECT_TRUE(cell.contains(arrow->Bounds.toRect()));
        // the apex is the corner alone on its side of the centre line
        int above = 0;
        // For an up arrow only the apex lies above the middle of its box; for a down arrow both
        // base corners do.
        for (const QPointF& p : arrow->Points)
            above += p.y() < arrow->Bounds.center().y();
        EXPECT_EQ(above, a.Up ? 1 : 2);
    }
}

// Every price and name is shown whole in the font the cell is drawn with,
// whatever fonts the machine has.
TEST_F(RateGridTest, ColumnsFitTheirTexts)
{
    grid.SetProducts(&products);
    auto fits = [&](const char* What) {
        SCOPED_TRACE(What);
        // The style's focus frame margin plus one pixel is taken on both sides of the text.
        const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
        for (int row = 0; row < grid.DataRowCount(); ++row)
            for (int col : { colName, colBid, colAsk }) {
                const QModelIndex i = grid.model()->index(row, col);
                const QFont font = i.data(Qt::FontRole).value<QFont>();
                // The width is measured in the cell's FontRole font, the font the cell is drawn
                // with, not in the grid's font.
                const int text = QFontMetrics(font).horizontalAdvance(i.data().toString());
                EXPECT_LE(text + 2 * margin, grid.visualRect(i).width())
                    << "row " << row << " col " << col << " " << i.data().toString().toStdString();
            }
        // Each column is also at least as wide as its title.
        for (int col = 0; col < grid.DataColCount(); ++col)
            EXPECT_GE(grid.columnWidth(col), grid.TitleTextWidth(col)) << "title of " << col;
        // Two pixels over the sum of the column widths.
        EXPECT_EQ(grid.PreferredWidth, grid.ColumnsWidth() + 2);
    };
    // Checked with the grid's own font and again after ApplyStyle changes it.
    fits("the grid's own font");
    grid.ApplyStyle();
    fits("the style's font");
    const int bidWidth = grid.columnWidth(colBid);
    // a price that gains a digit widens its column at once
    grid.ShowTick(tick("XAUUSD", 12345.67, 12346.17, 1));
    EXPECT_GT(grid.columnWidth(colBid), bidWidth);
    fits("a longer price");
    // and a shorter one leaves it
    const int wide = grid.columnWidth(colBid);
    // Column widths only grow: the short price leaves the widened column as it is.
    grid.ShowTick(tick("XAUUSD", 1.5, 1.6, -1));
    EXPECT_EQ(grid.columnWidth(colBid), wide);
    // the fixed columns keep their widths
    EXPECT_EQ(grid.columnWidth(colArrow), 16);
    EXPECT_EQ(grid.columnWidth(colChart), std::max(25, grid.TitleTextWidth(colChart)));
}

TEST_F(RateGridTest, InactiveProductColours)
{
    grid.SetProducts(&products);
    grid.ApplyStyle();
    const int gbp = grid.FindRow("GBPUSD");
    const int eur = grid.FindRow("EURUSD");
    // RowDirection 100 marks the inactive GBPUSD row; an active row with no quote gives 0.
    EXPECT_EQ(grid.RowDirection(gbp), 100);
    EXPECT_EQ(grid.RowDirection(eur), 0);
    struct Row {
        int Row, Col;
        QColor Text;
    };
    // Every listed column of the inactive row gets kInactiveCaptionColor; the active row has no
    // text colour set.
    const Row rows[] = {
        { gbp, colBid, kInactiveCaptionColor },
        { gbp, colAsk, kInactiveCaptionColor },
        { gbp, colName, kInactiveCaptionColor },
        { gbp, colChart, kInactiveCaptionColor },
        { eur, colName, QColor() },
        { eur, colBid, QColor() },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.Row) + "," + std::to_string(r.Col));
        EXPECT_EQ(fg(r.Row, r.Col), r.Text);
    }
    // a quote of an inactive product keeps the inactive text once the flash is over
    grid.ShowTick(tick("GBPUSD", 1.5, 1.51, 1));
    // Two ticks take the flash from 1200 to 200, so it is over.
    grid.FlashTimer();
    grid.FlashTimer();
    EXPECT_EQ(fg(gbp, colBid), kInactiveCaptionColor);
}

TEST_F(RateGridTest, DoubleClickRequests)
{
    grid.SetProducts(&products);
    std::string event;
    // TTradeType is printed as a number: 0 for a bid cell, 1 for an ask cell, 2 elsewhere.
    grid.OnSymbolTrade = [&](QObject* Sender, const std::string& S, TTradeType T) {
        EXPECT_EQ(Sender, &grid);
        event = "trade " + S + " " + std::to_string(T);
    };
    grid.OnSymbolNewChart = [&](QObject*, const std::string& S) { event = "chart " + S; };
    struct Row {
        const char* Symbol;
        int Col;
        const char* Event;
    };
    // Chart cells ask for a chart except on rows without a chart icon; inactive GBPUSD asks for no
    // trade but still for a chart.
    const Row rows[] = {
        { "EURUSD", colBid, "trade EURUSD 0" },
        { "EURUSD", colAsk, "trade EURUSD 1" },
        { "EURUSD", colName, "trade EURUSD 2" },
        { "EURUSD", colArrow, "trade EURUSD 2" },
        { "EURUSD", colChart, "chart EURUSD" },
        { "USDCNY", colChart, "" },
        { "USDX", colChart, "" },
        { "USDX", colAsk, "trade USDX 1" },
        { "GBPUSD", colBid, "" }, // inactive: no trade
        { "GBPUSD", colName, "" },
        { "GBPUSD", colChart, "chart GBPUSD" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Symbol) + " " + std::to_string(r.Col));
        event.clear();
        grid.CellDblClick(grid.FindRow(r.Symbol), r.Col);
        EXPECT_EQ(event, r.Event);
    }
    event.clear();
    // Row 6 is past the last of the six rows.
    grid.CellDblClick(6, colBid); // no such row
    EXPECT_EQ(event, "");

    // without a chart handler the chart column asks for a trade
    grid.OnSymbolNewChart = nullptr;
    // Without a chart handler, the chart column falls back to the trade of type 2.
    grid.CellDblClick(0, colChart);
    EXPECT_EQ(event, "trade EURUSD 2");
}

TEST_F(RateGridTest, DoubleClickWithTheMouse)
{
    grid.SetProducts(&products);
    grid.resize(300, 300);
    // Shown so the viewport has its geometry and receives the mouse events.
    grid.show();
    std::string event;
    grid.OnSymbolTrade
        = [&](QObject*, const std::string& S, TTradeType T) { event = S + " " + std::to_string(T); };
    // Row 1 is XAUUSD; its ask cell gives trade type 1.
    const QRect cell = grid.visualRect(grid.model()->index(1, colAsk));
    doubleClick(grid.viewport(), cell.center());
    EXPECT_EQ(event, "XAUUSD 1");
}

// Enter on a row asks for the same trade as a double click on its name.
TEST_F(RateGridTest, EnterOnARowRequestsATrade)
{
    grid.SetProducts(&products);
    grid.show();
    std::vector<std::string> events;
    grid.OnSymbolTrade = [&](QObject*, const std::string& S, TTradeType T) {
        events.push_back(S + " " + std::to_string(T));
    };
    struct Row {
        const char* Symbol;
        Qt::Key Key;
        const char* Event; // empty: none
    };
    // Return and keypad Enter both trade; Space does not; closed GBPUSD gives no trade.
    const Row rows[] = {
        { "XAUUSD", Qt::Key_Return, "XAUUSD 2" },
        { "USDJPY", Qt::Key_Enter, "USDJPY 2" },
        { "GBPUSD", Qt::Key_Return, "" }, // closed: no trade
        { "XAUUSD", Qt::Key_Space, "" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Symbol);
        events.clear();
        grid.selectRow(grid.FindRow(r.Symbol));
        QTest::keyClick(&grid, r.Key);
        std::vector<std::string> expected;
        if (*r.Event)
            expected.push_back(r.Event);
        EXPECT_EQ(events, expected);
        // Each event raised by a key is checked against a double click on the name column of the
        // same row.
        if (*r.Event) {
            events.clear();
            grid.CellDblClick(grid.FindRow(r.Symbol), colName);
            EXPECT_EQ(events, expected);
        }
    }
}

TEST_F(RateGridTest, SelectingARowReportsItsSymbol)
{
    std::string selected;
    grid.OnSymbolSelected = [&](QObject*, const std::string& S) { selected = S; };
    grid.SetProducts(&products);
    // Selecting a row by code reports the symbol as a mouse selection would.
    grid.selectRow(3);
    EXPECT_EQ(selected, "USDJPY");
    EXPECT_EQ(grid.SelectedSymbol(), "USDJPY");
}

TEST_F(RateGridTest, TitlesFromTheGridScope)
{
    // With no resources set, the grid's built-in title is used.
    EXPECT_EQ(grid.ColumnTitle(colBid), "卖价");
    TSYSResources res;
    // The number in the key is the column: GridTitle(2) is colBid.
    res.SetRes("TQMRateGrid", "TQMRateGrid_GridTitle(2)", true, "Bid");
    grid.SetSYSResources(&res);
    EXPECT_EQ(grid.ColumnTitle(colBid), "Bid");
    EXPECT_EQ(grid.ColumnTitle(colAsk), "买价");
    // the missing keys were added with their defaults
    EXPECT_EQ(res.GetResUtf8("TQMRateGrid", "TQMRateGrid_GridTitle(4)", "x"), "图表");
}

} // namespace
} // namespace zeb
