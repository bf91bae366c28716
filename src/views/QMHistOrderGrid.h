#pragma once
// The closed trades of a history query.

#include "views/QMColGrid.h"

namespace zeb {

class TCustHistorys;
class TProducts;

class TQMHistOrderGrid : public TQMColGrid {
    Q_OBJECT
public:
    enum {
        colBillId,
        colName,
        colType,
        colLots,
        colOpenTime,
        colOpenPrice,
        colStop,
        colLimit,
        colCloseTime,
        colClosePrice,
        colProfit,
        colComm,
        colPrms,
        colCount
    };

    explicit TQMHistOrderGrid(QWidget* Parent = nullptr);

    // Not owned; each setter refills.
    void SetHistory(TCustHistorys* History);
    void SetProducts(TProducts* Products);
    TCustHistorys* History() const { return m_history; }

    void Refill();
    // 1: the row shows the profit arrow, -1 the loss arrow, 0 none.
    int RowArrow(int Row) const;

    void SetTitles() override;
    QVariant CellDecoration(int Row, int Col) const override;

private:
    TCustHistorys* m_history = nullptr;
    TProducts* m_products = nullptr;
    std::vector<int> m_arrows;
};

} // namespace zeb
