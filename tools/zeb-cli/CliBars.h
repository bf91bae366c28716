#pragma once
// Bars for the commands that read them: from a CSV file (--bars: a header
// naming its columns, then one bar a line, oldest first), or a product's
// history from the chart-data server.

#include "chart/ChartData.h"

#include <map>
#include <string>
#include <vector>

namespace zeb::cli {

enum class TBarsRead { Ok, Unreadable, Malformed };

// The columns named date, time, open, high, low, close, vol and amount (in any
// letter case; other columns are ignored), by lower-case name. A file without
// a close column, with a column named twice or with a cell that is not a
// number is Malformed.
TBarsRead readBarsCsv(
    const std::string& Path, std::map<std::string, std::vector<double>>& Columns, std::string& Error);

} // namespace zeb::cli

namespace zeb {
class TClientConfig;
class TProductItem;
} // namespace zeb

namespace zeb::cli {

// Product's history for Period from the configured chart-data server (its
// data symbol, digits and the server's TimeZone in the request), through the
// chart's own container; false when no reply came within WaitMs.
bool loadChartHistory(const TClientConfig& Config, const TProductItem& Product, int Period, int TimeZone,
    int WaitMs, std::vector<TChartData>& Bars);

} // namespace zeb::cli
