/*
 * Makes one chart tab: a widget that holds a TGP chart control and a TChartDataContainer and wires
 * them together through callbacks. LoadSymbol stores the product and period, sends a request
 * through the container and clears Loaded. When the container reports its history, DoDataLoaded
 * formats the chart, hands it every bar, sets Loaded and replays the last stored tick. From then
 * on ApplyQuote feeds ticks to the container, and DoBarChanged turns the container's bar events
 * into new or updated chart values. Two free helpers map a period in minutes to a tab label and to
 * a chart period through one shared table.
 */
#include "chart/StockChart.h"

#include "Public/Utils.h"
#include "chart/ChartSeries.h"
#include "chart/GP.h"
#include "model/TickContainer.h"

#include <QVBoxLayout>

#include <cstdio>

namespace zeb {

namespace {

// One row of the table that PeriodLabel and ChartPeriodOf both scan; they match Minutes exactly
// and take the first matching row.
struct TPeriodName {
    int Minutes;
    const char* Label;
    TWeekStyle Style;
};

// H2 has a label but no chart period of its own.
constexpr TPeriodName kPeriodNames[] = {
    { 1, "M1", TWeekStyle::wsMin1 },
    { 5, "M5", TWeekStyle::wsMin5 },
    { 10, "M10", TWeekStyle::wsMin10 },
    { 15, "M15", TWeekStyle::wsMin15 },
    { 30, "M30", TWeekStyle::wsMin30 },
    { 60, "H1", TWeekStyle::wsH1 },
    { 120, "H2", TWeekStyle::wsMin30 },
    { 240, "H4", TWeekStyle::wsH4 },
    { 1440, "D1", TWeekStyle::wsDay },
    { 10080, "W1", TWeekStyle::wsWeek },
    { 43200, "MN", TWeekStyle::wsMonth },
    { 0, "", TWeekStyle::wsFenBi },
};

// The chart's date (yyyymmdd) and time (hhnn) of a bar start.
void barDateTime(uint32_t Time, double& Date, double& Clock)
{
    // Seconds are dropped: a bar starting at 9:35:40 gets Clock 935, and the date packs as y*10000
    // + m*100 + d.
    int y, m, d, h, mi, s, ms;
    DecodeDateTime(UnixToDateTime(Time), y, m, d, h, mi, s, ms);
    Date = y * 10000 + m * 100 + d;
    Clock = h * 100 + mi;
}

} // namespace

std::string PeriodLabel(int Minutes)
{
    // A linear scan of the table; Minutes 0 matches the last row, so its label is empty, like that
    // of any minutes not in the table.
    for (const TPeriodName& p : kPeriodNames)
        if (p.Minutes == Minutes)
            return p.Label;
    return {};
}

// Minutes 0 maps to wsFenBi through the last row; any minutes not in the table get the same
// wsMin30 fallback that the H2 row uses.
TWeekStyle ChartPeriodOf(int Minutes)
{
    for (const TPeriodName& p : kPeriodNames)
        if (p.Minutes == Minutes)
            return p.Style;
    return TWeekStyle::wsMin30;
}

// Chart and Container are created with this widget as their parent, so Qt deletes them together
// with the tab.
TfrmStockChart::TfrmStockChart(QWidget* Parent)
    : QWidget(Parent)
    , Chart(new TGP(this))
    , Container(new TChartDataContainer(this))
{
    resize(kWidth, kHeight);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Chart);
    Chart->setObjectName("Chart");
    Chart->SetScale(7);
    Chart->SetTechWindows(1);
    Chart->SetKStyle(TKStyle::Bar);
    Chart->SetShowBar3d(false);
    Chart->SetLineColor(FormulaRgb(180, 180, 180)); // the active border colour of the desktop
    Chart->SetColor(kChartBlack);
    Chart->SetHigh(false);

    // The sender arguments are ignored, because this widget creates and holds the only container
    // it listens to.
    Container->OnDataLoaded = [this](TChartDataContainer*) { DoDataLoaded(); };
    Container->OnBarChanged = [this](TChartDataContainer*, const TTickRec& Tick, bool IsNew,
                                  TChartData& Bar) { DoBarChanged(Tick, IsNew, Bar); };
    // Forwards the chart's K-line event with this tab's Symbol added, and only when a handler is
    // set.
    Chart->OnShowKLineEvent = [this](TGP*, double O, double H, double L, double C, double DateTime) {
        if (OnSymbolShowKLine)
            OnSymbolShowKLine(this, Symbol, O, H, L, C, DateTime);
    };
}

TfrmStockChart::~TfrmStockChart()
{
    // The lambdas capture this; clearing them first means nothing fired while QWidget's destructor
    // deletes the child chart and container can call back into this object.
    Container->OnDataLoaded = nullptr;
    Container->OnBarChanged = nullptr;
    Chart->OnShowKLineEvent = nullptr;
}

void TfrmStockChart::SetConnection(const TChartConnection& C)
{
    // Only copies the fields into the container; no request is sent from here.
    Container->Host = C.Host;
    Container->Port = C.Port;
    Container->ProxyType = C.ProxyType;
    Container->ProxyHost = C.ProxyHost;
    Container->ProxyPort = C.ProxyPort;
    Container->ProxyUser = C.ProxyUser;
    Container->ProxyPassword = C.ProxyPassword;
}

void TfrmStockChart::SetDayEnd(int32_t Seconds)
{
    Container->DayEnd = Seconds;
}

void TfrmStockChart::LoadSymbol(
    const std::string& Name, const std::string& Sym, int Minutes, int Decimals, const std::string& DSymbol)
{
    // Cleared before the request goes out, so ApplyQuote and DoBarChanged ignore ticks and bars
    // until the new history has reached the chart.
    Loaded = false;
    SymbolName = Name;
    Symbol = Sym;
    Period = Minutes;
    Digits = Decimals;
    DataSymbol = DSymbol;
    Request.SetDataSymbol(DataSymbol);
    Request.SetPeriod(Period);
    Request.SetDigits(Digits);
    // TimeZone is whatever the member holds at the time of the call; changing it later has no
    // effect until the next load.
    Request.SetTimeZone(TimeZone);
    Container->SetRequest(Request);
    Container->Symbol = Symbol;
    Container->RequestHistory();
}

void TfrmStockChart::ChangePeriod(int Minutes)
{
    // Asking for the period already shown sends no new request and keeps the chart's bars.
    if (Minutes != Period)
        LoadSymbol(SymbolName, Symbol, Minutes, Digits, DataSymbol);
}

void TfrmStockChart::ApplyQuote(const TTickRec& Tick)
{
    // Until the history is in, the container's bars are another period's or
    // product's.
    if (Loaded)
        Container->ApplyTick(Tick);
}

void TfrmStockChart::DoDataLoaded()
{
    // The chart is reset before the new format, period and bars go in; the new history replaces
    // the old one in full.
    Chart->ResetChart();
    Chart->ClearDrawings();
    char format[16];
    // Builds the price format from Digits: for example, Digits 4 gives "%7.4f" and Digits 2 gives
    // "%7.2f".
    std::snprintf(format, sizeof format, "%%7.%df", Digits);
    Chart->FormatStr = format;
    Chart->SetZhouQi(ChartPeriodOf(Period));
    Chart->Digits = Digits;
    SetChartBars(*Chart, Container->Bars(), true);
    Chart->StkName = SymbolName;
    Chart->StkLabel = Symbol;
    // Set before the last tick is replayed, because ApplyQuote drops ticks while Loaded is false.
    Loaded = true;
    TTickRec last;
    // TickStore may be null, since it is not owned; in that case no tick is replayed.
    if (TickStore && TickStore->GetLastTick(Symbol, last))
        ApplyQuote(last);
    Chart->ApplyIndicators();
    // The names were set after the last repaint.
    Chart->Redraw();
}

void TfrmStockChart::DoBarChanged(const TTickRec&, bool IsNew, const TChartData& Bar)
{
    // Bar events that arrive before the history is loaded would belong to another period or
    // product, so they are dropped.
    if (!Loaded)
        return;
    // A new bar sets all six fields, with the second argument true. An existing bar changes only
    // high, low and close, with false, because its date, time and open stay fixed. In each group
    // only the close call passes true as its last argument.
    if (IsNew) {
        double date, clock;
        barDateTime(Bar.Time, date, clock);
        Chart->SetDataValue("date", true, date, false);
        Chart->SetDataValue("time", true, clock, false);
        Chart->SetDataValue("open", true, Bar.Open, false);
        Chart->SetDataValue("high", true, Bar.High, false);
        Chart->SetDataValue("low", true, Bar.Low, false);
        Chart->SetDataValue("close", true, Bar.Close, true);
        return;
    }
    Chart->SetDataValue("high", false, Bar.High, false);
    Chart->SetDataValue("low", false, Bar.Low, false);
    Chart->SetDataValue("close", false, Bar.Close, true);
}

void TfrmStockChart::DoTrade(bool IsSell)
{
    // The chart reports a sell flag and the handler takes a buy flag, hence the negation; no trade
    // is requested before the history is in.
    if (Loaded && OnSymbolTrade)
        OnSymbolTrade(this, Symbol, !IsSell);
}

void TfrmStockChart::ZoomIn()
{
    Chart->ZoomIn();
}

void TfrmStockChart::ZoomOut()
{
    Chart->ZoomOut();
}

void TfrmStockChart::SetShowCursor(bool On)
{
    Chart->SetShowCursor(On);
}

void TfrmStockChart::ShowIndicatorList()
{
    Chart->ShowIndicatorList();
}

void TfrmStockChart::StartDrawing(int32_t Kind)
{
    Chart->StartDrawing(Kind, FormulaRgb(192, 192, 192));
}

void TfrmStockChart::SetKStyle(int Style)
{
    // Style 1 selects American bars; every other value, not only 0, selects candles.
    Chart->SetKStyle(Style == 1 ? TKStyle::American : TKStyle::Bar);
}

void TfrmStockChart::AddIndicator(const std::string& Name)
{
    Chart->AddIndicator(Name, false);
}

void TfrmStockChart::SetIndicatorSet(TIndicators* Set)
{
    Chart->SetIndicatorSet(Set);
}

void TfrmStockChart::ApplyIndicators()
{
    Chart->ApplyIndicators();
}

std::string TfrmStockChart::Caption() const
{
    // For example, name "ABC" with Period 60 gives "ABC,H1"; a period not in the table leaves only
    // the trailing comma.
    return SymbolName + "," + PeriodLabel(Period);
}

} // namespace zeb
