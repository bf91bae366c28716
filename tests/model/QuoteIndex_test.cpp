// Quotes through the product list, the bill lists and the account, held
// against the plain rules: every bill of the quoted symbol recomputed, and
// the account figures of a full walk over the lists.
#include "ModelTestUtil.h"

#include "model/CustBills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace zeb;

namespace {

const char* const kSymbols[] = { "EURUSD", "USDJPY", "GBPUSD", "XAUUSD" };

class QuoteIndexTest : public ::testing::Test {
public:
    void SetUp() override
    {
        for (const char* s : kSymbols) {
            TProductItem* p = test::addProduct(products, s, 1, 4, 0.0001, 1.1, 1.1002);
            p->Rate = 1;
        }
        positions.SetLists(&products, &params);
        pending.SetLists(&products, &params);
        account.CustId = "8001";
        account.Balance = 100000;
        account.MC = 250;
        account.SetBills(&positions, &pending);
        plain.CustId = account.CustId;
        plain.Balance = account.Balance;
        plain.MC = account.MC;
        plain.SetBills(&positions, &pending);
    }

    TCustBillItem* bill(TCustBills& List, int N, const std::string& Symbol, const char* CustId = "8001")
    {
        TCustBillItem* b = List.Add();
        fill(*b, N, Symbol, CustId, &List == &positions ? kBillOpen : kBillPending);
        return b;
    }
    static void fill(TCustBillItem& B, int N, const std::string& Symbol, const char* CustId, int32_t State)
    {
        B.BillId = "B" + std::to_string(N);
        B.CustId = CustId;
        B.Symbol = Symbol;
        B.itype = N % 2;
        B.Amount = 10000 * (1 + N % 7);
        B.CloseAmount = N % 3 == 0 ? 5000 : 0;
        B.Qty = 1 + N % 5;
        B.CloseQty = N % 4 == 0 ? 1 : 0;
        B.OpenPrice = 1.0 + 0.0137 * (N % 11);
        B.dUnit = 0.0001;
        B.usedMrg = 100.25 * (1 + N % 9);
        B.Comm = -0.37 * N;
        B.Prms = 0.013 * (N % 13);
        B.State = State;
    }

    // Products, then the bill lists, then the window: one quote as the store
    // hands it on.
    void quote(const std::string& Symbol, double Bid)
    {
        const TTickRec t = test::makeTick(Symbol, Bid, Bid + 0.0002);
        products.UpdateTick(t);
        positions.UpdateTick(t);
        pending.UpdateTick(t);
        account.RecalcIfChanged();
    }

    // Every bill against the plain rules for the product's current prices.
    void expectBillsCurrent()
    {
        for (int i = 0; i < positions.Count(); ++i) {
            const TCustBillItem* b = positions[i];
            const TProductItem* p = products.ProductOf(b->Symbol);
            ASSERT_NE(p, nullptr);
            const double close = p->BidOrAsk(b->itype == kBuy);
            const double diff = b->itype != kSell ? close - b->OpenPrice : b->OpenPrice - close;
            EXPECT_EQ(b->ClosePrice, close) << b->BillId;
            EXPECT_EQ(b->pips, int32_t(std::nearbyint(diff / b->dUnit))) << b->BillId;
            EXPECT_EQ(b->MTMpl, double(int64_t(b->Amount) - b->CloseAmount) * p->Rate * diff) << b->BillId;
        }
        for (int i = 0; i < pending.Count(); ++i) {
            const TCustBillItem* b = pending[i];
            EXPECT_EQ(b->ClosePrice, products.ProductOf(b->Symbol)->BidOrAsk(b->itype == kSell)) << b->BillId;
        }
    }

    // The account as the quote path left it against a full walk.
    void expectAccountIsPlainWalk()
    {
        plain.IncludePendingMargin = account.IncludePendingMargin;
        plain.RecalcAccount(false);
        const double tol = 1e-9 * std::max(1.0, std::fabs(plain.MTMpl));
        EXPECT_NEAR(account.MTMpl, plain.MTMpl, tol);
        EXPECT_NEAR(account.Netpl, plain.Netpl, tol);
        EXPECT_NEAR(account.Equity, plain.Equity, tol);
        EXPECT_NEAR(account.usblMrg, plain.usblMrg, tol);
        EXPECT_NEAR(account.usedMrgScale, plain.usedMrgScale, 0.01 + 1e-9);
        EXPECT_EQ(account.usedMrg, plain.usedMrg);
        EXPECT_EQ(account.Comm, plain.Comm);
        EXPECT_EQ(account.Prms, plain.Prms);
        EXPECT_EQ(account.Qty, plain.Qty);
        EXPECT_EQ(account.Amount, plain.Amount);
        EXPECT_EQ(account.OpenTrades, plain.OpenTrades);
    }

    void fillLists(int NPositions, int NPending)
    {
        for (int i = 0; i < NPositions; ++i)
            bill(positions, i, kSymbols[i % 4], i % 5 == 4 ? "9009" : "8001");
        for (int i = 0; i < NPending; ++i)
            bill(pending, 1000 + i, kSymbols[i % 3]);
    }

    TProducts products;
    TSYSParams params;
    TCustBills positions { TCustBills::kPositions };
    TCustBills pending { TCustBills::kPendingOrders };
    TCustomerItem account;
    TCustomerItem plain;
};

// A list changed between two quotes: the next quote recomputes exactly the
// bills the list now holds, and the account follows.
TEST_F(QuoteIndexTest, ListChangedBetweenQuotes)
{
    struct Row {
        const char* Name;
        std::function<void(QuoteIndexTest&)> Change;
    };
    const Row rows[] = {
        { "merge adds a bill",
            [](QuoteIndexTest& T) {
                TCustBills pushed(TCustBills::kPositions);
                fill(*pushed.Add(), 500, "EURUSD", "8001", kBillOpen);
                T.positions.MergeBills(pushed);
            } },
        { "merge replaces a bill with another symbol and margin",
            [](QuoteIndexTest& T) {
                TCustBills pushed(TCustBills::kPositions);
                TCustBillItem* b = pushed.Add();
                fill(*b, 3, "gbpusd", "8001", kBillOpen);
                b->usedMrg = 7777;
                T.positions.MergeBills(pushed);
            } },
        { "merge closes a bill",
            [](QuoteIndexTest& T) {
                TCustBills pushed(TCustBills::kPositions);
                fill(*pushed.Add(), 2, "EURUSD", "8001", 3); // closed
                T.positions.MergeBills(pushed);
            } },
        { "pending merge adds an order",
            [](QuoteIndexTest& T) {
                TCustBills pushed(TCustBills::kPendingOrders);
                fill(*pushed.Add(), 2000, "EURUSD", "8001", kBillPending);
                T.pending.MergeBills(pushed);
            } },
        { "delete", [](QuoteIndexTest& T) { T.positions.Delete(0); } },
        { "remove by number", [](QuoteIndexTest& T) { T.positions.RemoveBill("b5"); } },
        { "replace the whole list",
            [](QuoteIndexTest& T) {
                TCustBills other(TCustBills::kPositions);
                for (int i = 0; i < 6; ++i)
                    fill(*other.Add(), 300 + i, kSymbols[3 - i % 4], "8001", kBillOpen);
                T.positions.Assign(other);
            } },
        { "clear", [](QuoteIndexTest& T) { T.positions.Clear(); } },
        { "edited in place",
            [](QuoteIndexTest& T) {
                T.positions[1]->usedMrg = 12345;
                T.positions[1]->Symbol = "EURUSD";
            } },
        { "account number changes", [](QuoteIndexTest& T) { T.account.CustId = T.plain.CustId = "9009"; } },
        { "pending margin counted", [](QuoteIndexTest& T) { T.account.IncludePendingMargin = true; } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        positions.Clear();
        pending.Clear();
        account.CustId = plain.CustId = "8001";
        account.IncludePendingMargin = false;
        fillLists(12, 6);
        for (const char* s : kSymbols)
            quote(s, 1.1011);
        row.Change(*this);
        for (const char* s : kSymbols)
            quote(s, 1.1047);
        expectBillsCurrent();
        // After "clear" no quote recomputes a bill, so the window would not
        // recompute the account: ask for it as a recomputed bill would.
        positions.Changed = true;
        account.RecalcIfChanged();
        expectAccountIsPlainWalk();
    }
}

// The account figures after each quote against the full walk: several
// quotes between two recomputations, symbols in other letter case, bills of
// other accounts, pending margin on and off.
TEST_F(QuoteIndexTest, AccountFollowsEveryQuote)
{
    struct Row {
        const char* Name;
        int Positions;
        int Pending;
        bool PendingMargin;
        std::vector<std::pair<const char*, double>> Quotes;
    };
    const Row rows[] = {
        { "no bills", 0, 0, false, { { "EURUSD", 1.2 } } },
        { "one bill", 1, 0, false, { { "EURUSD", 1.2 } } },
        { "many bills, one symbol quoted", 40, 10, false, { { "usdjpy", 1.05 } } },
        { "all symbols, repeated", 200, 100, false,
            { { "EURUSD", 1.2 }, { "USDJPY", 1.01 }, { "GBPUSD", 1.3 }, { "XAUUSD", 1.9 }, { "eurusd", 1.21 },
                { "EURUSD", 1.1999 } } },
        { "pending margin counted", 50, 30, true, { { "GBPUSD", 1.3 }, { "xauusd", 1.7 } } },
        { "symbol without bills", 10, 5, true, { { "EURUSD", 1.2 }, { "NOSUCH", 1.5 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        positions.Clear();
        pending.Clear();
        account.IncludePendingMargin = row.PendingMargin;
        fillLists(row.Positions, row.Pending);
        for (const auto& [symbol, bid] : row.Quotes) {
            quote(symbol, bid);
            if (positions.Count() > 0 || positions.Changed)
                expectAccountIsPlainWalk();
        }
        // A quote that recomputes nothing leaves the account as it was.
        const double equity = account.Equity;
        positions.Changed = false;
        account.RecalcIfChanged();
        EXPECT_EQ(account.Equity, equity);
    }
}

// Quotes the window did not see (several listeners' worth between two
// recomputations): the account still sums every bill a quote moved.
TEST_F(QuoteIndexTest, QuotesBetweenRecomputations)
{
    for (int unseen : { 1, 3, 63, 64, 65, 300 }) {
        SCOPED_TRACE(unseen);
        positions.Clear();
        pending.Clear();
        fillLists(40, 10);
        quote("EURUSD", 1.2);
        for (int i = 0; i < unseen; ++i) {
            const TTickRec t = test::makeTick(kSymbols[(i * 7) % 4], 1.1 + i * 0.0003, 1.1002 + i * 0.0003);
            products.UpdateTick(t);
            positions.UpdateTick(t);
        }
        account.RecalcIfChanged();
        expectAccountIsPlainWalk();
    }
}

// Each quote reaches its own symbol's bills and product, also after the
// lists changed in between.
TEST_F(QuoteIndexTest, SymbolsSharingAStorePosition)
{
    for (const char* s : { "AUDUSD", "NZDUSD" })
        test::addProduct(products, s, 1, 4, 0.0001)->Rate = 1;
    for (int i = 0; i < 6; ++i)
        bill(i < 4 ? positions : pending, i, i % 2 ? "AUDUSD" : "NZDUSD");
    quote("AUDUSD", 0.71);
    quote("NZDUSD", 0.61);
    quote("AUDUSD", 0.72);
    expectBillsCurrent();
    bill(positions, 9, "nzdusd");
    products.Delete(products.Count() - 1); // NZDUSD
    test::addProduct(products, "NZDUSD", 1, 4, 0.0001)->Rate = 1;
    quote("NZDUSD", 0.62);
    quote("AUDUSD", 0.73);
    expectBillsCurrent();
    expectAccountIsPlainWalk();
}

// The bill lists price a quote with the product the list holds at that
// moment: a product replaced in between, or another product list, is the
// one they read.
TEST_F(QuoteIndexTest, BillsReadTheProductListAsItIs)
{
    bill(positions, 1, "EURUSD");
    bill(pending, 2, "EURUSD");
    const TTickRec t = test::makeTick("EURUSD", 1.2, 1.2002);
    products.UpdateTick(t);

    products.Delete(0);
    TProductItem* replacement = test::addProduct(products, "EURUSD", 1, 4, 0.0001, 1.3, 1.3002);
    replacement->Rate = 1;
    positions.UpdateTick(t);
    pending.UpdateTick(t);
    expectBillsCurrent();
    EXPECT_EQ(positions[0]->ClosePrice, 1.3);

    TProducts other;
    test::addProduct(other, "EURUSD", 1, 4, 0.0001, 1.4, 1.4002)->Rate = 1;
    positions.SetLists(&other, &params);
    products.UpdateTick(t);
    positions.UpdateTick(t);
    EXPECT_EQ(positions[0]->ClosePrice, 1.4);
}

// Bills of a symbol written in other letter case are priced alike, and a
// product added after the first quote is found.
TEST_F(QuoteIndexTest, GroupsIgnoreLetterCaseAndFollowProducts)
{
    TCustBillItem* upper = bill(positions, 1, "EURUSD");
    TCustBillItem* lower = bill(positions, 3, "eurUSD"); // both buys
    TCustBillItem* later = bill(positions, 5, "AUDUSD");
    quote("EURUSD", 1.2);
    EXPECT_EQ(upper->ClosePrice, lower->ClosePrice);
    EXPECT_EQ(later->ClosePrice, 0);

    TProductItem* aud = test::addProduct(products, "AUDUSD", 1, 4, 0.0001);
    aud->Rate = 1;
    quote("AUDUSD", 0.75);
    EXPECT_TRUE(positions.Changed);
    expectBillsCurrent();
    expectAccountIsPlainWalk();
}

} // namespace
