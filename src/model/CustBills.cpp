/*
 * Keeps each bill's closing price, pips and floating profit in step with its product's prices, and
 * sums a customer's bills into account figures. MergeBills and UpdateTick pass bills through
 * recalc and set Changed, and RecalcIfChanged reads that flag to rerun RecalcAccount.
 * RecalcAccount's sums are turned into equity and margin figures by applySums. A bill list's lock
 * is always taken before the product list's.
 */
#include "model/CustBills.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace zeb {

bool TCustBills::FindBill(std::string_view BillId, TCustBillItem*& Item)
{
    int index = -1;
    // IndexOfBill does the locked search, and Item is null when it finds nothing.
    Item = IndexOfBill(BillId, index) ? Items(index) : nullptr;
    return Item != nullptr;
}

bool TCustBills::IndexOfBill(std::string_view BillId, int& Index)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        if (SameText(Items(i)->BillId, BillId)) {
            Index = i;
            return true;
        }
    }
    Index = -1;
    return false;
}

void TCustBills::RemoveBill(std::string_view BillId)
{
    std::lock_guard lock(Mutex());
    for (int i = Count() - 1; i >= 0; --i) {
        if (SameText(Items(i)->BillId, BillId)) {
            Delete(i);
            return;
        }
    }
}

void TCustBills::MergeBills(const TCustBills& Source)
{
    std::lock_guard lock(Mutex());
    const int32_t expected = m_kind == kPositions ? kBillOpen : kBillPending;
    for (int i = 0; i < Source.Count(); ++i) {
        const TCustBillItem* pushed = Source.Items(i);
        if (pushed->State != expected) {
            RemoveBill(pushed->BillId);
            continue;
        }
        TCustBillItem* target = nullptr;
        if (!FindBill(pushed->BillId, target))
            target = Add();
        target->Assign(*pushed);
        RecalcBill(*target);
    }
}

void TCustBills::recalc(TCustBillItem& Bill, const TProductItem& Product)
{
    Bill.ClosePrice = Product.BidOrAsk(Bill.itype == kBuy);
    // Computed in 64 bits so that the open remainder, Amount less CloseAmount, cannot wrap.
    const int64_t open = int64_t(Bill.Amount) - int64_t(Bill.CloseAmount);
    // Profit per unit is closing minus opening for any type but kSell, and the reverse for kSell.
    // Example: a buy at 1.1000 closing at 1.1050 with dUnit 0.0001 gives diff 0.0050 and 50 pips;
    // with 6 units open and Rate 100, MTMpl is 6 × 100 × 0.0050 = 3.
    const double diff
        = Bill.itype != kSell ? Bill.ClosePrice - Bill.OpenPrice : Bill.OpenPrice - Bill.ClosePrice;
    // A bill without a pip size has no pips rather than an infinite count.
    Bill.pips = Bill.dUnit != 0 ? RoundInt32(diff / Bill.dUnit) : 0;
    Bill.MTMpl = static_cast<double>(open) * Product.Rate * diff;
}

void TCustBills::RecalcBill(TCustBillItem& Bill)
{
    if (!m_products)
        return;
    // The product list's lock covers ProductOf and the prices that recalc reads.
    std::lock_guard lock(m_products->Mutex());
    const TProductItem* product = m_products->ProductOf(Bill.Symbol);
    if (!product)
        return;
    recalc(Bill, *product);
    Changed = true;
}

void TCustBills::UpdateTick(const TTickRec& Tick)
{
    if (!m_products)
        return;
    const std::string_view symbol = Tick.SymbolView();
    const TProductItem* product = m_products->ProductOf(symbol);
    if (!product)
        return;
    // The flag is reset only once the symbol is known, so a tick for an unknown product leaves the
    // last flag standing.
    Changed = false;
    // Pending orders only take the side each would open at, without the lock and without touching
    // Changed.
    if (m_kind != kPositions) {
        for (int i = 0; i < Count(); ++i) {
            TCustBillItem* bill = Items(i);
            if (SameText(bill->Symbol, symbol))
                bill->ClosePrice = product->BidOrAsk(bill->itype == kSell);
        }
        return;
    }
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        TCustBillItem* bill = Items(i);
        if (!SameText(bill->Symbol, symbol))
            continue;
        recalc(*bill, *product);
        Changed = true;
    }
}

namespace {

int32_t clampInt32(int64_t V)
{
    // Sums are kept in 64 bits and pinned to the int32 range on output, so 3,000,000,000 becomes
    // 2,147,483,647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void TCustomerItem::RecalcAccount(bool IncludePending)
{
    TSums s;
    if (m_positions) {
        std::lock_guard lock(m_positions->Mutex());
        for (int i = 0; i < m_positions->Count(); ++i) {
            const TCustBillItem* b = m_positions->Items(i);
            // Only bills whose CustId matches this customer's, ignoring case, are summed; quantity
            // and amount are what remains after the closed parts.
            if (!SameText(b->CustId, CustId))
                continue;
            ++s.Count;
            s.MTMpl += b->MTMpl;
            s.Prms += b->Prms;
            s.Comm += b->Comm;
            s.Margin += b->usedMrg;
            s.Amount += int64_t(b->Amount) - b->CloseAmount;
            s.Qty += int64_t(b->Qty) - b->CloseQty;
        }
    }
    // Pending orders count as trades and add only their margin, and only when the caller or
    // IncludePendingMargin asks for it.
    if ((IncludePending || IncludePendingMargin) && m_pending) {
        std::lock_guard lock(m_pending->Mutex());
        for (int i = 0; i < m_pending->Count(); ++i) {
            const TCustBillItem* b = m_pending->Items(i);
            if (!SameText(b->CustId, CustId))
                continue;
            ++s.Count;
            s.Margin += b->usedMrg;
        }
    }
    applySums(s);
}

void TCustomerItem::applySums(const TSums& S)
{
    // Example: Balance 10000, Netpl 500 and MC 0 give Equity 10500; with usedMrg 2100, usblMrg is
    // 8400, usedMrgScale is 20 and usblMrgScale is 80. Zero equity gives scales of 0 and 100.
    Netpl = S.Prms + (S.Comm + S.MTMpl);
    Equity = Balance + Netpl - MC;
    usedMrg = S.Margin;
    usblMrg = Equity - usedMrg;
    usedMrgScale = Equity != 0 ? RoundToDecimals(usedMrg / Equity * 100, 2) : 0;
    usblMrgScale = 100 - usedMrgScale;
    Qty = clampInt32(S.Qty);
    Amount = clampInt32(S.Amount);
    Comm = S.Comm;
    Prms = S.Prms;
    MTMpl = S.MTMpl;
    OpenTrades = clampInt32(S.Count);
    MinMC = 0;
    Mnmt = 0;
}

void TCustomerItem::RecalcIfChanged()
{
    if ((m_positions && m_positions->Changed) || (m_pending && m_pending->Changed))
        RecalcAccount(false);
}

double TCustomerItem::RiskRate() const
{
    // No margin in use reads as 0 rather than a division by zero.
    if (usedMrg == 0)
        return 0;
    return RoundTo(RoundTo(Equity, -2) / usedMrg * 100, -2);
}

bool IsRiskAlarm(double RiskRate, TSYSParams& SysParams)
{
    // With the default of 70 the alarm covers rates below 90: 85 alarms, 95 does not, and 0 never
    // does.
    return RiskRate != 0 && RiskRate < SysParams.GetParamInt(kParamAccountForceSell, 70) + 20;
}

} // namespace zeb
