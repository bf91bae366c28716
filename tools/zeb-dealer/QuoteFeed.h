#pragma once
// The dealer's prices: a seeded random walk per product, forced prices from
// the control channel, and chart history that ends at the live price.

#include "model/Products.h"
#include "model/Protocol.h"
#include "model/TickRec.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zeb::dealer {

class TQuoteFeed {
public:
    // One walker per product of Products, in product order, starting at the
    // product's current Bid.
    TQuoteFeed(TProducts& Products, uint64_t Seed);

    // The next quote of product Index: one step of its walk.
    TTickRec Step(int Index);
    // A quote at the given prices (the walk continues from there). False for
    // an unknown symbol or prices that are not positive.
    bool Force(const std::string& Symbol, double Bid, double Ask, TTickRec& Tick);
    int Count() const { return static_cast<int>(m_walkers.size()); }

    uint64_t Seed() const { return m_seed; }

private:
    struct TWalker {
        std::string Symbol;
        int Digit = 0;
        double Spread = 0;
        double Anchor = 0; // the walk is pulled gently back to it
        double Bid = 0;
        double High = 0;
        double Low = 0;
    };
    TTickRec makeTick(TWalker& W, double Bid, double Ask);

    TProducts& m_products;
    uint64_t m_seed;
    std::mt19937_64 m_rng;
    std::vector<TWalker> m_walkers;
};

// The bars of a reply for Product and Period, the newest starting at the bar
// that holds NowUnix and closing at LastBid; deterministic for one Seed.
// Periods of a day and longer are cut to what fits in five years.
std::string BuildChartBars(
    const TProductItem& Product, int32_t Period, double LastBid, int64_t NowUnix, uint64_t Seed);
// The start of the bar that holds T (seconds) for Period minutes.
int64_t ChartBarStart(int64_t T, int32_t Period);

} // namespace zeb::dealer
