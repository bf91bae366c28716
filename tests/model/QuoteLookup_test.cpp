// The quote path's lookups and roundings held against the plain rules: the
// first match in list order, every match for the conversion prices,
// RoundTo to the last bit.
#include "ModelTestUtil.h"

#include "model/PriceMath.h"
#include "model/Products.h"
#include "model/TickContainer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zeb {
namespace {

TEST(PriceMath, RoundToDecimalsIsRoundTo)
{
    // The fixed seed makes every run draw the same 20000 prices, so a failing value repeats and
    // can be printed.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> price(-5000, 5000);
    for (int i = 0; i < 20000; ++i) {
        const double x = price(random);
        for (int32_t d : { -2, 0, 1, 2, 3, 4, 5, 23 })
            ASSERT_EQ(RoundToDecimals(x, d), RoundTo(x, -d)) << x << " " << d;
    }
    // Asking for 31 decimals leaves the value untouched.
    EXPECT_EQ(RoundToDecimals(1.23456, 31), 1.23456);
    // Ties round to even: 2.5 gives 2, and -3.5 gives -4.
    EXPECT_EQ(RoundInt32(2.5), 2);
    EXPECT_EQ(RoundInt32(-3.5), -4);
    // Out-of-range input saturates at the int32 limits, and NaN gives 0.
    EXPECT_EQ(RoundInt32(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundInt32(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundInt32(std::nan("")), 0);
    // Around the ends of the range.
    const struct {
        double X;
        int32_t Expected;
    } edges[] = {
        { 2147483646.5, 2147483646 },
        { 2147483647.4, 2147483647 },
        { 2147483647.5, 2147483647 },
        { -2147483647.5, -2147483648 },
        { -2147483648.0, -2147483648 },
        { -2147483648.4, -2147483648 },
        { -2147483649.0, -2147483648 },
        { std::numeric_limits<double>::infinity(), 2147483647 },
        { -std::numeric_limits<double>::infinity(), -2147483648 },
        { -0.5, 0 },
        { 0.5000000000000001, 1 },
    };
    for (const auto& e : edges)
        EXPECT_EQ(RoundInt32(e.X), e.Expected) << e.X;
}

// The plain rules, for comparison: the first product in list order, and the
// two conversion prices over every product of the symbol.
const TProductItem* plainFirst(const TProducts& List, std::string_view Symbol)
{
    // A linear scan that returns the first product whose symbol matches under SameText, or null
    // when none does.
    for (int i = 0; i < List.Count(); ++i)
        if (SameText(List[i]->Symbol, Symbol))
            return List[i];
    return nullptr;
}

// Every match is visited, and the last match of type 1 or 2 decides the result: type 1 gives the
// Bid, type 2 gives 1/Ask, or 1 when Ask is zero. A match of any other type returns 0 at once,
// even after an earlier match set a value. For example, adding a type-4 EURUSD after a type-1
// EURUSD turns its answer into 0.
double plainUSDPrice(const TProducts& List, std::string_view Symbol)
{
    double result = 0;
    for (int i = 0; i < List.Count(); ++i) {
        const TProductItem* p = List[i];
        if (!SameText(p->Symbol, Symbol))
            continue;
        if (p->itype == 1)
            result = p->Bid;
        else if (p->itype == 2)
            result = p->Ask != 0 ? 1.0 / p->Ask : 1.0;
        else
            return 0;
    }
    return result;
}

// Every match must be of type 1, or the answer is 0. The last match gives its mid-price rounded to
// four decimals, so bid 1.1 with ask 1.1002 gives 1.1001.
double plainMUSDPrice(const TProducts& List, std::string_view Symbol)
{
    double result = 0;
    for (int i = 0; i < List.Count(); ++i) {
        const TProductItem* p = List[i];
        if (!SameText(p->Symbol, Symbol))
            continue;
        if (p->itype != 1)
            return 0;
        result = RoundTo((p->Ask + p->Bid) / 2, -4);
    }
    return result;
}

// The product list changed between two quotes: every lookup answers as the
// plain search over the list as it now is.
TEST(ProductLookup, FollowsTheListBetweenQuotes)
{
    // Besides the listed products, this covers an unknown symbol, an 11-character symbol and the
    // empty string.
    const char* const symbols[]
        = { "EURUSD", "USDJPY", "GBPUSD", "XAUUSD", "EURJPY", "AUDUSD", "NOSUCH", "LONGSYMBOL1", "" };
    struct Row {
        const char* Name;
        std::function<void(TProducts&)> Change;
    };
    const Row rows[] = {
        { "nothing", [](TProducts&) {} },
        { "product added", [](TProducts& L) { test::addProduct(L, "AUDUSD", 1, 4, 0.0001, 0.71, 0.7102); } },
        { "product deleted", [](TProducts& L) { L.Delete(0); } },
        { "earlier product of the same symbol inserted",
            [](TProducts& L) {
                // A lower-case copy inserted at the front becomes the first match for USDJPY,
                // ahead of the product already in the list.
                TProductItem* p = L.Insert(0);
                p->Symbol = "usdjpy";
                p->itype = 1;
                p->Digit = 4;
                p->Bid = 0.0066;
                p->Ask = 0.0068;
            } },
        { "later product of the same symbol added",
            [](TProducts& L) { test::addProduct(L, "GbpUsd", 1, 4, 0.0001, 1.31, 1.3102); } },
        { "a reference of another quote type added",
            [](TProducts& L) { test::addProduct(L, "EURUSD", 4, 4, 0.0001, 1.1, 1.1002); } },
        { "whole list replaced",
            [](TProducts& L) {
                TProducts other;
                test::addProduct(other, "XAUUSD", 1, 2, 0.01, 1900, 1900.5);
                test::addProduct(other, "EURUSD", 2, 4, 0.0001, 1.2, 1.2002);
                L.Assign(other);
            } },
        { "cleared", [](TProducts& L) { L.Clear(); } },
        { "symbol set after a lookup",
            [](TProducts& L) {
                TProductItem* p = L.Add();
                // The lookup runs while the added product still has no name; the checks below must
                // still find it under the name it is given afterwards.
                L.ProductOf("EURUSD"); // looked up before the new product has its name
                p->Symbol = "AUDUSD";
                p->itype = 1;
                p->Bid = 0.7;
                p->Ask = 0.7002;
            } },
        { "second product of a symbol named after a lookup",
            [](TProducts& L) {
                TProductItem* p = L.Add();
                L.ProductOf("EURUSD");
                p->Symbol = "EURUSD";
                p->itype = 4;
            } },
        { "renamed in place",
            [](TProducts& L) {
                // The rename comes after a lookup has been made, so an answer remembered from that
                // lookup would point at the wrong product.
                L.ProductOf("EURUSD");
                L[3]->Symbol = "AUDUSD";
            } },
        { "long symbol added",
            [](TProducts& L) { test::addProduct(L, "LONGSYMBOL1", 1, 4, 0.0001, 2, 2.0002); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TProducts products;
        test::addProduct(products, "EURUSD", 1, 4, 0.0001, 1.1, 1.1002);
        test::addProduct(products, "USDJPY", 2, 2, 0.01, 150, 150.02);
        test::addProduct(products, "GBPUSD", 1, 4, 0.0001, 1.3, 1.3002);
        test::addProduct(products, "XAUUSD", 4, 2, 0.01, 1900, 1900.4);
        TProductItem* cross = test::addProduct(products, "EURJPY", 3, 2, 0.01, 165, 165.02);
        cross->RefSymbol = "USDJPY";
        cross->CurrRefSymbol = "EURUSD";
        const auto quote = [&](std::size_t Number, double Bid) {
            products.UpdateTick(test::makeTick(symbols[Number], Bid, Bid + 0.0002));
        };
        // Quoting every symbol once before the change means each lookup has already been exercised
        // on the old list.
        for (std::size_t n = 0; n < std::size(symbols); ++n)
            quote(n, 1.5);

        row.Change(products);
        for (std::size_t n = 0; n < std::size(symbols); ++n) {
            const char* s = symbols[n];
            SCOPED_TRACE(s);
            EXPECT_EQ(products.ProductOf(s), plainFirst(products, s));
            EXPECT_EQ(products.GetSymbolUSDPrice(s), plainUSDPrice(products, s));
            EXPECT_EQ(products.GetCrossSymbolMUSDPrice(s), plainMUSDPrice(products, s));
            // The quote reaches the first product of its symbol and no other.
            std::vector<double> before;
            for (int i = 0; i < products.Count(); ++i)
                before.push_back(products[i]->Bid);
            // The target is the first product that matches the symbol's first 8 characters. For
            // "LONGSYMBOL1" that is "LONGSYMB", which no product carries, so that quote must leave
            // every Bid as it was.
            const TProductItem* first = plainFirst(products, std::string_view(s).substr(0, 8));
            quote(n, 1.7);
            for (int i = 0; i < products.Count(); ++i)
                EXPECT_EQ(
                    products[i]->Bid, products[i] == first ? RoundTo(1.7, -products[i]->Digit) : before[i])
                    << i;
        }
    }
}

// The quote store finds a record's symbol whatever changed since the last
// record.
TEST(TickLookup, FollowsTheSymbols)
{
    // Records the symbol of each tick that the store forwards, spelled exactly as the tick carried
    // it.
    struct Recorder : TCollectionEx, TQuoteListener {
        std::unique_ptr<TCollectionItemEx> NewItem() const override
        {
            return std::make_unique<TCollectionItemEx>();
        }
        void UpdateTick(const TTickRec& Tick) override { Symbols.emplace_back(Tick.SymbolView()); }
        std::vector<std::string> Symbols;
    };
    TTickContainer store;
    Recorder recorder;
    store.AddListener(&recorder);
    store.SetActive(true);
    store.AddSymbol("EURUSD", "EURUSD", 0.0001, 2);
    store.ApplyTick(test::makeTick("eurusd", 1.1, 1.2));
    // USDJPY is not yet in the store, so this tick is not forwarded; the expected list holds
    // USDJPY only once, from the second tick.
    store.ApplyTick(test::makeTick("USDJPY", 150, 150.02)); // unknown yet
    store.AddSymbol("USDJPY", "USDJPY", 0.01, 2);
    store.ApplyTick(test::makeTick("USDJPY", 150, 150.02));
    // A name set in place after the index was built.
    TSymbolTicks* late = store.Add();
    store.ApplyTick(test::makeTick("EURUSD", 1.1, 1.2));
    late->Symbol = "XAUUSD";
    store.ApplyTick(test::makeTick("XAUUSD", 1900, 1900.5));
    store[0]->Symbol = "GBPUSD";
    // After store[0] has been renamed to GBPUSD, an EURUSD tick matches no entry and is not
    // forwarded.
    store.ApplyTick(test::makeTick("EURUSD", 1.1, 1.2));
    store.ApplyTick(test::makeTick("GBPUSD", 1.3, 1.3002));
    EXPECT_EQ(
        recorder.Symbols, (std::vector<std::string> { "eurusd", "USDJPY", "EURUSD", "XAUUSD", "GBPUSD" }));
    // store[0] took the ticks for "eurusd", "EURUSD" and then "GBPUSD", which makes three.
    EXPECT_EQ(store[0]->TickCount(), 3);
    EXPECT_EQ(store[1]->TickCount(), 1);
    EXPECT_EQ(late->TickCount(), 1);
}

} // namespace
} // namespace zeb
