#include "QuoteFeed.h"

#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zeb::dealer {

namespace {

uint64_t mixSeed(uint64_t Seed, const std::string& Symbol, int32_t Period)
{
    uint64_t h = Seed ^ 0x9E3779B97F4A7C15ull;
    for (char c : Symbol)
        h = (h ^ static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)))) * 0x100000001B3ull;
    return h ^ (static_cast<uint64_t>(static_cast<uint32_t>(Period)) << 32);
}

constexpr int64_t kDay = 86400;

} // namespace

TQuoteFeed::TQuoteFeed(TProducts& Products, uint64_t Seed)
    : m_products(Products)
    , m_seed(Seed)
    , m_rng(Seed)
{
    for (int i = 0; i < Products.Count(); ++i) {
        const TProductItem* p = Products[i];
        TWalker w;
        w.Symbol = p->Symbol;
        w.Digit = p->Digit;
        w.Spread = p->Ask > p->Bid ? p->Ask - p->Bid : p->Pips * p->dUnit;
        w.Anchor = w.Bid = w.High = w.Low = p->Bid;
        m_walkers.push_back(w);
    }
}

TTickRec TQuoteFeed::makeTick(TWalker& W, double Bid, double Ask)
{
    TTickRec t;
    t.SetSymbol(W.Symbol);
    t.Bid = RoundToDecimals(Bid, W.Digit);
    t.Ask = RoundToDecimals(Ask, W.Digit);
    t.Direction = t.Bid > W.Bid ? 1 : t.Bid < W.Bid ? -1 : 0;
    W.Bid = t.Bid;
    W.High = std::max(W.High, t.Bid);
    W.Low = W.Low > 0 ? std::min(W.Low, t.Bid) : t.Bid;
    t.High = W.High;
    t.Low = W.Low;
    t.Time = static_cast<uint32_t>(NowUnix());
    return t;
}

TTickRec TQuoteFeed::Step(int Index)
{
    TWalker& w = m_walkers.at(static_cast<std::size_t>(Index));
    const double unit = std::pow(10.0, -w.Digit);
    std::normal_distribution<double> step(0.0, std::max(w.Bid * 0.0001, unit));
    double bid = w.Bid + step(m_rng) + (w.Anchor - w.Bid) * 0.002;
    bid = std::max(bid, unit * 10);
    return makeTick(w, bid, bid + w.Spread);
}

bool TQuoteFeed::Force(const std::string& Symbol, double Bid, double Ask, TTickRec& Tick)
{
    if (!(Bid > 0) || !(Ask > 0))
        return false;
    for (TWalker& w : m_walkers) {
        if (SameText(w.Symbol, Symbol)) {
            Tick = makeTick(w, Bid, Ask);
            w.Spread = std::max(0.0, Tick.Ask - Tick.Bid);
            w.Anchor = Tick.Bid;
            return true;
        }
    }
    return false;
}

int64_t ChartBarStart(int64_t T, int32_t Period)
{
    if (Period <= 0)
        return T;
    const int64_t day = T >= 0 ? T / kDay : (T - kDay + 1) / kDay;
    if (Period < kPeriodD1)
        return T - ((T % (Period * 60LL)) + Period * 60LL) % (Period * 60LL);
    if (Period == kPeriodD1)
        return day * kDay;
    if (Period == kPeriodW1) {
        const int64_t weekday = ((day + 4) % 7 + 7) % 7; // 1970-01-01 was a Thursday; Sunday is 0
        return (day - weekday) * kDay;
    }
    if (Period == kPeriodMN) {
        using namespace std::chrono;
        const year_month_day ymd { sys_days { days { day } } };
        return sys_days { ymd.year() / ymd.month() / 1 }.time_since_epoch().count() * kDay;
    }
    return T - T % (Period * 60LL);
}

namespace {

// The start of the bar before the one starting at Start.
int64_t previousBarStart(int64_t Start, int32_t Period)
{
    if (Period == kPeriodMN) {
        using namespace std::chrono;
        const year_month_day ymd { sys_days { days { Start / kDay } } };
        const year_month_day prev = ymd.year() / ymd.month() / 1 - months { 1 };
        return sys_days { prev }.time_since_epoch().count() * kDay;
    }
    return Start - Period * 60LL;
}

// A product's typical move in a day, 0.6 % to 1.2 % of its price, fixed by
// its symbol so that every period and every seed agree on its temper.
double dailyVolatility(const std::string& Symbol)
{
    const uint64_t h = mixSeed(0, Symbol, 0);
    return 0.006 + 0.006 * static_cast<double>((h >> 11) % 1000) / 1000.0;
}

// Quiet nights, busy afternoons: the activity of the hour a bar starts in,
// about 1 on average over a day.
double sessionFactor(int64_t Start)
{
    static constexpr double kByHour[24] = { 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
        1.35, 1.35, 1.35, 1.35, 1.1, 1.1, 1.1, 1.1, 0.8, 0.8, 0.8 };
    const int64_t secondOfDay = ((Start % kDay) + kDay) % kDay;
    return kByHour[secondOfDay / 3600];
}

struct TBarPath {
    double Open = 0, High = 0, Low = 0, Close = 0; // log prices
    double Ticks = 0;
};

} // namespace

std::string BuildChartBars(
    const TProductItem& Product, int32_t Period, double LastBid, int64_t NowUnix, uint64_t Seed)
{
    if (Period <= 0 || !(LastBid > 0))
        return {};
    // The terminal drops bars older than five years.
    const int64_t horizon = NowUnix - 5 * 365 * kDay + 30 * kDay;
    std::vector<int64_t> starts;
    int64_t start = ChartBarStart(NowUnix, Period);
    while (static_cast<int>(starts.size()) < kChartMaxBars && start > horizon) {
        starts.push_back(start);
        start = previousBarStart(start, Period);
    }
    std::reverse(starts.begin(), starts.end());
    const std::size_t n = starts.size();

    std::mt19937_64 rng(mixSeed(Seed, Product.Symbol, Period));
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::exponential_distribution<double> overshoot(1.0);

    // The walk runs on log prices, so moves are proportional to the price,
    // and a bar's spread grows with the square root of its length.
    const double sigma = dailyVolatility(Product.Symbol) * std::sqrt(static_cast<double>(Period) / 1440.0);
    const bool intraday = Period < 240;
    // Each bar is walked in sub-steps so that its high and low are those of
    // a path through the bar, not independent slivers around the body.
    constexpr int kSteps = 12;
    const double stepScale = 1.0 / std::sqrt(static_cast<double>(kSteps));
    // Pull back towards the start over about half the history, so that the
    // chart wanders without running off.
    const double pull = 1.5 / static_cast<double>(std::max<std::size_t>(n, 2));

    std::vector<TBarPath> bars(n);
    double level = 0; // log price relative to the first open
    double trend = 0; // drift per bar, in units of the bar's volatility
    double regime = 0; // log of the volatility multiplier: calm and busy spells
    for (std::size_t i = 0; i < n; ++i) {
        regime = 0.95 * regime + 0.1 * gauss(rng);
        trend = 0.98 * trend + 0.025 * gauss(rng);
        double vol = sigma * std::exp(regime - 0.05);
        if (intraday)
            vol *= sessionFactor(starts[i]);
        // Small gaps only: most bars open where the last one closed.
        if (i > 0 && uniform(rng) < 0.25)
            level += 0.03 * vol * gauss(rng);
        TBarPath& b = bars[i];
        b.Open = b.High = b.Low = level;
        const double drift = (trend * vol - pull * level) / kSteps;
        // Now and then a bar with a shock in it.
        const int jumpAt = uniform(rng) < 0.015 ? static_cast<int>(uniform(rng) * kSteps) : -1;
        for (int k = 0; k < kSteps; ++k) {
            level += drift + vol * stepScale * gauss(rng);
            if (k == jumpAt)
                level += 3.0 * vol * gauss(rng);
            b.High = std::max(b.High, level);
            b.Low = std::min(b.Low, level);
        }
        b.Close = level;
        // The path between sub-steps reaches a little beyond them.
        b.High += 0.4 * vol * stepScale * overshoot(rng);
        b.Low -= 0.4 * vol * stepScale * overshoot(rng);
        const double activity = (b.High - b.Low) / std::max(sigma, 1e-12);
        b.Ticks = std::max(1.0, std::round(30.0 * Period * activity * std::exp(0.3 * gauss(rng))));
    }

    // Shift the walk so that the newest bar closes at the live price.
    const int digit = Product.Digit;
    const double unit = std::pow(10.0, -digit);
    const double shift = n > 0 ? std::log(LastBid) - bars[n - 1].Close : 0;
    auto price = [&](double Log) { return std::max(RoundToDecimals(std::exp(Log + shift), digit), unit); };
    std::string out(n * kHistoryBarSize, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const TBarPath& b = bars[i];
        const double o = price(b.Open);
        const double c = i + 1 == n ? LastBid : price(b.Close);
        const double hi = std::max(price(b.High), std::max(o, c));
        const double lo = std::clamp(price(b.Low), std::min(unit, std::min(o, c)), std::min(o, c));
        THistoryBar bar;
        bar.Time = static_cast<uint32_t>(starts[i]);
        bar.Open = o;
        bar.Low = lo;
        bar.High = hi;
        bar.Close = c;
        // The tick count travels as a double in the bar's extra bytes.
        writeLeDouble(bar.Extra.data(), b.Ticks);
        bar.Encode(reinterpret_cast<uint8_t*>(out.data()) + i * kHistoryBarSize);
    }
    return out;
}

} // namespace zeb::dealer
