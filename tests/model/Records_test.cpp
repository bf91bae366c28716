// System parameters, bill lists and products: lookups and merges.
#include "ModelTestUtil.h"

#include "model/CustBills.h"
#include "model/Products.h"
#include "model/SysParams.h"

#include <gtest/gtest.h>

namespace zeb {
namespace {

// List.Add() appends a new item and returns it for filling in.
void addParam(TSYSParams& List, const char* Id, const char* Value, int32_t State)
{
    TSYSParamItem* p = List.Add();
    p->ParamId = Id;
    p->ParamValue = Value;
    p->State = State;
}

// Reading the rows: with State 1, only the exact text "1" is true. Every other value, including
// padded " 1" or "true", reads as false instead of falling back to the default. With State 0, the
// default comes back whatever the value. Names match regardless of case ("BatchCloseAll" is found
// by "batchcloseall").
TEST(SysParams, GetParamBool)
{
    const struct {
        const char* Value;
        int32_t State;
        bool Default;
        bool Expected;
    } rows[] = {
        { "1", 1, false, true },
        { "0", 1, true, false },
        { "yes", 1, true, false },
        { " 1", 1, true, false },
        { "1 ", 1, true, false },
        { "true", 1, true, false },
        { "1", 0, false, false }, // not in force: the default
        { "1", 2, true, true },
        { "0", 0, true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Value) + " state " + std::to_string(row.State));
        TSYSParams params;
        addParam(params, "BatchCloseAll", row.Value, row.State);
        EXPECT_EQ(params.GetParamBool("batchcloseall", row.Default), row.Expected);
    }
    // With no such parameter at all, the default is returned as given.
    TSYSParams empty;
    EXPECT_TRUE(empty.GetParamBool("BatchCloseAll", true));
    EXPECT_FALSE(empty.GetParamBool("BatchCloseAll", false));
}

// Parsing accepts an optional sign and leading spaces but not trailing ones. Empty, fractional or
// non-numeric text gives the default, -5. So does overflow: "2147483648" is one past INT32_MAX.
// "-2147483648" still fits, and is written as -2147483647 - 1 because the literal 2147483648 is
// not an int.
TEST(SysParams, GetParamInt)
{
    const struct {
        const char* Value;
        int32_t State;
        int32_t Expected;
    } rows[] = {
        { "8", 1, 8 },
        { "-3", 1, -3 },
        { "+4", 1, 4 },
        { " 12", 1, 12 },
        { "12 ", 1, -5 },
        { "abc", 1, -5 },
        { "", 1, -5 },
        { "1.5", 1, -5 },
        { "2147483647", 1, 2147483647 },
        { "2147483648", 1, -5 },
        { "-2147483648", 1, -2147483647 - 1 },
        { "8", 0, -5 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        TSYSParams params;
        addParam(params, "ServerTimeZone", row.Value, row.State);
        EXPECT_EQ(params.GetParamInt("SERVERTIMEZONE", -5), row.Expected);
    }
    TSYSParams empty;
    EXPECT_EQ(empty.GetParamInt("ServerTimeZone", -5), -5);
}

// GetParamStr treats a State 0 parameter like a missing one and returns the default. FindParam, by
// contrast, finds an item in any state.
TEST(SysParams, GetParamStrAndFind)
{
    TSYSParams params;
    addParam(params, "SYSBalancePF", "0.05%", 1);
    addParam(params, "Off", "x", 0);
    EXPECT_EQ(params.GetParamStr("sysbalancepf", ""), "0.05%");
    EXPECT_EQ(params.GetParamStr("Off", "dflt"), "dflt");
    EXPECT_EQ(params.GetParamStr("Missing", "dflt"), "dflt");
    TSYSParamItem* item = nullptr;
    EXPECT_TRUE(params.FindParam("off", item)); // found whatever its state
    ASSERT_NE(item, nullptr);
    // The failed lookup resets item to nullptr rather than leaving it on the previous hit.
    EXPECT_FALSE(params.FindParam("nothing", item));
    EXPECT_EQ(item, nullptr);
}

// The value is cached once non-zero. A reading of 0 is looked up again on the next call, but after
// 8 has been read, later edits to the parameter are ignored. With no parameter, -5 is returned.
TEST(SysParams, ServerTimeZoneIsKeptOnceNonZero)
{
    TSYSParams params;
    addParam(params, "ServerTimeZone", "0", 1);
    EXPECT_EQ(params.ServerTimeZone(), 0);
    // Items(0) is the single item added above, edited in place between calls.
    params.Items(0)->ParamValue = "8"; // a 0 is read again
    EXPECT_EQ(params.ServerTimeZone(), 8);
    params.Items(0)->ParamValue = "3"; // kept from now on
    EXPECT_EQ(params.ServerTimeZone(), 8);

    TSYSParams absent;
    EXPECT_EQ(absent.ServerTimeZone(), -5);
}

// ServerNow is the local clock moved by (server zone − LocalZone()) hours as a fraction of a day.
// For zone 8 and local zone 0 that is 8/24 ≈ 0.333 days. Removing the shift leaves two consecutive
// clock readings, which must be in order and less than an hour apart.
TEST(SysParams, ServerNowIsShiftedByWholeHours)
{
    TSYSParams params;
    addParam(params, "ServerTimeZone", "8", 1);
    const double shift = (8 - params.LocalZone()) / 24.0;
    const double a = params.ServerNow() - shift;
    // Compared against the clock only through the shift: the rest is the
    // local clock read twice in a row.
    const double b = params.ServerNow() - shift;
    EXPECT_LE(a, b);
    EXPECT_LT(b - a, 1.0 / 24);
}

// Fixture with one EURUSD product. Both bill lists are bound to the product and parameter lists
// they recompute from.
class BillsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 1.2050 given here reappears as the ClosePrice the merge test expects for a buy bill.
        // Rate is set on the returned product.
        test::addProduct(products, "EURUSD", 1, 4, 0.0001, 1.2050, 1.2052)->Rate = 1;
        // Without these bindings the lists have no product to price bills from. The merge test
        // relies on them to derive ClosePrice and pips.
        positions.SetLists(&products, &params);
        pending.SetLists(&products, &params);
    }
    // Every bill is a buy of 100000 at 1.2 with dUnit 0.0001; only the id, state and symbol vary.
    static void addBill(TCustBills& List, const char* BillId, int32_t State, const char* Symbol = "EURUSD")
    {
        TCustBillItem* b = List.Add();
        b->BillId = BillId;
        b->State = State;
        b->Symbol = Symbol;
        b->itype = kBuy;
        b->Amount = 100000;
        b->OpenPrice = 1.2;
        b->dUnit = 0.0001;
    }
    std::vector<std::string> ids(TCustBills& List)
    {
        std::vector<std::string> out;
        for (int i = 0; i < List.Count(); ++i)
            out.push_back(List[i]->BillId);
        return out;
    }

    TProducts products;
    TSYSParams params;
    // The list kind passed here selects which incoming states remove a bill during a merge (see
    // the table below).
    TCustBills positions { TCustBills::kPositions };
    TCustBills pending { TCustBills::kPendingOrders };
};

// Rules as the rows give them. For positions, state 3 removes the matching bill and is ignored for
// an unknown id; any other state updates a match in place or appends a new bill. For pending
// orders, state 1 (filled) or 4 (cancelled) removes the match, and a new id in state 2 is
// appended. Ids match regardless of case.
TEST_F(BillsTest, MergeStateRules)
{
    using V = std::vector<std::string>;
    const struct {
        const char* Name;
        bool Pending; // merge into the pending-order list
        V Before;
        const char* BillId;
        int32_t State;
        V After;
    } rows[] = {
        { "closed position leaves", false, { "A", "B" }, "A", 3, { "B" } },
        { "closed unknown position adds nothing", false, { "A" }, "Z", 3, { "A" } },
        { "new position appended", false, { "A" }, "B", 1, { "A", "B" } },
        { "known position updated in place", false, { "A", "B" }, "A", 1, { "A", "B" } },
        { "position number in other case matches", false, { "A1", "B" }, "a1", 3, { "B" } },
        { "pending order filled leaves", true, { "P", "Q" }, "Q", 1, { "P" } },
        { "pending order cancelled leaves", true, { "P" }, "p", 4, {} },
        { "new pending order appended", true, { "P" }, "Q", 2, { "P", "Q" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TCustBills& target = row.Pending ? pending : positions;
        // The same fixture lists are reused by every row, so they are cleared before each one.
        target.Clear();
        for (const std::string& id : row.Before)
            addBill(target, id.c_str(), row.Pending ? kBillPending : kBillOpen);
        TCustBills pushed;
        addBill(pushed, row.BillId, row.State);
        target.MergeBills(pushed);
        EXPECT_EQ(ids(target), row.After);
    }
}

TEST_F(BillsTest, MergeCopiesEveryFieldAndRecomputes)
{
    addBill(positions, "b7", kBillOpen);
    positions[0]->Stop = 1.1;
    TCustBills pushed;
    addBill(pushed, "B7", kBillOpen);
    pushed[0]->Stop = 1.15;
    pushed[0]->Prms = -2.5;
    // Changed is cleared first, so the later check passes only if MergeBills itself sets it.
    positions.Changed = false;
    positions.MergeBills(pushed);
    ASSERT_EQ(positions.Count(), 1);
    const TCustBillItem& b = *positions[0];
    EXPECT_EQ(b.BillId, "B7"); // the pushed record's spelling
    EXPECT_EQ(b.Stop, 1.15);
    EXPECT_EQ(b.Prms, -2.5);
    EXPECT_DOUBLE_EQ(b.ClosePrice, 1.2050);
    EXPECT_EQ(b.pips, 50);
    EXPECT_TRUE(positions.Changed);
}

// Ids match regardless of case. FindBill takes the first match, and IndexOfBill sets index to -1
// on a miss. RemoveBill does nothing for an unknown id.
TEST_F(BillsTest, FindersIgnoreLetterCase)
{
    addBill(positions, "Ab1", kBillOpen);
    addBill(positions, "X", kBillOpen);
    addBill(positions, "aB1", kBillOpen);
    TCustBillItem* b = nullptr;
    ASSERT_TRUE(positions.FindBill("AB1", b));
    EXPECT_EQ(b, positions[0]); // first from the start
    int index = -1;
    EXPECT_TRUE(positions.IndexOfBill("x", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(positions.IndexOfBill("none", index));
    EXPECT_EQ(index, -1);
    positions.RemoveBill("ab1"); // the last match
    EXPECT_EQ(ids(positions), (std::vector<std::string> { "Ab1", "X" }));
    positions.RemoveBill("none");
    EXPECT_EQ(positions.Count(), 2);
}

// After the filter, C01 loses only a product whose first matching parameter has CanTrade 0
// (XAGUSD). USDJPY stays because only C02 has a parameter for it. XAUUSD stays because its
// CanTrade 1 row comes before the "c01"/"xauusd" row with 0.
TEST(Products, CompanyFilter)
{
    TCompParams comp;
    TProducts products;
    products.SetCompParams(&comp);
    for (const char* s : { "XAUUSD", "XAGUSD", "EURUSD", "USDJPY" })
        test::addProduct(products, s, 1, 2, 0.01);
    const struct {
        const char* CompId;
        const char* Symbol;
        int32_t CanTrade;
    } params[] = {
        { "C01", "xagusd", 0 }, // differs in case: still matches
        { "C01", "EURUSD", 1 }, { "C02", "USDJPY", 0 }, // another company's
        { "C01", "XAUUSD", 1 }, { "c01", "xauusd", 0 }, // only the first match counts
    };
    for (const auto& p : params) {
        TCompParamItem* item = comp.Add();
        item->CompId = p.CompId;
        item->Symbol = p.Symbol;
        item->CanTrade = p.CanTrade;
    }
    products.ApplyCompanyFilter("C01");
    std::vector<std::string> left;
    for (int i = 0; i < products.Count(); ++i)
        left.push_back(products[i]->Symbol);
    EXPECT_EQ(left, (std::vector<std::string> { "XAUUSD", "EURUSD", "USDJPY" }));

    // With no parameter for a company and symbol pair, trading is allowed.
    EXPECT_TRUE(comp.CompanyCanTrade("C09", "EURUSD")); // no parameter at all
    TCompParamItem* found = nullptr;
    EXPECT_TRUE(comp.FindCompParam("c02", "usdjpy", found));
    // comp[2] is the third item added, the C02/USDJPY row, found here with both keys in another
    // case.
    EXPECT_EQ(found, comp[2]);
}

// AmountToLots divides the amount by the product's DAmount: 250 / 100 = 2.5. An unknown symbol, or
// a DAmount of 0, gives 0 lots.
TEST(Products, LookupsOfUnknownSymbols)
{
    TProducts products;
    TProductItem* gold = test::addProduct(products, "XAUUSD", 4, 2, 0.01);
    gold->sName = "gold";
    gold->DAmount = 100;
    test::addProduct(products, "NODAM", 1, 2, 0.01)->DAmount = 0;

    const struct {
        const char* Symbol;
        double Amount;
        double Lots;
    } rows[] = { { "XAUUSD", 250, 2.5 }, { "xauusd", 100, 1 }, { "UNKNOWN", 100, 0 }, { "NODAM", 100, 0 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Symbol);
        EXPECT_DOUBLE_EQ(products.AmountToLots(row.Symbol, row.Amount), row.Lots);
    }
    // ProductName falls back to the symbol as passed when no product matches.
    EXPECT_EQ(products.ProductName("xauUSD"), "gold");
    EXPECT_EQ(products.ProductName("ZZZ"), "ZZZ");
    // p starts on a real product, so the check proves that a miss sets it to nullptr.
    TProductItem* p = gold;
    EXPECT_FALSE(products.FindProduct("ZZZ", p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(products.ProductOf("ZZZ"), nullptr);
}

TEST(Products, BidOrAsk)
{
    TProductItem p;
    p.Bid = 1;
    p.Ask = 2;
    EXPECT_EQ(p.BidOrAsk(true), 1);
    EXPECT_EQ(p.BidOrAsk(false), 2);
}

} // namespace
} // namespace zeb
