/*
 * Turns the newest bars of a chart's data into six parallel series (date, time, open, high, low,
 * close) and hands each of them to the chart control.
 */
#include "chart/ChartSeries.h"

#include "Public/Utils.h"
#include "chart/GP.h"

#include <algorithm>

namespace zeb {

void SetChartBars(TGP& Chart, const std::vector<TChartData>& Bars, bool Redraw)
{
    // n is at most kChartShownBars, and first starts n bars before the end, so an empty vector
    // gives six empty series.
    const std::size_t n = std::min(Bars.size(), static_cast<std::size_t>(kChartShownBars));
    const auto first = Bars.end() - static_cast<std::ptrdiff_t>(n);
    std::vector<double> date, time, open, high, low, close;
    for (auto& v : { &date, &time, &open, &high, &low, &close })
        v->reserve(n);
    for (auto b = first; b != Bars.end(); ++b) {
        int y, m, d, h, mi, s, ms;
        DecodeDateTime(UnixToDateTime(b->Time), y, m, d, h, mi, s, ms);
        // The date becomes one number, year*10000 + month*100 + day, and the time drops its
        // seconds, so 9:30:45 becomes 930.
        date.push_back(y * 10000 + m * 100 + d);
        time.push_back(h * 100 + mi);
        open.push_back(b->Open);
        high.push_back(b->High);
        low.push_back(b->Low);
        close.push_back(b->Close);
    }
    const int count = static_cast<int>(n);
    Chart.SetData("date", date.data(), count, false);
    Chart.SetData("time", time.data(), count, false);
    Chart.SetData("open", open.data(), count, false);
    Chart.SetData("high", high.data(), count, false);
    Chart.SetData("low", low.data(), count, false);
    // Only this last call may redraw, so that the chart repaints once, after all six series are
    // in.
    Chart.SetData("close", close.data(), count, Redraw);
}

} // namespace zeb
