#pragma once
// Products and the company trading parameters, the product-list quote
// listener and the reference prices of the order dialogs.

#include "model/QuoteListener.h"
#include "model/Records.h"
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

    // Deletes, from the last product to the first, every product the company
    // may not trade (CompanyCanTrade false). Run after the login has loaded
    // the company parameters and the products.
    void ApplyCompanyFilter(std::string_view CompId);

private:
    // The first product of Symbol in list order; null when none. No lock.
    TProductItem* firstProduct(std::string_view Symbol) const;

    TCompParams* m_compParams = nullptr;
};

} // namespace zeb
