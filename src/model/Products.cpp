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
    for (const TSoleRef& r : m_soleRefs) {
        if (r.Version == Version() && SameKey(r.Symbol, Symbol))
            return SameKey(r.Product->Symbol, Symbol) ? r.Product : nullptr;
    }
    uint64_t packed = 0;
    if (!PackKey(Symbol, packed))
        return nullptr;
    refreshIndex();
    if (m_indexVersion != Version())
        return nullptr;
    const int first = m_index.First(packed, Symbol.size());
    if (first < 0 || m_index.Next(first) >= 0 || !SameKey(Items(first)->Symbol, Symbol))
        return nullptr;
    TSoleRef& r = m_soleRefs[m_soleNext++ % m_soleRefs.size()];
    r.Symbol.assign(Symbol);
    r.Version = Version();
    r.Product = Items(first);
    return r.Product;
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

double TProducts::GetSymbolUSDPrice(std::string_view Symbol)
{
    double result = 0;
    const auto visit = [&](const TProductItem& P) {
        if (P.itype == 1) {
            result = P.Bid;
        } else if (P.itype == 2) {
            result = P.Ask != 0 ? 1.0 / P.Ask : 1.0;
        } else {
            WriteLogFmt("Error, GetSymbolUSDPrice symbol:%s itype:%d", P.Symbol.c_str(), P.itype);
            result = 0;
            return false;
        }
        return true;
    };
    if (const TProductItem* p = soleProduct(Symbol))
        visit(*p);
    else
        forEachProduct(Symbol, visit);
    return result;
}

double TProducts::GetCrossSymbolMUSDPrice(std::string_view Symbol)
{
    double result = 0;
    const auto visit = [&](const TProductItem& P) {
        if (P.itype != 1) {
            WriteLogFmt("Error, GetCrossSymbolMUSDPrice symbol:%s itype:%d", P.Symbol.c_str(), P.itype);
            result = 0;
            return false;
        }
        result = RoundToDecimals((P.Ask + P.Bid) / 2, 4);
        return true;
    };
    if (const TProductItem* p = soleProduct(Symbol))
        visit(*p);
    else
        forEachProduct(Symbol, visit);
    return result;
}

void TProducts::UpdateTick(const TTickRec& Tick)
{
    std::lock_guard lock(Mutex());
    std::size_t len = 0;
    const uint64_t packed = PackRecordKey(Tick.Symbol, len);
    TProductItem* p = quoteProduct(std::string_view(Tick.Symbol, len), packed);
    if (!p)
        return;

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
    if (!m_compParams)
        return;
    std::lock_guard lock(Mutex());
    for (int i = Count() - 1; i >= 0; --i)
        if (!m_compParams->CompanyCanTrade(CompId, Items(i)->Symbol))
            Delete(i);
}

} // namespace zeb
