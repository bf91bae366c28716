/*
 * Lists pending entry orders from a bill list, one row per bill, using TQMOrderGridS's column
 * numbers. Only the id, name, type, lots, open price, stop, limit and time cells are filled.
 * Refill rebuilds the rows and a TBillRowRef per row, holding the grid lock and then the bill
 * list's mutex. Double clicks and selection read those refs to call the callbacks. Products come
 * from the set list or else the bill list's own list.
 */
#include "views/QMPendOrderGridS.h"

#include "views/GridFormat.h"

#include "Public/Utils.h"
#include "model/CustBills.h"

namespace zeb {

namespace {
using C = TQMOrderGridS;
}

TQMPendOrderGridS::TQMPendOrderGridS(QWidget* Parent)
    : TQMColGrid("TQMPendOrderGridS", Parent)
{
    // PreferredWidth is what SetupOrderColumns returns plus 2.
    PreferredWidth = SetupOrderColumns(*this, { 80, 60, 50, 50, 55, 55, 55, 55, 50, 50, 55, 55, 120 }) + 2;
    resize(PreferredWidth, height());
    SetTitles();
}

void TQMPendOrderGridS::SetTitles()
{
    SetGridTitles(*this,
        { "订单", "商品", "类型", "数量", "建仓价", "平仓价", "止损", "止盈", "保证金", "利润", "加工费",
            "利息", "时间" });
}

void TQMPendOrderGridS::SetBills(TCustBills* Bills)
{
    m_bills = Bills;
    Refill();
}

void TQMPendOrderGridS::SetProducts(TProducts* Products)
{
    m_products = Products;
    Refill();
}

TProducts* TQMPendOrderGridS::products() const
{
    if (m_products)
        return m_products;
    return m_bills ? m_bills->Products() : nullptr;
}

QString TQMPendOrderGridS::OrderTypeText(int32_t Itype, const std::string& Stype) const
{
    // Only the stop-entry and limit-entry stypes get a text. Any other stype returns an empty
    // string, which leaves the type cell blank.
    const bool stop = Stype == kStypeStopEntry;
    if (!stop && Stype != kStypeLimitEntry)
        return {};
    if (Itype == kSell)
        return stop ? GridText("SellES", "卖出止损") : GridText("SellEL", "卖出止盈");
    return stop ? GridText("BuyES", "买入止损") : GridText("BuyEL", "买入止盈");
}

void TQMPendOrderGridS::Refill()
{
    std::lock_guard lock(m_lock);
    ClearData();
    m_rowRefs.clear();
    if (!m_bills)
        return;
    std::lock_guard billLock(m_bills->Mutex());
    const int rows = m_bills->Count();
    SetDataRowCount(rows);
    TProducts* prods = products();
    for (int i = 0; i < rows; ++i) {
        const TCustBillItem& b = *m_bills->Items(i);
        const TProductItem* p = prods ? prods->ProductOf(b.Symbol) : nullptr;
        // Pushed for every bill, so refs stay index-aligned with rows; Filled is false when the
        // product is unknown.
        m_rowRefs.push_back({ b.BillId, b.stype, p != nullptr });
        if (!p)
            continue;
        auto price = [&](double V, bool Blank) {
            return QString::fromStdString(FormatPrice(p->Digit, Blank, "", V));
        };
        SetCells(C::colBillId, i, CellText(b.BillId));
        SetCells(C::colName, i, CellText(p->sName));
        SetCells(C::colType, i, OrderTypeText(b.itype, b.stype));
        // Lots show the remainder, Amount minus CloseAmount.
        SetCells(C::colLots, i, LotsText(prods->AmountToLots(b.Symbol, b.Amount - b.CloseAmount)));
        SetCells(C::colOpenPrice, i, price(b.OpenPrice, false));
        SetCells(C::colStop, i, price(b.Stop, true));
        SetCells(C::colLimit, i, price(b.Limit, true));
        SetCells(C::colTime, i, GridDateText(b.dtOpen));
    }
}

TBillRowRef TQMPendOrderGridS::RowRef(int Row) const
{
    std::lock_guard lock(m_lock);
    return Row >= 0 && Row < static_cast<int>(m_rowRefs.size()) ? m_rowRefs[Row] : TBillRowRef {};
}

// The column is ignored: a double click anywhere on a filled row opens the pending-order view.
void TQMPendOrderGridS::CellDblClick(int Row, int)
{
    const TBillRowRef ref = RowRef(Row);
    if (ref.Filled && OnBillPendViewEvent)
        OnBillPendViewEvent(this, ref.BillId);
}

void TQMPendOrderGridS::RowSelected(int Row)
{
    const TBillRowRef ref = RowRef(Row);
    // Fires for unfilled rows too, whenever a bill id was recorded.
    if (!ref.BillId.empty() && OnBillSelected)
        OnBillSelected(this, ref.BillId, ref.stype);
}

} // namespace zeb
