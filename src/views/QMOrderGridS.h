#pragma once
// The open positions: one row per bill of the position list, with closing
// price, margin and profit following the quotes.

#include "views/QMColGrid.h"
#include "views/ViewEvents.h"

#include "model/TickRec.h"

namespace zeb {

class TCustBills;
class TCustBillItem;
class TCustomerItem;
class TProducts;
class TProductItem;

// What a row of an order grid refers to, kept from its fill so that events
// name the bill the user sees even when the list has changed since.
struct TBillRowRef {
    std::string BillId; // GBK, as in the bill
    std::string stype;
    bool Filled = false; // false: the bill's product was unknown, the row is empty
};

class TQMOrderGridS : public TQMColGrid {
    Q_OBJECT
public:
    enum {
        colBillId,
        colName,
        colType,
        colLots,
        colOpenPrice,
        colClosePrice,
        colStop,
        colLimit,
        colMargin,
        colProfit,
        colComm,
        colPrms,
        colTime,
        colCount
    };

    explicit TQMOrderGridS(QWidget* Parent = nullptr);

    // The lists are not owned. Each setter refills.
    void SetBills(TCustBills* Bills);
    void SetProducts(TProducts* Products);
    void SetAccount(TCustomerItem* Account);
    TCustBills* Bills() const { return m_bills; }
    TCustomerItem* Account() const { return m_account; }

    void Refill();
    void ShowTick(const TTickRec& Tick);
    TBillRowRef RowRef(int Row) const;

    TOnBillEvent OnBillCloseTradeEvent;
    TOnBillStopLimit OnBillStopLimit;
    TOnBillSelectedEvent OnBillSelected;

    void CellDblClick(int Row, int Col) override;
    void RowSelected(int Row) override;
    void ApplyStyle() override;
    void SetTitles() override;

private:
    TProducts* products() const;
    void fillRow(int Row, const TCustBillItem& Bill, const TProductItem& Product);

    TCustBills* m_bills = nullptr;
    TProducts* m_products = nullptr;
    TCustomerItem* m_account = nullptr;
    std::vector<TBillRowRef> m_rowRefs;
    // Looked up at the first fill and kept.
    QString m_sellText, m_buyText;
};

} // namespace zeb
