/*
 * Lists open positions, one row per bill of a bill list, using the product list set directly or,
 * failing that, the bill list's own. Refill rebuilds every row and stores a TBillRowRef for each
 * one. ShowTick later rewrites only the close price, margin and profit of rows whose symbol
 * matches the tick and whose bill id still matches the stored ref. Double clicks and selection
 * read the refs and pass the bill id captured at the fill to the event callbacks. Work on the rows
 * takes the grid lock first and then the bill list's mutex.
 */
#include "views/QMOrderGridS.h"

#include "views/GridFormat.h"

#include "Public/Utils.h"
#include "model/CustBills.h"

namespace zeb {

TQMOrderGridS::TQMOrderGridS(QWidget* Parent)
    : TQMColGrid("TQMOrderGridS", Parent)
{
    PreferredWidth = SetupOrderColumns(*this, { 80, 60, 40, 50, 55, 55, 55, 55, 50, 50, 55, 55, 130 });
    resize(PreferredWidth, height());
    SetTitles();
}

void TQMOrderGridS::SetTitles()
{
    SetGridTitles(*this,
        { "订单", "商品", "类型", "数量", "建仓价", "平仓价", "止损", "止盈", "保证金", "利润", "加工费",
            "利息", "时间" });
}

void TQMOrderGridS::ApplyStyle()
{
    TQMColGrid::ApplyStyle();
    // Runs after the base style, so this orange replaces whatever selection color the base set.
    SetSelectionColor(QColor(0xFF, 0x80, 0x00));
}

void TQMOrderGridS::SetBills(TCustBills* Bills)
{
    m_bills = Bills;
    Refill();
}

void TQMOrderGridS::SetProducts(TProducts* Products)
{
    m_products = Products;
    Refill();
}

void TQMOrderGridS::SetAccount(TCustomerItem* Account)
{
    m_account = Account;
    Refill();
}

// An explicitly set product list wins. Otherwise the bill list's own list is used, and the result
// is null when neither exists.
TProducts* TQMOrderGridS::products() const
{
    if (m_products)
        return m_products;
    return m_bills ? m_bills->Products() : nullptr;
}

// Called only by Refill with both locks held, and only after a product was found through
// products(), so the products() call below is non-null. Lots show the open remainder: Amount 5
// with CloseAmount 2 shows the lots for 3.
void TQMOrderGridS::fillRow(int Row, const TCustBillItem& Bill, const TProductItem& Product)
{
    const int digit = Product.Digit;
    auto price
        = [&](double V, bool Blank) { return QString::fromStdString(FormatPrice(digit, Blank, "", V)); };
    auto amount = [](double V) { return QString::fromStdString(FormatAmount(2, false, "", V)); };
    SetCells(colBillId, Row, CellText(Bill.BillId));
    SetCells(colName, Row, CellText(Product.sName));
    SetCells(colType, Row, Bill.itype == kSell ? m_sellText : m_buyText);
    SetCells(colLots, Row, LotsText(products()->AmountToLots(Bill.Symbol, Bill.Amount - Bill.CloseAmount)));
    SetCells(colOpenPrice, Row, price(Bill.OpenPrice, false));
    SetCells(colClosePrice, Row, price(Bill.ClosePrice, true));
    SetCells(colStop, Row, price(Bill.Stop, true));
    SetCells(colLimit, Row, price(Bill.Limit, true));
    SetCells(colMargin, Row, amount(Bill.usedMrg));
    SetCells(colProfit, Row, amount(Bill.MTMpl));
    SetCells(colComm, Row, amount(Bill.Comm));
    SetCells(colPrms, Row, amount(Bill.Prms));
    SetCells(colTime, Row, GridDateText(Bill.dtOpen));
}

void TQMOrderGridS::Refill()
{
    int rows = 0;
    {
        std::lock_guard lock(m_lock);
        // The sell and buy texts are looked up on the first fill only; later fills reuse them.
        if (m_sellText.isEmpty()) {
            m_sellText = GridText("Sell", "卖出");
            m_buyText = GridText("Buy", "买入");
        }
        ClearData();
        m_rowRefs.clear();
        // With no bill list the grid is left cleared and nothing is selected.
        if (!m_bills)
            return;
        std::lock_guard billLock(m_bills->Mutex());
        rows = m_bills->Count();
        SetDataRowCount(rows);
        TProducts* prods = products();
        for (int i = 0; i < rows; ++i) {
            const TCustBillItem& b = *m_bills->Items(i);
            TProductItem* p = prods ? prods->ProductOf(b.Symbol) : nullptr;
            // A ref is pushed even when the product is unknown, so m_rowRefs index i always
            // matches data row i; Filled false marks the empty row.
            m_rowRefs.push_back({ b.BillId, b.stype, p != nullptr });
            if (p)
                fillRow(i, b, *p);
        }
    }
    // Runs outside the locked block, and only when rows exist, since an empty grid has no row 0.
    if (rows > 0)
        selectDataRow(0);
}

// Grid lock before the bill list's, the order every fill uses.
void TQMOrderGridS::ShowTick(const TTickRec& Tick)
{
    std::lock_guard lock(m_lock);
    if (!m_bills)
        return;
    std::lock_guard billLock(m_bills->Mutex());
    TProducts* prods = products();
    if (!prods)
        return;
    const std::string_view symbol = Tick.SymbolView();
    // The smaller count protects against a bill list that grew since the last fill: bills beyond
    // m_rowRefs are left until the next Refill.
    const int rows = std::min(m_bills->Count(), static_cast<int>(m_rowRefs.size()));
    for (int i = 0; i < rows; ++i) {
        const TCustBillItem& b = *m_bills->Items(i);
        // The bill id check skips rows whose bill has moved since the fill, so a tick never writes
        // one bill's numbers into another bill's row.
        if (!SameText(b.Symbol, symbol) || m_rowRefs[i].BillId != b.BillId)
            continue;
        const TProductItem* p = prods->ProductOf(b.Symbol);
        if (!p)
            continue;
        // Nothing is computed here. The bill's own ClosePrice, usedMrg and MTMpl, as the bill list
        // already holds them, are formatted again.
        SetCells(colClosePrice, i, QString::fromStdString(FormatPrice(p->Digit, true, "", b.ClosePrice)));
        SetCells(colMargin, i, QString::fromStdString(FormatAmount(2, false, "", b.usedMrg)));
        SetCells(colProfit, i, QString::fromStdString(FormatAmount(2, false, "", b.MTMpl)));
    }
}

TBillRowRef TQMOrderGridS::RowRef(int Row) const
{
    std::lock_guard lock(m_lock);
    // An out-of-range row gives a default ref with an empty BillId and Filled false.
    return Row >= 0 && Row < static_cast<int>(m_rowRefs.size()) ? m_rowRefs[Row] : TBillRowRef {};
}

void TQMOrderGridS::CellDblClick(int Row, int Col)
{
    const TBillRowRef ref = RowRef(Row);
    // Empty rows (unknown product) ignore double clicks.
    if (!ref.Filled)
        return;
    // A double click in the stop or limit column asks to edit that level, tpStop or tpLimit. Any
    // other column asks to close the trade.
    if (Col == colStop || Col == colLimit) {
        if (OnBillStopLimit)
            OnBillStopLimit(this, ref.BillId, Col == colStop ? tpStop : tpLimit);
    } else if (OnBillCloseTradeEvent) {
        OnBillCloseTradeEvent(this, ref.BillId);
    }
}

void TQMOrderGridS::RowSelected(int Row)
{
    const TBillRowRef ref = RowRef(Row);
    // Unlike a double click, selection fires for unfilled rows too, as long as a bill id was
    // recorded.
    if (!ref.BillId.empty() && OnBillSelected)
        OnBillSelected(this, ref.BillId, ref.stype);
}

} // namespace zeb
