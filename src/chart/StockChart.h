#pragma once
// TfrmStockChart: one chart tab's content. It joins a chart data container
// to a chart control: asks for history when the product or period changes,
// hands the bars to the chart, passes live quotes to the container and the
// bar changes they cause to the chart, and forwards the chart's events.

#include "chart/ChartData.h"
#include "model/TickRec.h"

#include <QWidget>

#include <functional>
#include <string>

namespace zeb {

class TGP;
class TIndicators;
class TTickContainer;

// The chart data server and the proxy in front of it.
struct TChartConnection {
    std::string Host;
    int Port = 4792;
    uint8_t ProxyType = 0;
    std::string ProxyHost;
    int ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
};

// The tab label of a period in minutes ("M1" .. "MN", "H2"); empty for any
// other.
std::string PeriodLabel(int Minutes);
// The chart period of a number of minutes; wsMin30 for one without its own.
enum class TWeekStyle;
TWeekStyle ChartPeriodOf(int Minutes);

class TfrmStockChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 743;
    static constexpr int kHeight = 406;

    explicit TfrmStockChart(QWidget* Parent = nullptr);
    ~TfrmStockChart() override;

    TGP* Chart;
    TChartDataContainer* Container;

    // Set on load. Names and symbols are GBK.
    std::string SymbolName;
    std::string Symbol;
    std::string DataSymbol;
    int Digits = 2;
    int Period = kPeriodM30;
    int TimeZone = 8;
    TChartRequest Request;
    // False from a load request until its history is in the chart.
    bool Loaded = false;
    TTickContainer* TickStore = nullptr; // not owned

    std::function<void(TfrmStockChart* Sender, const std::string& Symbol, bool IsBuy)> OnSymbolTrade;
    std::function<void(TfrmStockChart* Sender, const std::string& Symbol, double Open, double High,
        double Low, double Close, double DateTime)>
        OnSymbolShowKLine;

    void SetConnection(const TChartConnection& C);
    void SetDayEnd(int32_t Seconds);

    // Asks for the history; the chart keeps its bars until the reply.
    void LoadSymbol(const std::string& SymbolName, const std::string& Symbol, int Period, int Digits,
        const std::string& DataSymbol);
    // LoadSymbol with the same product when Minutes differs from Period.
    void ChangePeriod(int Minutes);
    void ApplyQuote(const TTickRec& Tick);

    void ZoomIn();
    void ZoomOut();
    void SetShowCursor(bool On);
    void ShowIndicatorList();
    void StartDrawing(int32_t Kind);
    void SetKStyle(int Style); // 0 candles, 1 American bars
    void AddIndicator(const std::string& Name);
    void SetIndicatorSet(TIndicators* Set);
    void ApplyIndicators();
    // "SymbolName,label of the period" (GBK).
    std::string Caption() const;

    // The container's events.
    void DoDataLoaded();
    void DoBarChanged(const TTickRec& Tick, bool IsNew, const TChartData& Bar);
    // The chart's order request (its quote board, not shown here).
    void DoTrade(bool IsSell);
};

} // namespace zeb
