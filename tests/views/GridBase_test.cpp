// The grid base: data coordinates, texts, style and cell colours.
#include "ViewsTestUtil.h"

#include "model/SYSResources.h"
#include "views/QMColGrid.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace zeb {
namespace {

using namespace zeb::test;

// A grid whose rows move as their direction says.
class DirectionGrid : public TQMColGrid {
public:
    // The name passed to the base is the scope for its texts, as the "TTestGrid_GridTitle(3)" key
    // below shows.
    DirectionGrid()
        : TQMColGrid("TDirectionGrid")
    {
    }
    // Rows 0 to 3 report 1, -1, 100 and 0; every later row reports 0.
    int16_t RowDirection(int Row) const override { return Row < 4 ? kDirections[Row] : 0; }
    static constexpr int16_t kDirections[4] = { 1, -1, 100, 0 };
};

TEST(GridBaseTest, DataRowsAndColumns)
{
    app();
    TQMColGrid grid("TTestGrid");
    EXPECT_TRUE(grid.ReadOnly);
    // A new grid starts read-only with 12 data columns.
    EXPECT_EQ(grid.DataColCount(), 12);
    struct Row {
        int Rows, Cols;
        int ModelRows, ModelCols;
    };
    // The model never shrinks below one row and one column: 0x0 gives 1x1 and 0x2 gives 1x2, while
    // other sizes match the data counts.
    const Row rows[] = { { 0, 0, 1, 1 }, { 1, 3, 1, 3 }, { 5, 2, 5, 2 }, { 0, 2, 1, 2 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.Rows) + "x" + std::to_string(r.Cols));
        grid.SetDataRowCount(r.Rows);
        grid.SetDataColCount(r.Cols);
        EXPECT_EQ(grid.model()->rowCount(), r.ModelRows);
        EXPECT_EQ(grid.model()->columnCount(), r.ModelCols);
    }
    grid.SetDataRowCount(3);
    // Cells and SetCells take the column first: (1, 2) is the model's row 2, column 1.
    grid.SetCells(1, 2, "x");
    EXPECT_EQ(grid.Cells(1, 2), "x");
    EXPECT_EQ(grid.model()->index(2, 1).data().toString(), "x");
    // A write outside the data is dropped, and a read there gives an empty text.
    grid.SetCells(9, 9, "ignored");
    EXPECT_EQ(grid.Cells(9, 9), "");
    grid.SetCells(0, 0, "first");
    // After ClearData there are no data rows, but the model still keeps its one empty row.
    grid.ClearData();
    EXPECT_EQ(grid.DataRowCount(), 0);
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.Cells(0, 0), "");
}

TEST(GridBaseTest, TextLookups)
{
    app();
    TQMColGrid grid("TTestGrid");
    EXPECT_EQ(grid.TitleKey(3), "TTestGrid_GridTitle(3)");
    // Without resources, every lookup returns the given default.
    EXPECT_EQ(grid.GridText("Sell", "sell default"), "sell default");
    TSYSResources res;
    res.AddBuiltins();
    grid.SetSYSResources(&res);
    struct Row {
        bool Title;
        const char* Key;
        const char* Default;
        const char* Text;
    };
    // A text found in the resources wins over its default ("SellEL" gives "卖出限价"), an unknown key
    // falls back to the default, and title lookups search only the grid's own scope.
    const Row rows[] = {
        { false, "Sell", "x", "卖出" }, { false, "SellEL", "卖出止盈", "卖出限价" },
        { false, "NoSuchKey", "默认", "默认" },
        { true, "Sell", "title default", "title default" }, // the grid's scope has no "Sell"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Key);
        const QString t = r.Title ? grid.GridTitleText(r.Key, r.Default) : grid.GridText(r.Key, r.Default);
        EXPECT_EQ(t, QString::fromUtf8(r.Text));
    }
}

TEST(GridBaseTest, CellColours)
{
    app();
    DirectionGrid grid;
    grid.SetDataColCount(2);
    grid.SetDataRowCount(4);
    grid.SetPriceColumn(1);
    // Before ApplyStyle, rises flicker blue and falls red; ApplyStyle swaps these to red and green
    // and also sets the 11-point font, 21-pixel rows and an 18-pixel header.
    EXPECT_EQ(grid.FlickerUpColor, QColor(0, 0, 0xFF));
    EXPECT_EQ(grid.FlickerDownColor, QColor(0xFF, 0, 0));
    grid.ApplyStyle();
    EXPECT_EQ(grid.FlickerUpColor, QColor(0xFF, 0, 0));
    EXPECT_EQ(grid.FlickerDownColor, QColor(0, 0x80, 0));
    EXPECT_EQ(grid.Column(0).Font.pointSize(), 11);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 21);
    EXPECT_EQ(grid.horizontalHeader()->height(), 18);

    struct Row {
        bool Flicker;
        int Row, Col;
        QColor Background, Text;
    };
    const QColor band2(0xEE, 0xF2, 0xF5);
    // Traced through RowDirection: with flicker off there is no text colour; direction 1 takes the
    // up colour (red), -1 the down colour (green), 100 the inactive caption colour, and 0 none.
    // Column 0 is not the price column, so it gets no colour. Even rows are white and odd rows
    // band2.
    const Row rows[] = {
        { false, 0, 1, Qt::white, QColor() }, { true, 0, 1, Qt::white, QColor(0xFF, 0, 0) },
        { true, 1, 1, band2, QColor(0, 0x80, 0) }, { true, 2, 1, Qt::white, kInactiveCaptionColor },
        { true, 3, 1, band2, QColor() }, { true, 0, 0, Qt::white, QColor() }, // not a price column
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.Row) + "," + std::to_string(r.Col) + (r.Flicker ? " flicker" : ""));
        // Flicker is set for each case, so no case depends on the one before it.
        grid.SetFlickerActive(r.Flicker);
        QColor bg, fg;
        grid.GetCellColor(r.Row, r.Col, bg, fg);
        EXPECT_EQ(bg, r.Background);
        EXPECT_EQ(fg, r.Text);
    }
}

TEST(GridBaseTest, FontSizeAndStylesReachEveryColumn)
{
    app();
    TQMColGrid grid("TTestGrid");
    // Both setters must reach all 12 columns; underline is not in the style set and must stay off.
    grid.SetFontSize(14);
    grid.SetFontStyles(fsBold | fsItalic);
    for (int c = 0; c < grid.DataColCount(); ++c) {
        EXPECT_EQ(grid.Column(c).Font.pointSize(), 14);
        EXPECT_TRUE(grid.Column(c).Font.bold());
        EXPECT_TRUE(grid.Column(c).Font.italic());
        EXPECT_FALSE(grid.Column(c).Font.underline());
    }
}

} // namespace
} // namespace zeb
