#include "QuoteFeed.h"

#include "Public/Utils.h"
#include "model/PriceMath.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zeb::dealer {

namespace {

void putLe32(std::string& S, std::size_t At, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        S[At + static_cast<std::size_t>(i)] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

void putDouble(std::string& S, std::size_t At, double D)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &D, 8);
    for (int i = 0; i < 8; ++i)
        S[At + static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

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
    if (Period < 1440)
        return T - ((T % (Period * 60LL)) + Period * 60LL) % (Period * 60LL);
    if (Period == 1440)
        return day * kDay;
    if (Period == 10080) {
        const int64_t weekday = ((day + 4) % 7 + 7) % 7; // 1970-01-01 was a Thursday; Sunday is 0
        return (day - weekday) * kDay;
    }
    if (Period == 43200) {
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
    if (Period == 43200) {
        using namespace std::chrono;
        const year_month_day ymd { sys_days { days { Start / kDay } } };
        const year_month_day prev = ymd.year() / ymd.month() / 1 - months { 1 };
        return sys_days { prev }.time_since_epoch().count() * kDay;
    }
    return Start - Period * 60LL;
}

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

    std::mt19937_64 rng(mixSeed(Seed, Product.Symbol, Period));
    const double vol = 0.0004 * std::sqrt(static_cast<double>(std::min(Period, 43200)));
    std::normal_distribution<double> move(0.0, vol);
    std::uniform_real_distribution<double> wick(0.0, vol / 2);
    std::uniform_int_distribution<int> ticks(10, 500);

    // Walk backwards from the live price, so that the newest bar closes at it.
    const std::size_t n = starts.size();
    std::vector<double> open(n), close(n);
    double c = LastBid;
    for (std::size_t i = n; i-- > 0;) {
        close[i] = c;
        open[i] = c * std::exp(move(rng));
        c = open[i];
    }
    const int digit = Product.Digit;
    const double unit = std::pow(10.0, -digit);
    std::string out(n * kChartBarSize, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const double o = std::max(RoundToDecimals(open[i], digit), unit);
        const double cl = std::max(RoundToDecimals(close[i], digit), unit);
        const double hi = RoundToDecimals(std::max(o, cl) * (1 + wick(rng)), digit);
        const double lo = std::max(RoundToDecimals(std::min(o, cl) * (1 - wick(rng)), digit), unit);
        const std::size_t at = i * kChartBarSize;
        putLe32(out, at, static_cast<uint32_t>(starts[i]));
        putDouble(out, at + 4, o);
        putDouble(out, at + 12, lo);
        putDouble(out, at + 20, std::max(hi, std::max(o, cl)));
        putDouble(out, at + 28, cl);
        putDouble(out, at + 36, ticks(rng));
    }
    return out;
}

} // namespace zeb::dealer
