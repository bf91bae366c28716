#pragma once
// The bars of one chart: the history of one product and period from the chart
// data server, kept up to date from the live quotes.
//
// Request (message 100) and reply as model/Protocol.h lays them out; the
// request goes with bytes 96..103 zero.
//
// Times are seconds since 1970-01-01 00:00 of the local clock, decoded as a
// calendar date and time without any time-zone shift.

#include "model/Protocol.h"
#include "model/TickRec.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeb {

class TIPClientBase;

// A daily bar stays open until this time of the following day.
inline constexpr int32_t kDayEndSeconds = 6 * 3600;

// One bar as it came, with the Bid and Ask of the last quote applied to it (0
// for bars of the history).
struct TChartData : THistoryBar {
    double Bid = 0;
    double Ask = 0;
};

// The bar rules of a period. Periods other than the nine start a bar at the
// quote's own time and never share one.
uint32_t BarStartTime(int32_t Period, uint32_t T);
bool IsSameBar(int32_t Period, uint32_t BarStart, uint32_t T, int32_t DayEnd = kDayEndSeconds);

// The bars of a history reply body for Request: false, with Bars untouched,
// when the body is shorter than the header or names another data symbol
// (case-insensitive) or period. Every whole bar after the header is read;
// bars starting before NotBefore, and bars with a zero price, are dropped;
// the rest is sorted by Time.
bool ParseHistoryReply(const TChartRequest& Request, const uint8_t* Data, std::size_t Length,
    uint32_t NotBefore, std::vector<TChartData>& Bars);

// The local clock five calendar years back, in seconds since 1970: bars
// older than that are not shown.
uint32_t HistoryHorizon(double LocalNow);

class TChartDataContainer : public QObject {
    Q_OBJECT
public:
    explicit TChartDataContainer(QObject* Parent = nullptr);
    ~TChartDataContainer() override;

    // The product's trading symbol: quotes of other symbols are not applied.
    std::string Symbol;
    TChartRequest Request;

    // The chart data server and the proxy, copied into the connection at
    // every connect attempt.
    std::string Host;
    int Port = 4792;
    uint8_t ProxyType = 0; // 0 none, 1 HTTP tunnel, 2 SOCKS4, 3 SOCKS5
    std::string ProxyHost;
    int ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;

    // Seconds after midnight at which a daily bar closes the following day.
    int32_t DayEnd = kDayEndSeconds;
    // The local date and time (days since 1899-12-30); the tests set it.
    std::function<double()> LocalNow;

    std::function<void(TChartDataContainer* Sender)> OnDataLoaded;
    // Bar is valid during the call.
    std::function<void(TChartDataContainer* Sender, const TTickRec& Tick, bool IsNew, TChartData& Bar)>
        OnBarChanged;

    void SetRequest(const TChartRequest& Value) { Request = Value; }
    // Connects (up to four attempts of 5 s each, the event loop running) and
    // sends the request; nothing is sent when no attempt succeeds.
    void RequestHistory();
    // One reply body from the chart data server.
    void DoHistoryReply(int Length, const uint8_t* Data);
    // One quote record: updates the newest bar or appends one.
    void ApplyTick(const TTickRec& Tick);

    int BarCount() const { return static_cast<int>(m_bars.size()); }
    // Null when Index is out of range. Valid until the bars change.
    TChartData* GetBar(int Index);
    TChartData* LastBar() { return m_bars.empty() ? nullptr : &m_bars.back(); }
    const std::vector<TChartData>& Bars() const { return m_bars; }
    void ClearBars() { m_bars.clear(); }

    uint32_t BarStartTime(uint32_t T) const { return zeb::BarStartTime(Request.Period(), T); }
    bool IsSameBar(uint32_t BarStart, uint32_t T) const
    {
        return zeb::IsSameBar(Request.Period(), BarStart, T, DayEnd);
    }

    TIPClientBase* Client() const { return m_client; }

private:
    TIPClientBase* m_client; // a child of this object
    std::vector<TChartData> m_bars; // ascending by Time
};

} // namespace zeb
