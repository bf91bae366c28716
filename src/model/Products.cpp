/*
 * Holds the product list and the company trading parameters, and derives order price bounds and
 * margin from quotes. TProducts reaches TCompParams through the pointer given to SetCompParams,
 * and ApplyCompanyFilter uses it to delete the products a company may not trade. UpdateTick rounds
 * each quote to the product's Digit and recomputes Rate and MRate. For cross products (itype 3),
 * it reads two other products of the same list while holding the lock. OpenBound, CloseBound and
 * PendingBound turn a quote and a pip count into a TPriceBound, which Accepts checks.
 */
#include "model/Products.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zeb {

// Linear scan in list order, so a later entry for the same company and symbol is never reached.
bool TCompParams::FindCompParam(std::string_view CompId, std::string_view Symbol, TCompParamItem*& Item)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        TCompParamItem* p = Items(i);
        if (SameText(p->Symbol, Symbol) && SameText(p->CompId, CompId)) {
            Item = p;
            return true;
        }
    }
    Item = nullptr;
    return false;
}

bool TCompParams::CompanyCanTrade(std::string_view CompId, std::string_view Symbol)
{
    std::lock_guard lock(Mutex());
    TCompParamItem* p = nullptr;
    // A pair with no parameter row may be traded; when a row exists, only a CanTrade of exactly 1
    // allows it.
    if (!FindCompParam(CompId, Symbol, p))
        return true;
    return p->CanTrade == 1;
}

bool TPriceBound::Accepts(double Price) const
{
    // Bid +- pips x dUnit carries binary noise (1.2050 - 20 x 0.0001 is not
    // exactly 1.2030); a price on the bound must still pass.
    const double eps = 1e-9 * std::max(1.0, std::fabs(Bound));
    return AtOrAbove ? Price >= Bound - eps : Price <= Bound + eps;
}

TPriceBound OpenBound(const TProductItem& P, int32_t Side, TBoundKind Kind)
{
    // Example for a sell at Bid 1.2050 with dUnit 0.0001: StopPips 20 requires a stop-loss at or
    // above 1.2070, and LimitPips 20 requires a take-profit at or below 1.2030.
    if (Side == kSell) {
        if (Kind == TBoundKind::Stop)
            return { P.Bid + P.StopPips * P.dUnit, true };
        return { P.Bid - P.LimitPips * P.dUnit, false };
    }
    if (Kind == TBoundKind::Stop)
        return { P.Ask - P.StopPips * P.dUnit, false };
    return { P.Ask + P.LimitPips * P.dUnit, true };
}

TPriceBound CloseBound(const TProductItem& P, int32_t Side, TBoundKind Kind)
{
    // Position bounds are measured from the closing side of the quote: Ask for a sell, Bid for a
    // buy.
    if (Side == kSell) {
        if (Kind == TBoundKind::Stop)
            return { P.Ask + P.StopPips * P.dUnit, true };
        return { P.Ask - P.LimitPips * P.dUnit, false };
    }
    if (Kind == TBoundKind::Stop)
        return { P.Bid - P.StopPips * P.dUnit, false };
    return { P.Bid + P.LimitPips * P.dUnit, true };
}

TPriceBound PendingBound(const TProductItem& P, int32_t Side, TBoundKind Kind)
{
    // Entry orders are measured from the opening side: a sell stop entry must lie HangPips or more
    // below Bid, and a sell limit entry that far above it.
    if (Side == kSell) {
        if (Kind == TBoundKind::Stop)
            return { P.Bid - P.HangPips * P.dUnit, false };
        return { P.Bid + P.HangPips * P.dUnit, true };
    }
    if (Kind == TBoundKind::Stop)
        return { P.Ask + P.HangPips * P.dUnit, true };
    return { P.Ask - P.HangPips * P.dUnit, false };
}

double MarginOf(double Amount, int32_t Leverage, const TProductItem& P)
{
    // Example: 100000 at leverage 100 with MRate 1.2 takes 1200.
    return Leverage > 0 ? Amount / Leverage * P.MRate : 0.0;
}

TProductItem* TProducts::firstProduct(std::string_view Symbol) const
{
    for (int i = 0; i < Count(); ++i) {
        TProductItem* p = Items(i);
        if (SameText(p->Symbol, Symbol))
            return p;
    }
    return nullptr;
}

bool TProducts::FindProduct(std::string_view Symbol, TProductItem*& Item)
{
    Item = ProductOf(Symbol);
    return Item != nullptr;
}

TProductItem* TProducts::ProductOf(std::string_view Symbol)
{
    std::lock_guard lock(Mutex());
    return firstProduct(Symbol);
}

std::string TProducts::ProductName(std::string_view Symbol)
{
    std::lock_guard lock(Mutex());
    if (TProductItem* p = ProductOf(Symbol))
        return p->sName;
    return std::string(Symbol);
}

double TProducts::AmountToLots(std::string_view Symbol, double Amount)
{
    std::lock_guard lock(Mutex());
    TProductItem* p = ProductOf(Symbol);
    // Example: Amount 250000 with DAmount 100000 gives 2.5 lots.
    if (!p || p->DAmount == 0)
        return 0;
    return Amount / p->DAmount;
}

namespace {

// One product's US-dollar price for profit conversion; false (logged, 0) for
// a quote type that has none.
bool usdPriceOf(const TProductItem& P, double& Result)
{
    if (P.itype == 1) {
        Result = P.Bid;
    } else if (P.itype == 2) {
        // A zero Ask yields 1.0 rather than a division by zero.
        Result = P.Ask != 0 ? 1.0 / P.Ask : 1.0;
    } else {
        WriteLogFmt("Error, GetSymbolUSDPrice symbol:%s itype:%d", P.Symbol.c_str(), P.itype);
        Result = 0;
        return false;
    }
    return true;
}

// One product's US-dollar mid price for margin conversion; false (logged, 0)
// for a product not quoted in US dollars.
bool musdPriceOf(const TProductItem& P, double& Result)
{
    if (P.itype != 1) {
        WriteLogFmt("Error, GetCrossSymbolMUSDPrice symbol:%s itype:%d", P.Symbol.c_str(), P.itype);
        Result = 0;
        return false;
    }
    // The mid is rounded to 4 decimals here, then again to the product's Digit in UpdateTick.
    Result = RoundToDecimals((P.Ask + P.Bid) / 2, 4);
    return true;
}

} // namespace

double TProducts::GetSymbolUSDPrice(std::string_view Symbol)
{
    double result = 0;
    // Every product of the symbol is visited: a later match overwrites the result, and a match of
    // an unsupported type stops the loop with 0.
    for (int i = 0; i < Count(); ++i) {
        const TProductItem* p = Items(i);
        if (SameText(p->Symbol, Symbol) && !usdPriceOf(*p, result))
            break;
    }
    return result;
}

double TProducts::GetCrossSymbolMUSDPrice(std::string_view Symbol)
{
    double result = 0;
    for (int i = 0; i < Count(); ++i) {
        const TProductItem* p = Items(i);
        if (SameText(p->Symbol, Symbol) && !musdPriceOf(*p, result))
            break;
    }
    return result;
}

void TProducts::UpdateTick(const TTickRec& Tick)
{
    std::lock_guard lock(Mutex());
    TProductItem* p = firstProduct(Tick.SymbolView());
    if (!p)
        return;

    // Example with Digit 4: a tick Bid of 1.20503 is stored as 1.2050.
    p->Bid = RoundToDecimals(Tick.Bid, p->Digit);
    p->Ask = RoundToDecimals(Tick.Ask, p->Digit);

    switch (p->itype) {
    case 1:
        p->Rate = 1.0;
        p->MRate = RoundToDecimals((p->Ask + p->Bid) / 2, p->Digit);
        break;
    case 2:
        // A zero Ask would give an infinite rate; keep the last one instead.
        if (p->Ask != 0)
            p->Rate = RoundToDecimals(1 / p->Ask, 4);
        p->MRate = 1.0;
        break;
    case 3:
        // Both reference symbols are looked up in this list without taking the lock again; a
        // symbol that is not found gives 0.
        p->Rate = RoundToDecimals(GetSymbolUSDPrice(p->RefSymbol), 4);
        p->MRate = RoundToDecimals(GetCrossSymbolMUSDPrice(p->CurrRefSymbol), p->Digit);
        break;
    case 4:
        p->Rate = 1.0;
        p->MRate = RoundToDecimals((p->Ask + p->Bid) / 2, p->Digit);
        break;
    default:
        break;
    }
}

void TProducts::ApplyCompanyFilter(std::string_view CompId)
{
    // Without company parameters, no product is removed.
    if (!m_compParams)
        return;
    std::lock_guard lock(Mutex());
    // Walking backwards keeps the indices not yet visited valid after each Delete.
    for (int i = Count() - 1; i >= 0; --i)
        if (!m_compParams->CompanyCanTrade(CompId, Items(i)->Symbol))
            Delete(i);
}

} // namespace zeb
