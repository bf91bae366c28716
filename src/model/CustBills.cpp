#include "model/CustBills.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "model/Keys.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace zeb {

bool TCustBills::FindBill(std::string_view BillId, TCustBillItem*& Item)
{
    int index = -1;
    Item = IndexOfBill(BillId, index) ? Items(index) : nullptr;
    return Item != nullptr;
}

bool TCustBills::IndexOfBill(std::string_view BillId, int& Index)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        if (SameKey(Items(i)->BillId, BillId)) {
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
        if (SameKey(Items(i)->BillId, BillId)) {
            Delete(i);
            return;
        }
    }
}

namespace {

// Stamps of group builds, unique across all lists so that a cache never
// mistakes one list's build for another's.
std::atomic<uint64_t> g_groupStamps { 0 };

} // namespace

void TCustBills::buildGroups()
{
    m_groups.clear();
    m_groupSymbols.clear();
    // Each bill's group first, then the bills laid out group after group,
    // each group in list order.
    std::vector<uint32_t> groupOfBill(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TCustBillItem* bill = Items(i);
        std::size_t g = 0;
        while (g < m_groups.size() && !SameKey(m_groupSymbols[g], bill->Symbol))
            ++g;
        if (g == m_groups.size()) {
            m_groups.emplace_back();
            m_groupSymbols.push_back(bill->Symbol);
        }
        ++m_groups[g].Count;
        groupOfBill[static_cast<std::size_t>(i)] = static_cast<uint32_t>(g);
    }
    uint32_t first = 0;
    for (TSymbolGroup& g : m_groups) {
        g.First = first;
        first += g.Count;
    }
    m_groupBills.assign(static_cast<std::size_t>(Count()), nullptr);
    std::vector<uint32_t> filled(m_groups.size(), 0);
    for (int i = 0; i < Count(); ++i) {
        const uint32_t g = groupOfBill[static_cast<std::size_t>(i)];
        m_groupBills[m_groups[g].First + filled[g]++] = Items(i);
    }
    m_groupIndex.Build(static_cast<int>(m_groups.size()),
        [this](int G) -> std::string_view { return m_groupSymbols[static_cast<std::size_t>(G)]; });
    m_builtVersion = Version();
    m_builtEdits = m_edits;
    m_productsVersion = ~uint64_t(0);
    m_stamp = ++g_groupStamps;
}

const std::vector<TCustBills::TSymbolGroup>& TCustBills::SymbolGroups()
{
    std::lock_guard lock(Mutex());
    refreshGroups();
    return m_groups;
}

uint64_t TCustBills::GroupsStamp()
{
    std::lock_guard lock(Mutex());
    refreshGroups();
    return m_stamp;
}

const TProductItem* TCustBills::resolveProduct(TSymbolGroup* Group, std::string_view Symbol)
{
    if (!Group)
        return m_products->ProductOf(Symbol);
    if (m_productsVersion != m_products->Version()) {
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            m_groups[g].Product = m_products->ProductOf(m_groupSymbols[g]);
        m_productsVersion = m_products->Version();
        if (Group->Product && SameKey(Group->Product->Symbol, Symbol))
            return Group->Product;
    }
    return m_products->ProductOf(Symbol);
}

void TCustBills::MergeBills(const TCustBills& Source)
{
    std::lock_guard lock(Mutex());
    ++m_edits; // bills are assigned in place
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

inline void TCustBills::recalc(TCustBillItem& Bill, const TProductItem& Product)
{
    Bill.ClosePrice = Product.BidOrAsk(Bill.itype == kBuy);
    const int64_t open = int64_t(Bill.Amount) - int64_t(Bill.CloseAmount);
    const double diff
        = Bill.itype != kSell ? Bill.ClosePrice - Bill.OpenPrice : Bill.OpenPrice - Bill.ClosePrice;
    // A bill without a pip size has no pips rather than an infinite count.
    // Its quotient is infinite or NaN, which the conversion already sets
    // apart from the usual case with the out-of-range ones.
    const double pips = diff / Bill.dUnit;
    const int32_t fast = ConvertInt32(pips);
    if (fast != std::numeric_limits<int32_t>::min())
        Bill.pips = fast;
    else
        Bill.pips = Bill.dUnit != 0 ? RoundInt32(pips) : 0;
    Bill.MTMpl = static_cast<double>(open) * Product.Rate * diff;
}

void TCustBills::RecalcBill(TCustBillItem& Bill)
{
    if (!m_products)
        return;
    std::lock_guard lock(m_products->Mutex());
    const TProductItem* product = m_products->ProductOf(Bill.Symbol);
    if (!product)
        return;
    recalc(Bill, *product);
    ++m_edits; // Bill may be any of ours
    Changed = true;
}

void TCustBills::rememberKey(const TTickKey& Key, int32_t Group)
{
    if (Key.Number >= m_keyed.size())
        m_keyed.resize(std::size_t(Key.Number) + 1);
    m_keyed[Key.Number] = TKeyed { Key.Packed, Key.Len, Group, m_stamp };
}

void TCustBills::UpdateTick(const TTickRec& Tick)
{
    UpdateTickKeyed(Tick, RecordKey(Tick));
}

void TCustBills::UpdateTickKeyed(const TTickRec& Tick, const TTickKey& Key)
{
    if (!m_products)
        return;
    // The pending orders' pass takes no lock on its usual path: it only sets
    // each order's ClosePrice, on the thread that alone changes the lists.
    // Anything that would build the groups or remember a key (state that
    // other threads read under the lock) goes the locked way below.
    if (m_kind != kPositions && groupsCurrent()) {
        const TKeyed* k = keyedHit(Key);
        const TProductItem* product = sharedProduct(Key);
        if (k && product) {
            Changed = false;
            if (k->Group >= 0)
                setOpenPrices(m_groups[static_cast<std::size_t>(k->Group)], *product);
            return;
        }
    }
    updateLocked(Tick, Key);
}

void TCustBills::updateLocked(const TTickRec& Tick, const TTickKey& Key)
{
    const std::string_view symbol(Tick.Symbol, Key.Len);
    std::lock_guard lock(Mutex());
    TSymbolGroup* group = keyedGroup(symbol, Key);
    const TProductItem* product = sharedProduct(Key);
    if (!product)
        product = productOf(group, symbol);
    if (!product)
        return;
    Changed = false;
    if (!group)
        return;
    if (m_kind != kPositions) {
        setOpenPrices(*group, *product);
        return;
    }
    double sum = 0;
    for (TCustBillItem* bill : GroupBills(*group)) {
        recalc(*bill, *product);
        sum += bill->MTMpl;
    }
    group->MTMpl = sum;
    ++group->Gen;
    m_touchLog[m_touches % kTouchLog] = static_cast<uint32_t>(group - m_groups.data());
    ++m_touches;
    Changed = true;
}

void TCustBills::setOpenPrices(const TSymbolGroup& Group, const TProductItem& Product)
{
    for (TCustBillItem* bill : GroupBills(Group))
        bill->ClosePrice = Product.BidOrAsk(bill->itype == kSell);
}

namespace {

int32_t clampInt32(int64_t V)
{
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
            if (!SameKey(b->CustId, CustId))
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
    if ((IncludePending || IncludePendingMargin) && m_pending) {
        std::lock_guard lock(m_pending->Mutex());
        for (int i = 0; i < m_pending->Count(); ++i) {
            const TCustBillItem* b = m_pending->Items(i);
            if (!SameKey(b->CustId, CustId))
                continue;
            ++s.Count;
            s.Margin += b->usedMrg;
        }
    }
    applySums(s);
}

inline void TCustomerItem::applySums(const TSums& S)
{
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

inline void TCustomerItem::sumGroup(std::size_t G)
{
    TPositionsCache& c = m_posCache;
    const TCustBills::TSymbolGroup& group = m_positions->m_groups[G];
    const std::span<TCustBillItem* const> bills = m_positions->GroupBills(group);
    double sum = 0;
    if (c.AllMine[G] && group.Gen != 0) {
        sum = group.MTMpl; // the same additions in the same order
    } else if (c.AllMine[G]) {
        for (const TCustBillItem* b : bills)
            sum += b->MTMpl;
    } else {
        for (const TCustBillItem* b : bills)
            if (SameKey(b->CustId, CustId))
                sum += b->MTMpl;
    }
    c.Gens[G] = group.Gen;
    double* tree = c.Tree.data();
    std::size_t node = c.Leaves + G;
    tree[node] = sum;
    // Up to the root with the running sum in hand: each node is still its
    // left child plus its right child, but the path's additions wait on one
    // another only, not on the stores before them.
    for (; node > 1; node /= 2) {
        const double sibling = tree[node ^ 1];
        sum = (node & 1) ? sibling + sum : sum + sibling;
        tree[node / 2] = sum;
    }
}

// RecalcAccount(false) for the quote path. A quote moves only the floating
// profit of its symbol's positions, so the other sums are kept from the last
// full walk and the profit is kept per symbol group: only the groups quotes
// recomputed since are summed again. The profit total therefore adds per
// group rather than bill by bill in list order, which can differ from the
// plain walk in the last bits; every other sum is the plain walk's.
void TCustomerItem::recalcFast()
{
    TSums s;
    if (m_positions) {
        TCustBills& list = *m_positions;
        std::lock_guard lock(list.Mutex());
        list.refreshGroups();
        const std::vector<TCustBills::TSymbolGroup>& groups = list.m_groups;
        TPositionsCache& c = m_posCache;
        if (c.Stamp != list.m_stamp || !SameBytes(c.CustId, CustId)) {
            c = TPositionsCache {};
            c.CustId = CustId;
            for (int i = 0; i < list.Count(); ++i) {
                const TCustBillItem* b = list.Items(i);
                if (!SameKey(b->CustId, CustId))
                    continue;
                ++c.Fixed.Count;
                c.Fixed.Prms += b->Prms;
                c.Fixed.Comm += b->Comm;
                c.Fixed.Margin += b->usedMrg;
                c.Fixed.Amount += int64_t(b->Amount) - b->CloseAmount;
                c.Fixed.Qty += int64_t(b->Qty) - b->CloseQty;
            }
            c.Gens.assign(groups.size(), 0);
            c.AllMine.assign(groups.size(), 1);
            for (std::size_t g = 0; g < groups.size(); ++g)
                for (const TCustBillItem* b : list.GroupBills(groups[g]))
                    if (!SameKey(b->CustId, CustId))
                        c.AllMine[g] = 0;
            c.Leaves = 1;
            while (c.Leaves < groups.size())
                c.Leaves *= 2;
            c.Tree.assign(2 * c.Leaves, 0.0);
            for (std::size_t g = 0; g < groups.size(); ++g)
                sumGroup(g);
            c.Touches = list.m_touches;
            c.Stamp = list.m_stamp;
        } else if (list.m_touches - c.Touches > TCustBills::kTouchLog) {
            for (std::size_t g = 0; g < groups.size(); ++g)
                if (c.Gens[g] != groups[g].Gen)
                    sumGroup(g);
        } else {
            for (uint64_t n = c.Touches; n != list.m_touches; ++n) {
                const std::size_t g = list.m_touchLog[n % TCustBills::kTouchLog];
                if (c.Gens[g] != groups[g].Gen)
                    sumGroup(g);
            }
        }
        c.Touches = list.m_touches;
        s = c.Fixed;
        s.MTMpl = c.Tree[1];
    }
    if (IncludePendingMargin && m_pending) {
        TCustBills& list = *m_pending;
        std::lock_guard lock(list.Mutex());
        list.refreshGroups();
        TPendingCache& c = m_pendCache;
        // The margins are added one by one onto the positions' margin, as
        // the plain walk does, so the total is the same to the last bit.
        if (c.Stamp != list.m_stamp || !SameBytes(c.CustId, CustId) || c.MarginBase != s.Margin) {
            c = TPendingCache {};
            c.CustId = CustId;
            c.MarginBase = s.Margin;
            c.Margin = s.Margin;
            for (int i = 0; i < list.Count(); ++i) {
                const TCustBillItem* b = list.Items(i);
                if (!SameKey(b->CustId, CustId))
                    continue;
                ++c.Count;
                c.Margin += b->usedMrg;
            }
            c.Stamp = list.m_stamp;
        }
        s.Count += c.Count;
        s.Margin = c.Margin;
    }
    applySums(s);
}


void TCustomerItem::RecalcIfChanged()
{
    if ((m_positions && m_positions->Changed) || (m_pending && m_pending->Changed))
        recalcFast();
}

double TCustomerItem::RiskRate() const
{
    if (usedMrg == 0)
        return 0;
    return RoundTo(RoundTo(Equity, -2) / usedMrg * 100, -2);
}

bool IsRiskAlarm(double RiskRate, TSYSParams& SysParams)
{
    return RiskRate != 0 && RiskRate < SysParams.GetParamInt(kParamAccountForceSell, 70) + 20;
}

} // namespace zeb
