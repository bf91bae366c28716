// Rounding, conversion rates, bill profit, account figures and order bounds.
#include "ModelTestUtil.h"

#include "model/CustBills.h"
#include "model/PriceMath.h"
#include "model/TickContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zeb {
namespace {

// Halves round to the nearest even integer (2.5 to 2, 3.5 to 4, -2.5 to -2); values beyond int64
// saturate at its maximum, and NaN gives 0.
TEST(PriceMath, Round)
{
    const struct {
        double X;
        int64_t Expected;
    } rows[] = {
        { 2.5, 2 },
        { 3.5, 4 },
        { -2.5, -2 },
        { -3.5, -4 },
        { 0.5, 0 },
        { 1.5, 2 },
        { 2.4999, 2 },
        { 2.5001, 3 },
        { -0.4, 0 },
        { 1e30, std::numeric_limits<int64_t>::max() },
        { std::nan(""), 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.X);
        EXPECT_EQ(Round(row.X), row.Expected);
    }
}

// Rounds to a multiple of 10^Digit with the same ties-to-even rule: Digit -2 keeps two decimals,
// and Digit 2 treats 1250 as 12.5 hundreds, giving 1200.
TEST(PriceMath, RoundTo)
{
    const struct {
        double X;
        int Digit;
        double Expected;
    } rows[] = {
        { 1.2345678, -4, 1.2346 },
        { 1.23456, -2, 1.23 },
        { 20.460358056265985, -2, 20.46 },
        { 0.125, -2, 0.12 }, // 12.5 ties to 12
        { 1234.5, 0, 1234 },
        { 1250, 2, 1200 }, // 12.5 hundreds ties to 12
        { -1.23456, -3, -1.235 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.X);
        EXPECT_DOUBLE_EQ(RoundTo(row.X, row.Digit), row.Expected);
    }
    // The factor is the double 0.01 itself.
    EXPECT_EQ(RoundTo(1.23456, -2), std::nearbyint(1.23456 / 0.01) * 0.01);
}

TEST(PriceMath, Trunc)
{
    // Trunc cuts toward zero, so -2.9 gives -2 rather than -3.
    EXPECT_EQ(Trunc(2.9), 2);
    EXPECT_EQ(Trunc(-2.9), -2);
    EXPECT_EQ(Trunc(1e5 / 100000.0 * 100), 100);
}

// A product list with one product of each quote type and the references a
// cross needs.
class RatesTest : public ::testing::Test {
protected:
    TProductItem* add(const char* Symbol, int32_t Type, int32_t Digit = 4)
    {
        // Two digits give a pip size of 0.01, any other count 0.0001; prices start at 0.
        return test::addProduct(products, Symbol, Type, Digit, Digit == 2 ? 0.01 : 0.0001);
    }
    void tick(const char* Symbol, double Bid, double Ask)
    {
        products.UpdateTick(test::makeTick(Symbol, Bid, Ask));
    }
    TProducts products;
};

TEST_F(RatesTest, PricesAndRatesByQuoteType)
{
    TProductItem* eur = add("EURUSD", 1);
    TProductItem* jpy = add("USDJPY", 2, 2);
    TProductItem* chf = add("USDCHF", 2);
    TProductItem* cross = add("EURJPY", 3, 2);
    cross->RefSymbol = "USDJPY";
    cross->CurrRefSymbol = "EURUSD";
    TProductItem* gold = add("XAUUSD", 4, 2);

    tick("EURUSD", 1.234567, 1.234789);
    // Type 1 prices are rounded to the product's 4 digits: 1.234567 gives 1.2346. Rate is 1, and
    // MRate is the mid (1.2346 + 1.2348) / 2 = 1.2347.
    EXPECT_DOUBLE_EQ(eur->Bid, 1.2346);
    EXPECT_DOUBLE_EQ(eur->Ask, 1.2348);
    EXPECT_EQ(eur->Rate, 1.0);
    EXPECT_DOUBLE_EQ(eur->MRate, 1.2347);

    tick("USDCHF", 1.2498, 1.2500);
    // Type 2: Rate is 1 / Ask = 1 / 1.25 = 0.8, and MRate is 1.
    EXPECT_DOUBLE_EQ(chf->Rate, 0.8);
    EXPECT_EQ(chf->MRate, 1.0);

    tick("USDJPY", 150.004, 150.026);
    EXPECT_DOUBLE_EQ(jpy->Bid, 150.00);
    EXPECT_DOUBLE_EQ(jpy->Ask, 150.03);
    EXPECT_DOUBLE_EQ(jpy->Rate, RoundTo(1 / 150.03, -4));

    tick("EURJPY", 185.123, 185.145);
    // The cross takes Rate from RefSymbol and MRate from CurrRefSymbol's mid, 1.2347, rounded to
    // the cross's 2 digits.
    EXPECT_DOUBLE_EQ(cross->Bid, 185.12);
    EXPECT_DOUBLE_EQ(cross->Rate, RoundTo(1 / 150.03, -4)); // USDJPY is type 2
    EXPECT_DOUBLE_EQ(cross->MRate, RoundTo(RoundTo((1.2346 + 1.2348) / 2, -4), -2));

    // The symbol is matched regardless of case; type 4 has Rate 1 and MRate the mid (1900.12 +
    // 1900.46) / 2 = 1900.29.
    tick("xauusd", 1900.123, 1900.456);
    EXPECT_DOUBLE_EQ(gold->Bid, 1900.12);
    EXPECT_DOUBLE_EQ(gold->Ask, 1900.46);
    EXPECT_EQ(gold->Rate, 1.0);
    EXPECT_DOUBLE_EQ(gold->MRate, 1900.29);
}

TEST_F(RatesTest, OnlyTheFirstProductOfASymbolIsUpdated)
{
    // With two products of one symbol, a quote updates only the first in list order.
    TProductItem* a = add("EURUSD", 1);
    TProductItem* b = add("EURUSD", 1);
    tick("EURUSD", 1.1, 1.2);
    EXPECT_EQ(a->Bid, 1.1);
    EXPECT_EQ(b->Bid, 0);
}

TEST_F(RatesTest, CrossRateReferences)
{
    const struct {
        const char* Name;
        int32_t RefType;
        double RefBid, RefAsk;
        double Rate;
        const char* Logged;
    } rows[] = {
        { "type 1 reference: its Bid", 1, 1.2345, 1.2347, 1.2345, nullptr },
        { "type 2 reference: 1 / Ask", 2, 1.2498, 1.25, 0.8, nullptr },
        { "type 2 reference with Ask 0", 2, 1.2498, 0, 1.0, nullptr },
        { "type 4 reference", 4, 1900, 1901, 0, "Error, GetSymbolUSDPrice symbol:REF itype:4" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        products.Clear();
        TProductItem* ref = add("REF", row.RefType);
        ref->Bid = row.RefBid;
        ref->Ask = row.RefAsk;
        TProductItem* cross = add("CROSS", 3);
        cross->RefSymbol = "ref";
        cross->Rate = 99;
        // Created just before the quote, so only that quote's log lines are counted.
        test::LogWatch log;
        tick("CROSS", 1.5, 1.6);
        EXPECT_DOUBLE_EQ(cross->Rate, row.Rate);
        if (row.Logged) {
            EXPECT_EQ(test::countOf(log.Appended(), row.Logged), 1u);
        }
    }
}

// The reference products are remembered between quotes; every change of the
// list or of the names in between shows in the next quote's rates.
TEST_F(RatesTest, CrossReferencesFollowTheListBetweenQuotes)
{
    const struct {
        const char* Name;
        void (*Change)(TProducts& List, TProductItem& Ref, TProductItem& Cross);
        double Rate;
        double MRate;
    } rows[] = {
        { "unchanged", [](TProducts&, TProductItem&, TProductItem&) {}, 1.2, 1.21 },
        { "prices moved", [](TProducts&, TProductItem& Ref, TProductItem&) { Ref.Bid = 1.3; }, 1.3, 1.26 },
        { "a second product of the symbol: the last one gives the rate",
            [](TProducts& List, TProductItem&, TProductItem&) {
                // A later duplicate of the reference symbol supplies the rate: 1.4 and mid (1.4 +
                // 1.42) / 2 = 1.41.
                test::addProduct(List, "REF", 1, 4, 0.0001, 1.4, 1.42);
            },
            1.4, 1.41 },
        { "a second product of another type: logged, 0",
            [](TProducts& List, TProductItem&, TProductItem&) {
                test::addProduct(List, "ref", 4, 4, 0.0001, 1.4, 1.42);
            },
            0, 0 },
        { "the reference deleted",
            [](TProducts& List, TProductItem& Ref, TProductItem&) { List.Delete(List.IndexOf(&Ref)); }, 0,
            0 },
        { "the reference renamed in place",
            [](TProducts&, TProductItem& Ref, TProductItem&) { Ref.Symbol = "OTHER"; }, 0, 0 },
        { "the reference's type changed in place: logged, 0",
            [](TProducts&, TProductItem& Ref, TProductItem&) { Ref.itype = 4; }, 0, 0 },
        { "the cross's reference renamed in place, to a product of type 3: logged, 0",
            [](TProducts&, TProductItem&, TProductItem& Cross) { Cross.RefSymbol = "cross"; }, 0, 1.21 },
        { "the cross refers to another product",
            [](TProducts& List, TProductItem&, TProductItem& Cross) {
                test::addProduct(List, "ALT", 1, 4, 0.0001, 2.5, 2.52);
                Cross.RefSymbol = "alt";
                Cross.CurrRefSymbol = "ALT";
            },
            2.5, 2.51 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        products.Clear();
        TProductItem* ref = add("REF", 1);
        ref->Bid = 1.2;
        ref->Ask = 1.22;
        TProductItem* cross = add("CROSS", 3);
        cross->RefSymbol = "REF";
        cross->CurrRefSymbol = "ref";
        tick("CROSS", 1.5, 1.6);
        // The first quote sets up the remembered references; an ASSERT here ends the whole test,
        // so no later row is checked against a wrong start.
        ASSERT_DOUBLE_EQ(cross->Rate, 1.2);
        row.Change(products, *ref, *cross);
        tick("CROSS", 1.5, 1.6);
        EXPECT_DOUBLE_EQ(cross->Rate, row.Rate);
        // Unchanged rows give Rate 1.2 (the reference's Bid) and MRate (1.2 + 1.22) / 2 = 1.21.
        EXPECT_DOUBLE_EQ(cross->MRate, row.MRate);
    }
}

TEST_F(RatesTest, UnknownReferenceGivesZero)
{
    TProductItem* cross = add("CROSS", 3);
    cross->RefSymbol = "NONE";
    cross->CurrRefSymbol = "NONE";
    tick("CROSS", 1.5, 1.6);
    EXPECT_EQ(cross->Rate, 0);
    EXPECT_EQ(cross->MRate, 0);
}

// A type 2 product as CurrRefSymbol gives MRate 0 and one logged error naming its type.
TEST_F(RatesTest, CrossMarginReference)
{
    TProductItem* jpy = add("USDJPY", 2, 2);
    jpy->Bid = 150;
    jpy->Ask = 150.02;
    TProductItem* cross = add("CROSS", 3, 2);
    cross->CurrRefSymbol = "USDJPY";
    test::LogWatch log;
    tick("CROSS", 1.5, 1.6);
    EXPECT_EQ(cross->MRate, 0);
    EXPECT_EQ(test::countOf(log.Appended(), "Error, GetCrossSymbolMUSDPrice symbol:USDJPY itype:2"), 1u);
}

// An unknown quote type still takes the prices but leaves Rate and MRate untouched.
TEST_F(RatesTest, UnknownQuoteTypeKeepsRates)
{
    TProductItem* p = add("ODD", 7);
    p->Rate = 3;
    p->MRate = 4;
    tick("ODD", 1.5, 1.6);
    EXPECT_EQ(p->Bid, 1.5);
    EXPECT_EQ(p->Rate, 3);
    EXPECT_EQ(p->MRate, 4);
}

// One EURUSD product with both prices at 1.2050 and Rate 1. Both bill lists share the products and
// parameters, and the account sums over both lists.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        eur = test::addProduct(products, "EURUSD", 1, 4, 0.0001, 1.2050, 1.2050);
        eur->Rate = 1;
        positions.SetLists(&products, &params);
        pending.SetLists(&products, &params);
        account.CustId = "8001";
        account.SetBills(&positions, &pending);
    }
    TCustBillItem* bill(TCustBills& List, int32_t Side, const char* CustId = "8001")
    {
        TCustBillItem* b = List.Add();
        b->BillId = "B" + std::to_string(List.Count());
        b->CustId = CustId;
        b->Symbol = "EURUSD";
        b->itype = Side;
        b->Amount = 100000;
        b->OpenPrice = 1.2000;
        b->dUnit = 0.0001;
        // The bill's state follows the list it is added to.
        b->State = &List == &positions ? kBillOpen : kBillPending;
        return b;
    }

    TProducts products;
    TProductItem* eur = nullptr;
    TSYSParams params;
    TCustBills positions { TCustBills::kPositions };
    TCustBills pending { TCustBills::kPendingOrders };
    TCustomerItem account;
};

// A buy opened at 1.2000 closes at Bid 1.2050: 50 pips and (1.2050 - 1.2000) * 100000 * Rate =
// 500. Closing 40000 leaves 60000, giving 300, and Rate 0.8 gives 400.
TEST_F(AccountTest, PositionProfit)
{
    const struct {
        const char* Name;
        int32_t Side;
        int32_t CloseAmount;
        double Rate;
        double Close;
        int32_t Pips;
        double MTMpl;
    } rows[] = {
        { "buy closes at Bid", kBuy, 0, 1, 1.2050, 50, 500 },
        { "sell closes at Ask", kSell, 0, 1, 1.2050, -50, -500 },
        { "partly closed", kBuy, 40000, 1, 1.2050, 50, 300 },
        { "converted", kBuy, 0, 0.8, 1.2050, 50, 400 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        positions.Clear();
        eur->Rate = row.Rate;
        TCustBillItem* b = bill(positions, row.Side);
        b->CloseAmount = row.CloseAmount;
        positions.RecalcBill(*b);
        EXPECT_DOUBLE_EQ(b->ClosePrice, row.Close);
        EXPECT_EQ(b->pips, row.Pips);
        EXPECT_NEAR(b->MTMpl, row.MTMpl, 1e-6);
    }
}

TEST_F(AccountTest, RecalcBillWithoutProductOrPipSize)
{
    TCustBillItem* b = bill(positions, kBuy);
    b->Symbol = "NONE";
    // A bill whose symbol has no product is left as it is, with Changed not set.
    positions.Changed = false;
    positions.RecalcBill(*b);
    EXPECT_FALSE(positions.Changed);
    EXPECT_EQ(b->ClosePrice, 0);

    b->Symbol = "EURUSD";
    b->dUnit = 0;
    // A pip size of 0 gives 0 pips, while the profit still comes from the price difference.
    positions.RecalcBill(*b);
    EXPECT_EQ(b->pips, 0);
    EXPECT_NEAR(b->MTMpl, 500, 1e-6);
}

TEST_F(AccountTest, QuoteUpdatesBills)
{
    TCustBillItem* buy = bill(positions, kBuy);
    TCustBillItem* sell = bill(positions, kSell);
    TCustBillItem* other = bill(positions, kBuy);
    other->Symbol = "USDJPY";
    TCustBillItem* pendBuy = bill(pending, kBuy);
    TCustBillItem* pendSell = bill(pending, kSell);

    const TTickRec t = test::makeTick("eurusd", 1.2060, 1.2062);
    // Products take the quote first so the bills read its new prices. A buy at 1.2000 closes at
    // Bid 1.2060 (60 pips), and a sell closes at Ask 1.2062 (-62 pips).
    products.UpdateTick(t);
    positions.UpdateTick(t);
    pending.Changed = true;
    pending.UpdateTick(t);

    EXPECT_DOUBLE_EQ(buy->ClosePrice, 1.2060);
    EXPECT_EQ(buy->pips, 60);
    EXPECT_DOUBLE_EQ(sell->ClosePrice, 1.2062);
    EXPECT_EQ(sell->pips, -62);
    EXPECT_EQ(other->ClosePrice, 0);
    EXPECT_TRUE(positions.Changed);
    // Pending orders: the price each would open at, no profit.
    EXPECT_DOUBLE_EQ(pendBuy->ClosePrice, 1.2062);
    EXPECT_DOUBLE_EQ(pendSell->ClosePrice, 1.2060);
    EXPECT_EQ(pendBuy->MTMpl, 0);
    // The pending list's flag ends false, even though it was set before the quote.
    EXPECT_FALSE(pending.Changed);

    // A quote of a product without bills clears the flag.
    test::addProduct(products, "GBPUSD", 1, 4, 0.0001);
    positions.UpdateTick(test::makeTick("GBPUSD", 1.5, 1.6));
    EXPECT_FALSE(positions.Changed);
}

TEST_F(AccountTest, AccountFigures)
{
    account.Balance = 10000;
    account.MC = 500;
    TCustBillItem* b = bill(positions, kBuy);
    b->MTMpl = 300;
    b->Comm = -20;
    b->Prms = -5;
    b->usedMrg = 2000;
    b->Qty = 10;
    b->CloseQty = 4;
    b->CloseAmount = 40000;
    bill(positions, kBuy, "9999")->usedMrg = 777; // another account's
    bill(pending, kBuy)->usedMrg = 1000; // not counted without the flag
    account.RecalcAccount(false);
    // Netpl = 300 - 20 - 5 = 275, Equity = 10000 - MC 500 + 275 = 9775 and usblMrg = 9775 - 2000 =
    // 7775. usedMrgScale = 2000 / 9775 * 100 rounded to 20.46, and RiskRate = 9775 / 2000 * 100 =
    // 488.75. Only bills of CustId 8001 count, and the open amount is 100000 - 40000.
    EXPECT_DOUBLE_EQ(account.Netpl, 275);
    EXPECT_DOUBLE_EQ(account.Equity, 9775);
    EXPECT_DOUBLE_EQ(account.usedMrg, 2000);
    EXPECT_DOUBLE_EQ(account.usblMrg, 7775);
    EXPECT_DOUBLE_EQ(account.usedMrgScale, 20.46);
    EXPECT_DOUBLE_EQ(account.usblMrgScale, 100 - 20.46);
    EXPECT_DOUBLE_EQ(account.RiskRate(), 488.75);
    EXPECT_EQ(account.OpenTrades, 1);
    EXPECT_EQ(account.Amount, 60000);
    EXPECT_EQ(account.Qty, 6);
    EXPECT_DOUBLE_EQ(account.MTMpl, 300);
    EXPECT_DOUBLE_EQ(account.Comm, -20);
    EXPECT_DOUBLE_EQ(account.Prms, -5);
    EXPECT_FALSE(IsRiskAlarm(account.RiskRate(), params));
}

TEST_F(AccountTest, PendingMargin)
{
    account.Balance = 10000;
    bill(positions, kBuy)->usedMrg = 2000;
    bill(pending, kBuy)->usedMrg = 1000;
    const struct {
        bool Flag;
        bool Argument;
        double Margin;
        int32_t Trades;
    } rows[] = { { false, false, 2000, 1 }, { true, false, 3000, 2 }, { false, true, 3000, 2 } };
    for (const auto& row : rows) {
        account.IncludePendingMargin = row.Flag;
        account.RecalcAccount(row.Argument);
        EXPECT_DOUBLE_EQ(account.usedMrg, row.Margin);
        EXPECT_EQ(account.OpenTrades, row.Trades);
    }
}

TEST_F(AccountTest, RiskRateAndAlarm)
{
    account.Balance = 1000;
    account.RecalcAccount(false);
    // With no margin used, RiskRate and the scale are 0 rather than a division by zero.
    EXPECT_EQ(account.RiskRate(), 0);
    EXPECT_EQ(account.usedMrgScale, 0);
    EXPECT_FALSE(IsRiskAlarm(account.RiskRate(), params));

    bill(positions, kBuy)->usedMrg = 1200;
    account.RecalcAccount(false);
    // 1000 / 1200 * 100 = 83.33, an alarm against the default threshold; an Account_ForceSell of
    // 50 lowers the threshold to 70, ending the alarm.
    EXPECT_DOUBLE_EQ(account.RiskRate(), 83.33);
    EXPECT_TRUE(IsRiskAlarm(account.RiskRate(), params)); // below 70 + 20
    TSYSParamItem* p = params.Add();
    p->ParamId = "Account_ForceSell";
    p->ParamValue = "50";
    p->State = 1;
    EXPECT_FALSE(IsRiskAlarm(account.RiskRate(), params));

    account.Balance = 0;
    account.RecalcAccount(false);
    EXPECT_EQ(account.usedMrgScale, 0); // no division by a zero equity
}

TEST_F(AccountTest, QuotePipelineInListenerOrder)
{
    // Products first, then the bill lists, then the window's observer: the
    // account sees the flags and prices of the same quote.
    TTickContainer store;
    store.AddSymbol("EURUSD", "EURUSD", 0.0001, 2);
    account.Balance = 10000;
    TCustBillItem* b = bill(positions, kBuy);
    b->usedMrg = 1000;
    TTickUpdateObserver window;
    window.OnUpdateTick = [&](TTickUpdateObserver*, const TTickRec&) { account.RecalcIfChanged(); };
    store.AddListener(&products);
    store.AddListener(&positions);
    store.AddListener(&pending);
    store.AddListener(&window);
    store.SetActive(true);
    std::vector<uint8_t> body = test::frame({ test::makeTick("EURUSD", 1.21, 1.2102) });
    // The quote arrives as a raw frame; at Bid 1.21 the buy from 1.2000 is 100 pips, giving 1000
    // profit and equity 11000.
    store.OnIPClientRecvDataX(body.size(), body.data(), 401);
    EXPECT_EQ(b->pips, 100);
    EXPECT_NEAR(account.MTMpl, 1000, 1e-6);
    EXPECT_NEAR(account.Equity, 11000, 1e-6);
}

TEST(Bounds, MarketStopExample)
{
    TProductItem p;
    p.Bid = 1.2048;
    p.Ask = 1.2050;
    p.StopPips = 20;
    p.dUnit = 0.0001;
    // An opening buy stop lies at Ask minus StopPips: 1.2050 - 0.0020 = 1.2030, accepted at or
    // below.
    const TPriceBound b = OpenBound(p, kBuy, TBoundKind::Stop);
    EXPECT_TRUE(b.Accepts(1.2029));
    EXPECT_TRUE(b.Accepts(1.2030)); // on the bound
    EXPECT_FALSE(b.Accepts(1.2031));
}

TEST(Bounds, AllSidesAndKinds)
{
    TProductItem p;
    p.Bid = 1.2000;
    p.Ask = 1.2002;
    p.dUnit = 0.0001;
    p.StopPips = 10;
    p.LimitPips = 20;
    p.HangPips = 30;
    using F = TPriceBound (*)(const TProductItem&, int32_t, TBoundKind);
    const struct {
        const char* Name;
        F Fn;
        int32_t Side;
        TBoundKind Kind;
        double Bound;
        bool AtOrAbove;
    } rows[] = {
        { "open sell stop", OpenBound, kSell, TBoundKind::Stop, 1.2010, true },
        { "open sell limit", OpenBound, kSell, TBoundKind::Limit, 1.1980, false },
        { "open buy stop", OpenBound, kBuy, TBoundKind::Stop, 1.1992, false },
        { "open buy limit", OpenBound, kBuy, TBoundKind::Limit, 1.2022, true },
        { "close sell stop", CloseBound, kSell, TBoundKind::Stop, 1.2012, true },
        { "close sell limit", CloseBound, kSell, TBoundKind::Limit, 1.1982, false },
        { "close buy stop", CloseBound, kBuy, TBoundKind::Stop, 1.1990, false },
        { "close buy limit", CloseBound, kBuy, TBoundKind::Limit, 1.2020, true },
        { "pending sell stop entry", PendingBound, kSell, TBoundKind::Stop, 1.1970, false },
        { "pending sell limit entry", PendingBound, kSell, TBoundKind::Limit, 1.2030, true },
        { "pending buy stop entry", PendingBound, kBuy, TBoundKind::Stop, 1.2032, true },
        { "pending buy limit entry", PendingBound, kBuy, TBoundKind::Limit, 1.1972, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const TPriceBound b = row.Fn(p, row.Side, row.Kind);
        EXPECT_NEAR(b.Bound, row.Bound, 1e-9);
        EXPECT_EQ(b.AtOrAbove, row.AtOrAbove);
        // The bound itself is accepted; one pip further on its side is accepted and one pip the
        // other way is not.
        EXPECT_TRUE(b.Accepts(row.Bound));
        EXPECT_EQ(b.Accepts(row.Bound + 0.0001), row.AtOrAbove);
        EXPECT_EQ(b.Accepts(row.Bound - 0.0001), !row.AtOrAbove);
    }
}

} // namespace
} // namespace zeb
