/*
 * Shows closed trades from a history list, one row per history item, with each item's product
 * looked up in a separate product list. Both setters store a pointer that is not owned and call
 * Refill. Refill rebuilds every cell while holding the grid lock and then the history list's
 * mutex, and records a profit sign for each row in m_arrows. CellDecoration reads that vector
 * through RowArrow to put an up or down arrow in the bill id column. Rows whose symbol has no
 * product, or every row when no product list is set, stay empty and have no arrow.
 */
#include "views/QMHistOrderGrid.h"

#include "views/GridFormat.h"
#include "views/ViewImages.h"

#include "Public/Utils.h"
#include "model/Products.h"

namespace zeb {

TQMHistOrderGrid::TQMHistOrderGrid(QWidget* Parent)
    : TQMColGrid("TQMHistOrderGrid", Parent)
{
    // The thirteen widths follow the column enum order, from bill id to interest; PreferredWidth
    // is what SetupOrderColumns returns plus 5.
    PreferredWidth = SetupOrderColumns(*this, { 80, 60, 40, 50, 100, 55, 55, 55, 100, 50, 83, 50, 50 }) + 5;
    resize(PreferredWidth, height());
    SetTitles();
}

void TQMHistOrderGrid::SetTitles()
{
    SetGridTitles(*this,
        { "订单", "商品", "类型", "数量", "开仓时间", "建仓价", "止损", "止盈", "平仓时间", "平仓价", "利润",
            "加工费", "利息" });
}

void TQMHistOrderGrid::SetHistory(TCustHistorys* History)
{
    m_history = History;
    Refill();
}

void TQMHistOrderGrid::SetProducts(TProducts* Products)
{
    m_products = Products;
    Refill();
}

void TQMHistOrderGrid::Refill()
{
    // The grid lock is taken before the history list's mutex. RowArrow takes the same grid lock,
    // so it never sees m_arrows halfway through a rebuild.
    std::lock_guard lock(m_lock);
    ClearData();
    m_arrows.clear();
    if (m_history) {
        std::lock_guard listLock(m_history->Mutex());
        const int rows = m_history->Count();
        SetDataRowCount(rows);
        // Zero-filled to the row count, so rows skipped below report no arrow and RowArrow's
        // bounds match the data rows.
        m_arrows.assign(rows, 0);
        const QString sell = GridText("Sell", "卖出");
        const QString buy = GridText("Buy", "买入");
        for (int i = 0; i < rows; ++i) {
            const TCustHistoryItem& h = *m_history->Items(i);
            const TProductItem* p = m_products ? m_products->ProductOf(h.SYMBOL) : nullptr;
            // With no product list every row is skipped, which leaves Count empty rows.
            if (!p)
                continue;
            const int digit = p->Digit;
            auto amount = [](int Decimals, bool Blank, double V) {
                return QString::fromStdString(FormatAmount(Decimals, Blank, "", V));
            };
            // A zero profit counts as a gain: MTMPL 0 gives 1, the up arrow.
            m_arrows[i] = h.MTMPL >= 0 ? 1 : -1;
            SetCells(colBillId, i, CellText(h.OPENBILLID));
            SetCells(colName, i, CellText(p->sName));
            SetCells(colType, i, h.ITYPE == kSell ? sell : buy);
            SetCells(colLots, i, LotsText(m_products->AmountToLots(h.SYMBOL, h.AMOUNT), true));
            SetCells(colOpenTime, i, GridDateText(h.OPENDT));
            // Prices use the product's Digit decimals; the money columns below always use 2.
            SetCells(colOpenPrice, i, amount(digit, false, h.OPENPRICE));
            SetCells(colStop, i, amount(digit, true, h.Stop));
            SetCells(colLimit, i, amount(digit, true, h.Limit));
            SetCells(colCloseTime, i, GridDateText(h.CLOSEDT));
            SetCells(colClosePrice, i, amount(digit, true, h.CLOSEPRICE));
            SetCells(colProfit, i, amount(2, false, h.MTMPL));
            SetCells(colComm, i, amount(2, true, h.Comm));
            SetCells(colPrms, i, amount(2, true, h.Prms));
        }
    }
    viewport()->update();
}

int TQMHistOrderGrid::RowArrow(int Row) const
{
    std::lock_guard lock(m_lock);
    // A row outside the vector, including any row asked for before the first fill, gives 0.
    return Row >= 0 && Row < static_cast<int>(m_arrows.size()) ? m_arrows[Row] : 0;
}

QVariant TQMHistOrderGrid::CellDecoration(int Row, int Col) const
{
    if (Col != colBillId)
        return {};
    const int a = RowArrow(Row);
    if (a == 0)
        return {};
    return ViewImage(a > 0 ? "ARROW_UP3" : "ARROW_DOWN3");
}

} // namespace zeb
