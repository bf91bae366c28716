#pragma once
// Bill lists: the open positions (kind 0) and the pending orders (kind 1).
//
// Locks: a bill list takes its own lock and, inside it, the product list's
// (to read prices); never the other way round, and never two bill lists.
// The quote listener is the exception: the open positions' takes only its
// own lock, and the pending orders' none on its usual path. It runs inside
// the quote store's application of a record, on the thread that alone
// changes the lists, right after the product list's own listener.

#include "model/Keys.h"
#include "model/Products.h"
#include "model/QuoteListener.h"
#include "model/SymbolIndex.h"
#include "model/SysParams.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
        m_productsVersion = ~uint64_t(0);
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
    void UpdateTickKeyed(const TTickRec& Tick, const TTickKey& Key) override;

    // Set when a bill was recomputed; read by the account computation.
    bool Changed = false;

    // The bills of one symbol (symbols compared without regard to case), in
    // list order; never empty. Only what a quote reads and writes is kept
    // here, two groups to a cache line: the bills themselves are a range of
    // one array for the whole list, and the symbol is kept apart.
    struct alignas(32) TSymbolGroup {
        // The group's bills are GroupBills(group).
        uint32_t First = 0;
        uint32_t Count = 0;
        // Moves whenever a quote recomputed these bills.
        uint64_t Gen = 0;
        // The first product of the symbol, as found when the products last
        // changed (null: none).
        const TProductItem* Product = nullptr;
        // Positions: the bills' MTMpl added in list order by the quote that
        // last recomputed them (Gen 0: none did since the groups were built).
        double MTMpl = 0;
    };
    // Under Mutex(). The bills grouped by symbol, in order of first
    // appearance, rebuilt here when items were added, inserted, deleted,
    // cleared or assigned, merged or recomputed by RecalcBill since the last
    // build. GroupsStamp() names the current build (unique in the process):
    // a cache over the groups is valid while the stamp is the one it was
    // built at. GroupBills reads the current build.
    const std::vector<TSymbolGroup>& SymbolGroups();
    uint64_t GroupsStamp();
    std::span<TCustBillItem* const> GroupBills(const TSymbolGroup& Group) const
    {
        return { m_groupBills.data() + Group.First, Group.Count };
    }
    // Bills were edited in place some other way (fields set directly): the
    // groups and every cache over them start over.
    void BillsEdited() { ++m_edits; }

private:
    // The account computation reads the groups and the log below under the
    // lock it already holds.
    friend class TCustomerItem;

    // A bill's figures at the product's current price: close price, pips and
    // mark-to-market profit.
    static void recalc(TCustBillItem& Bill, const TProductItem& Product);

    bool groupsCurrent() const
    {
        return m_builtVersion == Version() && m_builtEdits == m_edits && m_stamp != 0;
    }
    void refreshGroups()
    {
        if (!groupsCurrent())
            buildGroups();
    }
    void buildGroups();
    // The group of a record's symbol (Packed: its PackKey), null when no
    // bill has it.
    TSymbolGroup* groupOf(std::string_view Symbol, uint64_t Packed)
    {
        refreshGroups();
        // Group symbols are distinct without regard to case and no longer
        // than a record's when they can match one, so the index answers alone.
        const int g = m_groupIndex.First(Packed, Symbol.size());
        return g >= 0 ? &m_groups[static_cast<std::size_t>(g)] : nullptr;
    }
    // groupOf for a record the quote store resolved: the group found for the
    // key before, while the groups are the same build.
    TSymbolGroup* keyedGroup(std::string_view Symbol, const TTickKey& Key)
    {
        refreshGroups();
        if (const TKeyed* k = keyedHit(Key))
            return k->Group >= 0 ? &m_groups[static_cast<std::size_t>(k->Group)] : nullptr;
        TSymbolGroup* group = groupOf(Symbol, Key.Packed);
        if (Key.Number != TTickKey::kNoNumber)
            rememberKey(Key, group ? static_cast<int32_t>(group - m_groups.data()) : -1);
        return group;
    }
    void rememberKey(const TTickKey& Key, int32_t Group);
    // What the groups' current build remembers for the key; null when
    // nothing (whether the groups are current is not checked here).
    struct TKeyed;
    const TKeyed* keyedHit(const TTickKey& Key) const
    {
        if (Key.Number >= m_keyed.size())
            return nullptr;
        const TKeyed& k = m_keyed[Key.Number];
        return k.Packed == Key.Packed && k.Len == Key.Len && k.Stamp == m_stamp ? &k : nullptr;
    }
    // The product the product list applied the record to, when that list is
    // ours and unchanged since; else null.
    const TProductItem* sharedProduct(const TTickKey& Key) const
    {
        return Key.ProductList == m_products && Key.ProductListVersion == m_products->Version() ? Key.Product
                                                                                                : nullptr;
    }
    // The quote listener's work under the list's lock: every record of the
    // open positions, and the pending orders' when their usual path cannot
    // be taken.
    void updateLocked(const TTickRec& Tick, const TTickKey& Key);
    // Pending orders: each order's ClosePrice, the price it would open at.
    void setOpenPrices(const TSymbolGroup& Group, const TProductItem& Product);
    // The product of a record's symbol: the group's when the product list is
    // as it was when the groups were resolved, else the list's own lookup.
    const TProductItem* productOf(TSymbolGroup* Group, std::string_view Symbol)
    {
        // A product renamed in place does not move the version: check the name.
        if (Group && m_productsVersion == m_products->Version() && Group->Product
            && SameKey(Group->Product->Symbol, Symbol))
            return Group->Product;
        return resolveProduct(Group, Symbol);
    }
    // The rest of productOf, out of the quote path's way.
    const TProductItem* resolveProduct(TSymbolGroup* Group, std::string_view Symbol);

    int m_kind;
    TProducts* m_products = nullptr;
    TSYSParams* m_sysParams = nullptr;

    std::vector<TSymbolGroup> m_groups;
    std::vector<std::string> m_groupSymbols; // by group, as its first bill spells it
    std::vector<TCustBillItem*> m_groupBills; // group after group
    // The groups by symbol: a record's symbol is matched without a string
    // compare.
    TSymbolIndex m_groupIndex;
    uint64_t m_edits = 0;
    uint64_t m_builtVersion = ~uint64_t(0);
    uint64_t m_builtEdits = 0;
    uint64_t m_stamp = 0;
    uint64_t m_productsVersion = ~uint64_t(0); // products resolved at
    // The group of a key (-1: none), by the store's position of the symbol.
    struct TKeyed {
        uint64_t Packed = 0;
        uint32_t Len = 0;
        int32_t Group = -1;
        uint64_t Stamp = 0; // the groups' build
    };
    std::vector<TKeyed> m_keyed;
    // The groups that quotes recomputed, for the account computation to sum
    // only those: m_touches counts the recomputations ever made, the latest
    // kTouchLog of them name their group at m_touchLog[n % kTouchLog].
    static constexpr std::size_t kTouchLog = 64;
    uint64_t m_touches = 0;
    std::array<uint32_t, kTouchLog> m_touchLog {};
};

// The account status line turns red when the risk rate is not 0 and below
// "Account_ForceSell" (default 70) + 20.
bool IsRiskAlarm(double RiskRate, TSYSParams& SysParams);

} // namespace zeb
