// The demo dealer's chart history, without sockets: for every product of its
// data and every period, bars that hold together like a market's and end at
// the live price.

#include "zeb-dealer/DealerData.h"
#include "zeb-dealer/QuoteFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zeb::dealer {
namespace {

struct TBar {
    uint32_t Time = 0;
    double Open = 0, Low = 0, High = 0, Close = 0, Extra = 0;
    double Range() const { return High - Low; }
};

std::vector<TBar> decode(const std::string& S)
{
    std::vector<TBar> bars;
    for (std::size_t at = 0; at + kHistoryBarSize <= S.size(); at += kHistoryBarSize) {
        TBar b;
        std::memcpy(&b.Time, S.data() + at, 4);
        std::memcpy(&b.Open, S.data() + at + 4, 8);
        std::memcpy(&b.Low, S.data() + at + 12, 8);
        std::memcpy(&b.High, S.data() + at + 20, 8);
        std::memcpy(&b.Close, S.data() + at + 28, 8);
        std::memcpy(&b.Extra, S.data() + at + 36, 8);
        bars.push_back(b);
    }
    return bars;
}

double median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    const auto mid = V.begin() + static_cast<std::ptrdiff_t>(V.size() / 2);
    std::nth_element(V.begin(), mid, V.end());
    return *mid;
}

double quantile(std::vector<double> V, double Q)
{
    std::sort(V.begin(), V.end());
    return V[static_cast<std::size_t>(Q * static_cast<double>(V.size() - 1))];
}

constexpr int32_t kPeriods[] = { 1, 5, 15, 30, 60, 240, 1440, 10080, 43200 };
constexpr int64_t kNow = 1715175420; // 2024-05-08 13:37:00, a Wednesday
constexpr uint64_t kSeed = 7;

// The products the dealer serves from its demo data files.
class DealerHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string note;
        loadDealerData(m_data, ZEB_SOURCE_DIR "/resources/demo", "", note);
        ASSERT_TRUE(note.empty()) << note;
        ASSERT_GT(m_data.Products.Count(), 5);
    }
    std::vector<const TProductItem*> products() const
    {
        std::vector<const TProductItem*> all;
        for (int i = 0; i < m_data.Products.Count(); ++i)
            all.push_back(m_data.Products[i]);
        return all;
    }
    TDealerData m_data;
};

TEST_F(DealerHistory, EveryProductAndPeriodHoldsWellFormedBars)
{
    // A product priced at a few units of its last digit besides the real
    // ones: rounding must not reach zero or turn a bar inside out.
    TProductItem* tiny = m_data.Products.Add();
    tiny->Symbol = tiny->DSymbol = "TINY";
    tiny->Digit = 2;
    tiny->Bid = 0.03;
    for (const TProductItem* p : products()) {
        const double scale = std::pow(10.0, p->Digit);
        for (int32_t period : kPeriods) {
            SCOPED_TRACE(p->Symbol + " " + std::to_string(period));
            const std::string reply = BuildChartBars(*p, period, p->Bid, kNow, kSeed);
            ASSERT_EQ(reply.size() % kHistoryBarSize, 0u);
            const std::vector<TBar> bars = decode(reply);
            ASSERT_FALSE(bars.empty());
            ASSERT_LE(bars.size(), static_cast<std::size_t>(kChartMaxBars));
            if (period <= 1440) {
                EXPECT_EQ(bars.size(), static_cast<std::size_t>(kChartMaxBars));
            }
            EXPECT_GT(static_cast<int64_t>(bars.front().Time), kNow - 5 * 365 * 86400);
            EXPECT_EQ(bars.back().Time, ChartBarStart(kNow, period));
            EXPECT_EQ(bars.back().Close, p->Bid);
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const TBar& b = bars[i];
                SCOPED_TRACE(i);
                ASSERT_EQ(b.Time, ChartBarStart(b.Time, period));
                if (i > 0) {
                    ASSERT_GT(b.Time, bars[i - 1].Time);
                    if (period < 1440) { // the walk runs round the clock: no holes
                        ASSERT_EQ(b.Time - bars[i - 1].Time, static_cast<uint32_t>(period * 60));
                    }
                }
                for (double v : { b.Open, b.Low, b.High, b.Close }) {
                    ASSERT_TRUE(std::isfinite(v));
                    ASSERT_GT(v, 0);
                    ASSERT_NEAR(v * scale, std::round(v * scale), 1e-6) << v;
                }
                ASSERT_GE(b.High, std::max(b.Open, b.Close));
                ASSERT_LE(b.Low, std::min(b.Open, b.Close));
                ASSERT_GE(b.Extra, 1);
                ASSERT_EQ(b.Extra, std::round(b.Extra));
            }
        }
    }
}

TEST_F(DealerHistory, BarsHaveBodiesWicksAndSmallGaps)
{
    for (const TProductItem* p : products()) {
        for (int32_t period : kPeriods) {
            SCOPED_TRACE(p->Symbol + " " + std::to_string(period));
            const std::vector<TBar> bars = decode(BuildChartBars(*p, period, p->Bid, kNow, kSeed));
            ASSERT_GT(bars.size(), 50u);
            std::vector<double> ranges, gaps, bodyShare, wickShare;
            int overlapping = 0;
            for (std::size_t i = 0; i < bars.size(); ++i) {
                const TBar& b = bars[i];
                ranges.push_back(b.Range());
                if (b.Range() > 0) {
                    bodyShare.push_back(std::abs(b.Close - b.Open) / b.Range());
                    wickShare.push_back(1 - bodyShare.back());
                }
                if (i > 0) {
                    const TBar& prev = bars[i - 1];
                    gaps.push_back(std::abs(b.Open - prev.Close));
                    overlapping += b.Low <= prev.High && b.High >= prev.Low;
                }
            }
            const double typical = median(ranges);
            ASSERT_GT(typical, 0);
            // Each bar opens about where the last one closed and trades
            // through part of its range.
            EXPECT_LE(median(gaps), 0.1 * typical);
            EXPECT_GE(overlapping, static_cast<int>(0.85 * static_cast<double>(gaps.size())));
            // Bodies and wicks both take a real share of a bar.
            EXPECT_GT(median(bodyShare), 0.2);
            EXPECT_LT(median(bodyShare), 0.8);
            EXPECT_GT(median(wickShare), 0.2);
            // Quiet and busy bars, not one size repeated: the busiest tenth
            // spans about twice the quietest tenth or more.
            EXPECT_GT(quantile(ranges, 0.9), 1.8 * quantile(ranges, 0.1));
            // The chart wanders: the closes are not stuck near one price.
            double lo = bars[0].Close, hi = bars[0].Close;
            for (const TBar& b : bars) {
                lo = std::min(lo, b.Close);
                hi = std::max(hi, b.Close);
            }
            EXPECT_GT(hi - lo, 3 * typical);
        }
    }
}

TEST_F(DealerHistory, MovesScaleWithPriceAndSquareRootOfPeriod)
{
    for (const TProductItem* p : products()) {
        SCOPED_TRACE(p->Symbol);
        // A bar's typical range as a share of the price, per square root of
        // a day: the same figure for every period of one product.
        std::vector<double> perDay;
        for (int32_t period : kPeriods) {
            const std::vector<TBar> bars = decode(BuildChartBars(*p, period, p->Bid, kNow, kSeed));
            std::vector<double> share;
            for (const TBar& b : bars)
                share.push_back(b.Range() / b.Close);
            perDay.push_back(median(share) / std::sqrt(period / 1440.0));
        }
        const double d1 = perDay[6];
        // A day's bar spans about half a percent to a few percent of the price.
        EXPECT_GT(d1, 0.004);
        EXPECT_LT(d1, 0.04);
        for (std::size_t i = 0; i < perDay.size(); ++i) {
            SCOPED_TRACE(kPeriods[i]);
            EXPECT_GT(perDay[i], d1 / 2.5);
            EXPECT_LT(perDay[i], d1 * 2.5);
        }
    }
}

TEST_F(DealerHistory, OneSeedOneHistoryEndingAtTheLivePrice)
{
    const TProductItem* gold = products().front();
    const std::string once = BuildChartBars(*gold, 30, gold->Bid, kNow, kSeed);
    EXPECT_EQ(BuildChartBars(*gold, 30, gold->Bid, kNow, kSeed), once);
    EXPECT_NE(BuildChartBars(*gold, 30, gold->Bid, kNow, kSeed + 1), once);

    // Wherever the live price has gone, the newest bar closes there and the
    // history keeps its shape around it.
    for (double live : { gold->Bid * 0.5, gold->Bid + 0.01, gold->Bid * 3 }) {
        SCOPED_TRACE(live);
        const double bid = std::round(live * 100) / 100;
        const std::vector<TBar> bars = decode(BuildChartBars(*gold, 30, bid, kNow, kSeed));
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars.back().Close, bid);
        EXPECT_GE(bars.back().High, bid);
        EXPECT_LE(bars.back().Low, bid);
        EXPECT_LE(std::abs(bars.back().Open - bars[bars.size() - 2].Close), 0.01 * bid);
    }
    // No history without a price or a period.
    EXPECT_TRUE(BuildChartBars(*gold, 30, 0, kNow, kSeed).empty());
    EXPECT_TRUE(BuildChartBars(*gold, 0, gold->Bid, kNow, kSeed).empty());
}

} // namespace
} // namespace zeb::dealer
