#include "model/Products.h"

#include "Public/Codec.h"
#include "Public/Log.h"
#include "Public/Utils.h"
#include "model/Keys.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zeb {

bool TCompParams::FindCompParam(std::string_view CompId, std::string_view Symbol, TCompParamItem*& Item)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        TCompParamItem* p = Items(i);
        if (SameKey(p->Symbol, Symbol) && SameKey(p->CompId, CompId)) {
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
    return Leverage > 0 ? Amount / Leverage * P.MRate : 0.0;
}

void TProducts::refreshIndex()
{
    if (m_indexVersion == Version())
        return;
    // While a product has no name yet (added, its fields set next) the index
    // is built again for every lookup.
    const bool named = m_index.Build(Count(), [this](int I) -> std::string_view { return Items(I)->Symbol; });
    m_indexVersion = named ? Version() : ~uint64_t(0);
}

TProductItem* TProducts::scanFirst(std::string_view Symbol) const
{
    for (int i = 0; i < Count(); ++i) {
        TProductItem* p = Items(i);
        if (SameKey(p->Symbol, Symbol))
            return p;
    }
    return nullptr;
}

TProductItem* TProducts::firstProduct(std::string_view Symbol, uint64_t Packed)
{
    refreshIndex();
    const int i = m_index.First(Packed, Symbol.size());
    if (i >= 0) {
        TProductItem* p = Items(i);
        if (SameKey(p->Symbol, Symbol))
            return p;
    }
    // A symbol set or changed in place after the index was built: the list
    // itself answers, and the index is built afresh on the next lookup when
    // it was wrong.
    TProductItem* p = scanFirst(Symbol);
    if (p || i >= 0)
        m_indexVersion = ~uint64_t(0);
    return p;
}

template <class F> void TProducts::forEachProduct(std::string_view Symbol, F&& Visit)
{
    uint64_t packed = 0;
    const bool indexable = PackKey(Symbol, packed);
    if (indexable) {
        refreshIndex();
        const int first = m_index.First(packed, Symbol.size());
        // Every indexed product of the key is checked before the first visit,
        // so a stale index never visits a product twice.
        bool current = true;
        for (int i = first; i >= 0 && current; i = m_index.Next(i))
            current = SameKey(Items(i)->Symbol, Symbol);
        if (current && first >= 0) {
            for (int i = first; i >= 0; i = m_index.Next(i))
                if (!Visit(*Items(i)))
                    return;
            return;
        }
        if (!current)
            m_indexVersion = ~uint64_t(0);
    }
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        TProductItem* p = Items(i);
        if (!SameKey(p->Symbol, Symbol))
            continue;
        found = true;
        if (!Visit(*p))
            break;
    }
    if (found && indexable)
        m_indexVersion = ~uint64_t(0);
}

const TProductItem* TProducts::soleProduct(std::string_view Symbol)
{
    uint64_t packed = 0;
    if (!PackKey(Symbol, packed))
        return nullptr;
    refreshIndex();
    if (m_indexVersion != Version())
        return nullptr;
    const int first = m_index.First(packed, Symbol.size());
    if (first < 0 || m_index.Next(first) >= 0 || !SameKey(Items(first)->Symbol, Symbol))
        return nullptr;
    return Items(first);
}

const TProducts::TCrossRefs& TProducts::findCrossRefs(int Index, const TProductItem& P)
{
    if (m_crossRefs.size() != static_cast<std::size_t>(Count()))
        m_crossRefs.resize(static_cast<std::size_t>(Count()));
    TCrossRefs& r = m_crossRefs[static_cast<std::size_t>(Index)];
    r.Ref = soleProduct(P.RefSymbol);
    r.CurrRef = soleProduct(P.CurrRefSymbol);
    // Kept only while the index is current: a product still being named
    // leaves it behind, and the next quote looks again.
    r.Version = m_indexVersion == Version() ? Version() : ~uint64_t(0);
    return r;
}

bool TProducts::FindProduct(std::string_view Symbol, TProductItem*& Item)
{
    Item = ProductOf(Symbol);
    return Item != nullptr;
}

TProductItem* TProducts::ProductOf(std::string_view Symbol)
{
    std::lock_guard lock(Mutex());
    uint64_t packed = 0;
    if (!PackKey(Symbol, packed))
        return scanFirst(Symbol);
    return firstProduct(Symbol, packed);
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
    Result = RoundToDecimals((P.Ask + P.Bid) / 2, 4);
    return true;
}

} // namespace

double TProducts::GetSymbolUSDPrice(std::string_view Symbol)
{
    double result = 0;
    forEachProduct(Symbol, [&](const TProductItem& P) { return usdPriceOf(P, result); });
    return result;
}

double TProducts::GetCrossSymbolMUSDPrice(std::string_view Symbol)
{
    double result = 0;
    forEachProduct(Symbol, [&](const TProductItem& P) { return musdPriceOf(P, result); });
    return result;
}

void TProducts::rememberKey(const TTickKey& Key, int Index)
{
    if (Key.Number >= m_keyed.size())
        m_keyed.resize(std::size_t(Key.Number) + 1);
    m_keyed[Key.Number] = TKeyed { Key.Packed, Key.Len, Index, Version() };
}

void TProducts::UpdateTick(const TTickRec& Tick)
{
    UpdateTickKeyed(Tick, RecordKey(Tick));
}

void TProducts::UpdateTickKeyed(const TTickRec& Tick, const TTickKey& Key)
{
    std::lock_guard lock(Mutex());
    int index = -1;
    TProductItem* p = keyedProduct(std::string_view(Tick.Symbol, Key.Len), Key, index);
    if (!p)
        return;
    Key.Product = p;
    Key.ProductList = this;
    Key.ProductListVersion = Version();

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
    case 3: {
        // The reference products as remembered, each checked by name (a
        // product renamed in place keeps the list's version); anything else
        // visits every product of the symbol.
        const TCrossRefs* refs = index >= 0 ? &crossRefs(index, *p) : nullptr;
        double usd = 0;
        if (refs && refs->Ref && SameKey(refs->Ref->Symbol, p->RefSymbol))
            usdPriceOf(*refs->Ref, usd);
        else
            usd = GetSymbolUSDPrice(p->RefSymbol);
        double musd = 0;
        if (refs && refs->CurrRef && SameKey(refs->CurrRef->Symbol, p->CurrRefSymbol))
            musdPriceOf(*refs->CurrRef, musd);
        else
            musd = GetCrossSymbolMUSDPrice(p->CurrRefSymbol);
        p->Rate = RoundToDecimals(usd, 4);
        p->MRate = RoundToDecimals(musd, p->Digit);
        break;
    }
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
    if (!m_compParams)
        return;
    std::lock_guard lock(Mutex());
    for (int i = Count() - 1; i >= 0; --i)
        if (!m_compParams->CompanyCanTrade(CompId, Items(i)->Symbol))
            Delete(i);
}

} // namespace zeb
