#pragma once
// Products and the company trading parameters, the product-list quote
// listener and the reference prices of the order dialogs.

#include "model/Keys.h"
#include "model/QuoteListener.h"
#include "model/Records.h"
#include "model/SymbolIndex.h"
#include "model/TickRec.h"

namespace zeb {

class TCompParams : public TCollectionOf<TCompParamItem, TCollectionDBEx> {
public:
    const char* ClassName() const override { return "TCompParams"; }

    // Locked; the first item whose CompId and Symbol both match.
    bool FindCompParam(std::string_view CompId, std::string_view Symbol, TCompParamItem*& Item);
    // CanTrade = 1 of the first match; true when nothing matches.
    bool CompanyCanTrade(std::string_view CompId, std::string_view Symbol);
};

// Which bound of an order: a stop-loss or take-profit for OpenBound and
// CloseBound, a stop entry ("ES") or limit entry ("EL") for PendingBound.
enum class TBoundKind { Stop, Limit };

// A reference price and the side of it on which a price is accepted; a price
// exactly on the bound is accepted.
struct TPriceBound {
    double Bound = 0;
    bool AtOrAbove = false;
    bool Accepts(double Price) const;
};

// Reference prices measured in the product's pips (dUnit). Side is the
// order's or position's itype (kSell, kBuy).
// New market orders.
TPriceBound OpenBound(const TProductItem& Product, int32_t Side, TBoundKind Kind);
// Changing the stop-loss or take-profit of an open position.
TPriceBound CloseBound(const TProductItem& Product, int32_t Side, TBoundKind Kind);
// The entry price of a new pending order (Kind Stop: "ES", Limit: "EL").
TPriceBound PendingBound(const TProductItem& Product, int32_t Side, TBoundKind Kind);

// The margin an amount of the product takes, in the account's currency:
// Amount / Leverage x MRate (MRate converts the amount at the latest
// quote). 0 without a positive leverage.
double MarginOf(double Amount, int32_t Leverage, const TProductItem& Product);

class TProducts : public TCollectionOf<TProductItem, TCollectionDBEx>, public TQuoteListener {
public:
    const char* ClassName() const override { return "TProducts"; }

    // The company trading parameters (not owned).
    void SetCompParams(TCompParams* CompParams) { m_compParams = CompParams; }
    TCompParams* CompParams() const { return m_compParams; }

    // Lookups by symbol go through an index built when products were last
    // added, inserted, deleted, cleared or assigned; a hit is checked by
    // name and anything else is searched in the list itself. So a product
    // named after it was added, or renamed in place, is still found; only a
    // product renamed in place to the symbol another product already has is
    // not seen beside it until the list changes.
    //
    // Locked; false and null when absent.
    bool FindProduct(std::string_view Symbol, TProductItem*& Item);
    // Locked; the item or null.
    TProductItem* ProductOf(std::string_view Symbol);
    // sName, or Symbol itself for an unknown product.
    std::string ProductName(std::string_view Symbol);
    // Amount / DAmount; 0 for an unknown product or DAmount 0.
    double AmountToLots(std::string_view Symbol, double Amount);

    // The US-dollar price of Symbol for profit conversion. Does not lock: it
    // runs inside UpdateTick with the list's lock held.
    double GetSymbolUSDPrice(std::string_view Symbol);
    // The US-dollar mid price of Symbol for margin conversion; no lock.
    double GetCrossSymbolMUSDPrice(std::string_view Symbol);

    // Quote listener: new Bid and Ask of the first product of the record's
    // symbol, then its Rate and MRate by quote type.
    void UpdateTick(const TTickRec& Tick) override;
    void UpdateTickKeyed(const TTickRec& Tick, const TTickKey& Key) override;

    // Deletes, from the last product to the first, every product the company
    // may not trade (CompanyCanTrade false). Run after the login has loaded
    // the company parameters and the products.
    void ApplyCompanyFilter(std::string_view CompId);

private:
    // The lookups below run with the lock held.
    void refreshIndex();
    // The first product of Symbol, whose PackKey is Packed; null when none.
    TProductItem* firstProduct(std::string_view Symbol, uint64_t Packed);
    // firstProduct for the quote path: a hit in a current index is answered
    // here, anything else by firstProduct. Index: the product's position for
    // an index hit, else -1.
    TProductItem* quoteProduct(std::string_view Symbol, uint64_t Packed, int& Index)
    {
        if (m_indexVersion == Version()) {
            const int i = m_index.First(Packed, Symbol.size());
            if (i >= 0 && SameKey(Items(i)->Symbol, Symbol)) {
                Index = i;
                return Items(i);
            }
        }
        Index = -1;
        return firstProduct(Symbol, Packed);
    }
    // quoteProduct for a record the quote store resolved: the product found
    // for the key before, while the list keeps its version and the product
    // its name.
    TProductItem* keyedProduct(std::string_view Symbol, const TTickKey& Key, int& Index)
    {
        if (Key.Number < m_keyed.size()) {
            const TKeyed& k = m_keyed[Key.Number];
            if (k.Packed == Key.Packed && k.Len == Key.Len && k.Version == Version()
                && SameKey(Items(k.Index)->Symbol, Symbol)) {
                Index = k.Index;
                return Items(k.Index);
            }
        }
        TProductItem* p = quoteProduct(Symbol, Key.Packed, Index);
        if (Index >= 0 && Key.Number != TTickKey::kNoNumber)
            rememberKey(Key, Index);
        return p;
    }
    void rememberKey(const TTickKey& Key, int Index);
    TProductItem* scanFirst(std::string_view Symbol) const;
    // Visit(product) for every product of Symbol in list order while it
    // returns true.
    template <class F> void forEachProduct(std::string_view Symbol, F&& Visit);
    // The product of Symbol when the current index holds it as the only
    // product of that symbol; null when there is none or several, or the
    // index is not current.
    const TProductItem* soleProduct(std::string_view Symbol);

    // A cross product's reference products (RefSymbol, CurrRefSymbol), found
    // once per list version while each is the only product of its symbol.
    // Names edited in place do not move the version: each use checks the
    // product's symbol against the cross product's reference.
    struct TCrossRefs {
        uint64_t Version = ~uint64_t(0);
        // Null: none or several; the conversion then visits them all.
        const TProductItem* Ref = nullptr;
        const TProductItem* CurrRef = nullptr;
    };
    // Those of product Index (P), brought up to date.
    const TCrossRefs& crossRefs(int Index, const TProductItem& P)
    {
        const auto i = static_cast<std::size_t>(Index);
        if (i < m_crossRefs.size() && m_crossRefs[i].Version == Version())
            return m_crossRefs[i];
        return findCrossRefs(Index, P);
    }
    const TCrossRefs& findCrossRefs(int Index, const TProductItem& P);

    TCompParams* m_compParams = nullptr;
    // Products by symbol as of m_indexVersion (see TSymbolIndex).
    TSymbolIndex m_index;
    uint64_t m_indexVersion = ~uint64_t(0);
    std::vector<TCrossRefs> m_crossRefs; // by product position
    // The first product of a key, by the store's position of the symbol.
    struct TKeyed {
        uint64_t Packed = 0;
        uint32_t Len = 0;
        int32_t Index = -1;
        uint64_t Version = ~uint64_t(0);
    };
    std::vector<TKeyed> m_keyed;
};

} // namespace zeb
