// History replies of the chart data server: arbitrary bytes as a reply body
// for a request that names the same data symbol and period (so that the bars
// are read), then live quotes on the bars that came.
//
// Input: the reply body; its header's symbol and period become the request.
#include "chart/ChartData.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void ensureApp()
{
    static int argc = 1;
    static char name[] = "fuzz_chart_reply";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    ensureApp();
    zeb::TChartDataContainer chart;
    chart.Symbol = "XAUUSD";
    chart.LocalNow = [] { return 45000.0; }; // 2023-03-15
    if (Size >= static_cast<size_t>(zeb::kChartRequestSize)) {
        std::copy(Data, Data + zeb::kChartRequestSize, chart.Request.Bytes.begin());
        chart.Request.SetDataSymbol(chart.Request.DataSymbol());
    }
    chart.DoHistoryReply(static_cast<int>(Size > INT32_MAX ? INT32_MAX : Size), Data);
    const int n = chart.BarCount();
    for (int i = 0; i < n && i < 64; ++i) {
        const zeb::TChartData* b = chart.GetBar(i);
        zeb::TTickRec t;
        t.SetSymbol("XAUUSD");
        t.Bid = b->Close;
        t.Ask = b->High;
        t.Time = b->Time + static_cast<uint32_t>(i) * 977u;
        chart.ApplyTick(t);
    }
    return 0;
}
