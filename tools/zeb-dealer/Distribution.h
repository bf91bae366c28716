#pragma once
// A "Distribution.dst" that points a terminal's program folder at this dealer.

#include "DealerData.h"

#include <string>

namespace zeb::dealer {

// Servers 1 (practice) and 2 (live) with both lines on Host, the chart-data
// server, the product and company names and an about text. False when the
// file cannot be written.
bool writeDistribution(const std::string& FileName, const std::string& Host, int TradePort, int TickPort,
    int DataPort, const TDealerData& Data);

} // namespace zeb::dealer
