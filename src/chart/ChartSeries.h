#pragma once
// The bars of a chart's data handed to the chart control as its six input
// series (date yyyymmdd, time HHMM, open, high, low, close).

#include "chart/ChartData.h"

#include <vector>

namespace zeb {

class TGP;

// The chart is handed the newest bars only: a long history would fill the
// series and the older bars are never looked at.
inline constexpr int kChartShownBars = 1501;

// Hands the newest kChartShownBars of Bars (ascending by Time) to Chart, which
// holds no bars (new, or after ResetChart: the series append). With Redraw
// the chart goes to the newest bar, runs its windows and repaints.
void SetChartBars(TGP& Chart, const std::vector<TChartData>& Bars, bool Redraw);

} // namespace zeb
