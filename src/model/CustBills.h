#pragma once
// Bill lists: the open positions (kind 0) and the pending orders (kind 1).
//
// Locks: a bill list takes its own lock and, inside it, the product list's
// (to read prices); never the other way round, and never two bill lists.
// The pending orders' quote listener takes no lock: it only sets each
// order's ClosePrice, on the thread that alone changes the lists.

#include "model/Products.h"
#include "model/QuoteListener.h"
#include "model/SysParams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb {

class TCustBills : public TCollectionOf<TCustBillItem, TCollectionDBEx>, public TQuoteListener {
public:
    enum : int { kPositions = 0, kPendingOrders = 1 };

    explicit TCustBills(int Kind = kPositions)
        : m_kind(Kind)
    {
    }
    const char* ClassName() const override { return "TCustBills"; }

    int Kind() const { return m_kind; }
    // The product and system parameter lists (not owned).
    void SetLists(TProducts* Products, TSYSParams* SysParams)
    {
        m_products = Products;
        m_sysParams = SysParams;
    }
    TProducts* Products() const { return m_products; }
    TSYSParams* SysParams() const { return m_sysParams; }

    // Locked; first match from the start (bill numbers compare without
    // regard to case).
    bool FindBill(std::string_view BillId, TCustBillItem*& Item);
    bool IndexOfBill(std::string_view BillId, int& Index);
    // Deletes the last bill of that number; nothing when absent.
    void RemoveBill(std::string_view BillId);

    // Merges a pushed or received list under this list's lock: a bill in
    // another state than this list's (1 positions, 2 pending) removes the bill
    // of its number; any other is copied into the bill of its number, or
    // appended, and recomputed at once.
    void MergeBills(const TCustBills& Source);

    // Closing price, pips and floating profit of one bill from its product's
    // current prices; sets Changed. Nothing without the product.
    void RecalcBill(TCustBillItem& Bill);

    // Quote listener. Positions: recompute the bills of the record's symbol,
    // Changed when any was. Pending orders: the price each would open at.
    void UpdateTick(const TTickRec& Tick) override;

    // Set when a bill was recomputed; read by the account computation.
    bool Changed = false;

private:
    // A bill's figures at the product's current price: close price, pips and
    // mark-to-market profit.
    static void recalc(TCustBillItem& Bill, const TProductItem& Product);

    int m_kind;
    TProducts* m_products = nullptr;
    TSYSParams* m_sysParams = nullptr;
};

// The account status line turns red when the risk rate is not 0 and below
// "Account_ForceSell" (default 70) + 20.
bool IsRiskAlarm(double RiskRate, TSYSParams& SysParams);

} // namespace zeb
