#pragma once
// The pending stop and limit entry orders.

#include "views/QMOrderGridS.h"

namespace zeb {

class TQMPendOrderGridS : public TQMColGrid {
    Q_OBJECT
public:
    explicit TQMPendOrderGridS(QWidget* Parent = nullptr);

    // Not owned; each setter refills.
    void SetBills(TCustBills* Bills);
    void SetProducts(TProducts* Products);
    TCustBills* Bills() const { return m_bills; }

    void Refill();
    // Pending orders do not follow the quotes in this grid.
    void ShowTick(const TTickRec&) { }
    TBillRowRef RowRef(int Row) const;
    // The order type text of a pending bill: "BuyES", "BuyEL", "SellES" or
    // "SellEL"; empty for another stype.
    QString OrderTypeText(int32_t Itype, const std::string& Stype) const;

    TOnBillEvent OnBillPendViewEvent;
    TOnBillSelectedEvent OnBillSelected;

    void CellDblClick(int Row, int Col) override;
    void RowSelected(int Row) override;
    void SetTitles() override;

private:
    TProducts* products() const;

    TCustBills* m_bills = nullptr;
    TProducts* m_products = nullptr;
    std::vector<TBillRowRef> m_rowRefs;
};

} // namespace zeb
