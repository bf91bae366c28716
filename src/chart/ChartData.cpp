/*
 * Price bars for charts. Free functions align times to bar periods, decide whether a time belongs
 * to a bar, and parse a history reply into bars sorted by time. TChartDataContainer connects to
 * the history server on RequestHistory and sends the request. When the reply arrives,
 * DoHistoryReply replaces m_bars with the parsed bars and calls OnDataLoaded. ApplyTick then
 * extends the last bar or appends a new one for each tick of the container's symbol, reporting the
 * change through OnBarChanged.
 */
#include "chart/ChartData.h"

#include "Public/Utils.h"
#include "net/Framing.h"
#include "net/IPClientBase.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zeb {

namespace {

constexpr int64_t kDay = 86400;
// Day 40972 (days since 1899-12-30) is Sunday 2012-03-04: weeks run Sunday
// to Saturday from it.
constexpr int64_t kWeekAnchor = 40972 - static_cast<int64_t>(kUnixDateDelta);
constexpr int kConnectAttempts = 4;

// This rounds towards minus infinity, so days before the anchor still fall in the right week. For
// example, floorDiv(-1, 7) gives -1, not 0.
int64_t floorDiv(int64_t A, int64_t B)
{
    const int64_t q = A / B;
    return (A % B != 0 && (A < 0) != (B < 0)) ? q - 1 : q;
}

std::chrono::year_month_day dateOf(int64_t Day)
{
    return std::chrono::year_month_day { std::chrono::sys_days { std::chrono::days { Day } } };
}

int64_t weekOf(int64_t Day)
{
    return floorDiv(Day - kWeekAnchor, 7);
}

bool minutePeriod(int32_t P)
{
    return P == kPeriodM1 || P == kPeriodM5 || P == kPeriodM15 || P == kPeriodM30;
}

} // namespace

// Period counts minutes here. For example, with Period 15, 10:37:20 gives minute 37, and 37/15*15
// = 30, so the bar starts at 10:30:00. With Period 240, hour 13 gives 780/240*240/60 = 12, so the
// bar starts at 12:00. Periods not listed return T unchanged.
uint32_t BarStartTime(int32_t Period, uint32_t T)
{
    const int64_t t = T;
    const int64_t day = t / kDay;
    const int64_t dayStart = day * kDay;
    const int64_t hour = t % kDay / 3600;
    int64_t start = t;
    if (minutePeriod(Period)) {
        const int64_t minute = t % 3600 / 60;
        start = t - t % 3600 + minute / Period * Period * 60;
    } else if (Period == kPeriodH1 || Period == kPeriodH4) {
        start = dayStart + (hour * 60 / Period * Period / 60) * 3600;
    } else if (Period == kPeriodD1) {
        start = dayStart;
    } else if (Period == kPeriodW1) {
        // The week's number is counted from the anchor day, then turned back into that week's
        // first day.
        start = (weekOf(day) * 7 + kWeekAnchor) * kDay;
    } else if (Period == kPeriodMN) {
        const auto ymd = dateOf(day);
        start = std::chrono::sys_days { ymd.year() / ymd.month() / 1 }.time_since_epoch().count() * kDay;
    }
    // A week's start can lie before 1970 only for times in its first days.
    return static_cast<uint32_t>(std::max<int64_t>(start, 0));
}

bool IsSameBar(int32_t Period, uint32_t BarStart, uint32_t T, int32_t DayEnd)
{
    const int64_t b = BarStart;
    const int64_t t = T;
    if (minutePeriod(Period))
        return b / 3600 == t / 3600 && b % 3600 / 60 / Period == t % 3600 / 60 / Period;
    if (Period == kPeriodH1 || Period == kPeriodH4)
        return b / kDay == t / kDay && b % kDay / 3600 * 60 / Period == t % kDay / 3600 * 60 / Period;
    if (Period == kPeriodD1)
        return b <= t && t < (b / kDay + 1) * kDay + DayEnd;
    if (Period == kPeriodW1)
        return weekOf(b / kDay) == weekOf(t / kDay);
    if (Period == kPeriodMN) {
        const auto bd = dateOf(b / kDay);
        const auto td = dateOf(t / kDay);
        return bd.year() == td.year() && bd.month() == td.month();
    }
    // For an unknown period, no two times count as the same bar.
    return false;
}

bool ParseHistoryReply(const TChartRequest& Request, const uint8_t* Data, std::size_t Length,
    uint32_t NotBefore, std::vector<TChartData>& Bars)
{
    // A reply must at least echo the whole request. Its symbol and the period at byte 80 must
    // match this request, or the reply is rejected and Bars is left as it was.
    if (!Data || Length < static_cast<std::size_t>(kChartRequestSize))
        return false;
    if (!SameText(TChartRequest::DataSymbolOf(Data), Request.DataSymbol())
        || static_cast<int32_t>(readLe32(Data + 80)) != Request.Period())
        return false;
    std::vector<TChartData> bars;
    bars.reserve((Length - kChartRequestSize) / kHistoryBarSize);
    // Bars are fixed-size records after the echoed request, and any trailing partial record is
    // ignored.
    for (std::size_t at = kChartRequestSize; Length - at >= static_cast<std::size_t>(kHistoryBarSize);
         at += kHistoryBarSize) {
        const uint8_t* p = Data + at;
        TChartData b;
        static_cast<THistoryBar&>(b) = THistoryBar::Decode(p);
        // Bars older than NotBefore are dropped.
        if (b.Time < NotBefore)
            continue;
        // A price that is not a number could not be scaled or drawn either.
        bool usable = true;
        for (double v : { b.Open, b.Low, b.High, b.Close })
            usable = usable && v != 0 && std::isfinite(v);
        if (usable)
            bars.push_back(b);
    }
    // The sort is stable, so bars with equal times keep the order the server sent them in.
    std::stable_sort(
        bars.begin(), bars.end(), [](const TChartData& A, const TChartData& B) { return A.Time < B.Time; });
    // Bars is replaced only on success. A reply with no usable bars still succeeds and leaves Bars
    // empty.
    Bars = std::move(bars);
    return true;
}

uint32_t HistoryHorizon(double LocalNow)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(LocalNow, y, m, d, h, n, s, ms);
    y -= 5;
    // 29 February five years back is the 28th.
    if (m == 2 && d == 29)
        d = 28;
    const int64_t t = DateTimeToUnix(EncodeDateTime(y, m, d, h, n, s, ms));
    // Local times whose Unix value falls outside 32 bits are clamped to 0 or UINT32_MAX.
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, UINT32_MAX));
}

TChartDataContainer::TChartDataContainer(QObject* Parent)
    : QObject(Parent)
    , LocalNow([] { return Now(); })
    , m_client(new TIPClientBase(this))
{
    m_client->Compress = true;
    m_client->AutoReconnect = true;
    // Every received message is treated as a history reply.
    m_client->OnRevData = [this](TIPClientBase*, const std::string&, int Size, const uint8_t* Data, int) {
        DoHistoryReply(Size, Data);
    };
}

TChartDataContainer::~TChartDataContainer()
{
    // The callback is cleared before disconnecting, so nothing received during teardown reaches
    // DoHistoryReply.
    m_client->OnRevData = nullptr;
    m_client->SetConnected(false);
}

void TChartDataContainer::RequestHistory()
{
    const QPointer<TChartDataContainer> self(this);
    // At most kConnectAttempts tries are made. The connection settings are copied before each try,
    // so changes made during a wait are picked up.
    for (int i = 0; i < kConnectAttempts && !m_client->Connected(); ++i) {
        m_client->RemoteHost = Host;
        m_client->RemotePort = Port;
        m_client->FirewallType = ProxyType;
        m_client->FirewallHost = ProxyHost;
        m_client->FirewallPort = ProxyPort;
        m_client->FirewallUser = ProxyUser;
        m_client->FirewallPassword = ProxyPassword;
        m_client->SetConnected(true);
        // The wait runs the event loop: the chart may have been closed in it.
        if (!self)
            return;
    }
    if (!m_client->Connected())
        return;
    // The message is a 4-byte little-endian code followed by the request bytes. Bytes 96 to 103 of
    // the request are sent as zero.
    uint8_t body[4 + kChartRequestSize];
    writeLe32(body, static_cast<uint32_t>(kChartHistoryCode));
    std::memcpy(body + 4, Request.Bytes.data(), kChartRequestSize);
    std::fill_n(body + 4 + 96, 8, uint8_t(0));
    m_client->SendRaw(body, sizeof body);
}

void TChartDataContainer::DoHistoryReply(int Length, const uint8_t* Data)
{
    if (Length < 0)
        return;
    // The horizon is five years before the local time, and bars older than that are dropped.
    const uint32_t horizon = HistoryHorizon(LocalNow ? LocalNow() : Now());
    // A rejected reply keeps the bars already loaded and does not call OnDataLoaded.
    if (!ParseHistoryReply(Request, Data, static_cast<std::size_t>(Length), horizon, m_bars))
        return;
    if (OnDataLoaded)
        OnDataLoaded(this);
}

void TChartDataContainer::ApplyTick(const TTickRec& Tick)
{
    // Ticks do nothing until history has loaded, and ticks for other symbols are ignored.
    if (m_bars.empty() || !SameText(Tick.SymbolView(), Symbol))
        return;
    const double p = Tick.Bid;
    TChartData& last = m_bars.back();
    if (IsSameBar(last.Time, Tick.Time)) {
        last.Bid = Tick.Bid;
        last.Ask = Tick.Ask;
        // This is written as a negation so that a High that is not a number is also replaced.
        if (!(last.High >= p))
            last.High = p;
        // A Low of zero counts as unset.
        if (last.Low == 0 || last.Low > p)
            last.Low = p;
        last.Close = p;
        if (OnBarChanged)
            OnBarChanged(this, Tick, false, last);
        return;
    }
    TChartData bar;
    bar.Bid = Tick.Bid;
    bar.Ask = Tick.Ask;
    // A new bar starts at its period's aligned time, with all four prices set to the tick's bid.
    bar.Time = BarStartTime(Tick.Time);
    bar.Open = bar.Low = bar.High = bar.Close = p;
    m_bars.push_back(bar);
    if (OnBarChanged)
        OnBarChanged(this, Tick, true, m_bars.back());
}

TChartData* TChartDataContainer::GetBar(int Index)
{
    if (Index < 0 || Index >= BarCount())
        return nullptr;
    // The pointer stays valid only until m_bars changes, which happens when a tick appends a bar
    // or a reply replaces the list.
    return &m_bars[static_cast<std::size_t>(Index)];
}

} // namespace zeb
