#pragma once
// The quote list: one row per product with Bid and Ask that flash on every
// quote, an arrow of the last direction and a chart icon.

#include "views/QMColGrid.h"
#include "views/ViewEvents.h"

#include "model/TickRec.h"

#include <QTimer>

namespace zeb {

class TProducts;

class TQMRateGrid : public TQMColGrid {
    Q_OBJECT
public:
    static constexpr int kFlashStart = 1200; // ms after a quote
    static constexpr int kFlashStep = 500; // the timer's interval
    static constexpr int kFlashFloor = 200;
    static constexpr int kFlashVisible = 500; // flashes while above this

    // One row per product.
    struct TRateRow {
        std::string Symbol;
        std::string Name; // GBK
        int16_t Direction = 0; // 1 up, -1 down, 0 never changed
        uint8_t State = 0;
        uint8_t Digit = 0;
        int32_t FlashCount = 0;
        std::string LongestPrice; // the longest Bid or Ask text shown so far
        double Bid = 0; // the prices the cells show
        double Ask = 0;
    };

    explicit TQMRateGrid(QWidget* Parent = nullptr);

    // Remembers the list (not owned) and rebuilds the rows.
    void SetProducts(TProducts* Products);
    TProducts* Products() const { return m_products; }
    void ShowTick(const TTickRec& Tick);
    // Row of Symbol (compared without regard to case) or -1.
    int FindRow(const std::string& Symbol) const;
    const std::string& SelectedSymbol() const { return m_selectedSymbol; }
    // A copy of row Row's record; a default record for a row that is not there.
    TRateRow Row(int Row) const;
    int RowCount() const;

    // Column 4 of the row shows the chart icon.
    bool ShowsChartIcon(int Row) const;

    // The 500 ms flash step.
    void FlashTimer();
    QTimer& Timer() { return m_timer; }

    TOnSymbolTradeEvent OnSymbolTrade;
    TOnSymbolEvent OnSymbolSelected;
    TOnSymbolEvent OnSymbolNewChart;

    int16_t RowDirection(int Row) const override;
    void CellDblClick(int Row, int Col) override;
    void RowSelected(int Row) override;
    void ApplyStyle() override;
    void SetTitles() override;
    void GetCellColor(int Row, int Col, QColor& Background, QColor& Text) const override;
    // A flashing price shows through the selection.
    bool KeepCellColors(int Row, int Col) const override;
    void DrawCell(QPainter& Painter, const QRect& Rect, int Row, int Col) const override;
    // Widens the name and price columns to their longest texts in the
    // columns' fonts (never below the widths they start with).
    void FitColumns();

protected:
    // Enter on a row asks for a trade as a double click on its name does.
    void keyPressEvent(QKeyEvent* E) override;

private:
    void rebuild();
    // Remembers a price text of row Row; true when it is the row's longest.
    bool notePrice(TRateRow& Row, const std::string& Text);

    TProducts* m_products = nullptr;
    std::vector<TRateRow> m_rows;
    std::string m_selectedSymbol;
    QTimer m_timer;
};

} // namespace zeb
