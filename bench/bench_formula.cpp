// Formula interpreter speed over 19,999 bars: each function run through TGS
// beside a plain C++ loop computing the same values (its floor), and a chart
// window's worth of indicators compiled once and run. Goals: every function
// within 2x of its floor, the window within 3x of the sum of its floors. The
// ratios are printed at the end.

#include "formula/GS.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBars = zeb::TbianMaxInput;

struct TBars {
    std::vector<double> open, high, low, close;
};

const TBars& bars()
{
    static const TBars b = [] {
        TBars r;
        double price = 1800;
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
        };
        for (int i = 0; i < kBars; ++i) {
            const double open = price;
            price = std::max(1.0, price + next() * 3);
            r.open.push_back(open);
            r.close.push_back(price);
            r.high.push_back(std::max(open, price) + std::fabs(next()));
            r.low.push_back(std::min(open, price) - std::fabs(next()));
        }
        return r;
    }();
    return b;
}

void feed(zeb::TGS& Gs)
{
    const TBars& b = bars();
    // The chart feeds history in blocks below the input limit, then ticks.
    auto put = [&Gs](const char* Name, const std::vector<double>& V) {
        Gs.SetSeries(Name, V.data(), kBars - 1);
        Gs.SetValue(Name, V.back(), true);
    };
    put("close", b.close);
    put("open", b.open);
    put("high", b.high);
    put("low", b.low);
}

void runFormula(benchmark::State& State, const char* Text)
{
    zeb::TGS gs;
    feed(gs);
    if (!gs.Compile(Text) || gs.LastRunResult() != static_cast<int>(gs.Program().size())) {
        State.SkipWithError("formula failed");
        return;
    }
    for (auto _ : State) {
        benchmark::DoNotOptimize(gs.Run());
        benchmark::ClobberMemory();
    }
}

// ---- floors: the same values by hand ----------------------------------------

void floorMa(const double* x, double* y, int n, int bars)
{
    double sum = 0;
    for (int i = 0; i < bars; ++i) {
        sum += x[i];
        if (i >= n)
            sum -= x[i - n];
        y[i] = sum / (i + 1 < n ? i + 1 : n);
    }
}

void floorEma(const double* x, double* y, int n, int bars)
{
    y[0] = x[0];
    for (int i = 1; i < bars; ++i) {
        const double k = i < n ? i : n;
        y[i] = (2 * x[i] + (k - 1) * y[i - 1]) / (k + 1);
    }
}

void floorStd(const double* x, double* y, int n, int bars)
{
    const int k = n - 1;
    for (int i = k; i < bars; ++i) {
        double m = 0, dev = 0;
        for (int j = i - k + 1; j <= i; ++j)
            m += x[j];
        m /= k;
        for (int j = i - k + 1; j <= i; ++j)
            dev += (x[j] - m) * (x[j] - m);
        y[i] = std::sqrt(dev / (k - 1));
    }
    std::fill(y, y + k, y[k]);
}

void floorHhv(const double* x, double* y, int n, int bars)
{
    for (int i = 0; i < bars; ++i) {
        double best = -1000000.0;
        for (int j = std::max(0, i - n); j <= i; ++j)
            best = std::max(best, x[j]);
        y[i] = best;
    }
}

void floorLlv(const double* x, double* y, int n, int bars)
{
    for (int i = 0; i < bars; ++i) {
        double best = 1000000.0;
        for (int j = std::max(0, i - n); j <= i; ++j)
            best = std::min(best, x[j]);
        y[i] = best;
    }
}

void floorSum(const double* x, double* y, int n, int bars)
{
    double sum = 0;
    for (int i = 0; i < bars; ++i) {
        sum += x[i];
        if (i >= n)
            sum -= x[i - n];
        y[i] = sum;
    }
}

void floorRef(const double* x, double* y, int n, int bars)
{
    for (int i = 0; i < bars; ++i)
        y[i] = i < n ? x[0] : x[i - n];
}

void floorCross(const double* a, const double* b, double* y, int bars)
{
    y[0] = 0;
    for (int i = 1; i < bars; ++i)
        y[i] = a[i - 1] < b[i - 1] && a[i] > b[i] ? 1 : 0;
}

void floorSma(const double* x, double* y, int n, int bars)
{
    y[0] = x[0] / n;
    for (int i = 1; i < bars; ++i)
        y[i] = (x[i] + (n - 1) * y[i - 1]) / n;
}

template <typename F> void runFloor(benchmark::State& State, F f)
{
    std::vector<double> out(kBars);
    for (auto _ : State) {
        f(bars().close.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

#define ZEB_FUNCTION_BENCH(NAME, FORMULA, FLOOR)                                                             \
    void BM_Tgs_##NAME(benchmark::State& s)                                                                  \
    {                                                                                                        \
        runFormula(s, FORMULA);                                                                              \
    }                                                                                                        \
    void BM_Floor_##NAME(benchmark::State& s)                                                                \
    {                                                                                                        \
        runFloor(s, FLOOR);                                                                                  \
    }                                                                                                        \
    BENCHMARK(BM_Tgs_##NAME);                                                                                \
    BENCHMARK(BM_Floor_##NAME);

ZEB_FUNCTION_BENCH(MA, "X:=MA(C,20)", [](const double* x, double* y) { floorMa(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(EMA, "X:=EMA(C,20)", [](const double* x, double* y) { floorEma(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(STD, "X:=STD(C,20)", [](const double* x, double* y) { floorStd(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(HHV, "X:=HHV(C,20)", [](const double* x, double* y) { floorHhv(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(SUM, "X:=SUM(C,20)", [](const double* x, double* y) { floorSum(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(REF, "X:=REF(C,20)", [](const double* x, double* y) { floorRef(x, y, 20, kBars); })
ZEB_FUNCTION_BENCH(
    CROSS, "X:=CROSS(C,O)", [](const double* x, double* y) { floorCross(x, bars().open.data(), y, kBars); })

// ---- a chart window ---------------------------------------------------------

std::string readFormula(const char* Name)
{
    std::string path = std::string(ZEB_SOURCE_DIR) + "/resources/formulas/" + Name;
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void BM_Tgs_Window(benchmark::State& State)
{
    zeb::TGS main;
    feed(main);
    std::vector<std::unique_ptr<zeb::TGS>> windows;
    for (const char* file : { "MA.WFC", "MACD.WFC", "KDJ.WFC", "RSI.WFC", "BOLL.WFC" }) {
        windows.push_back(std::make_unique<zeb::TGS>(&main));
        auto& w = *windows.back();
        if (!w.Compile(readFormula(file)) || w.LastRunResult() != static_cast<int>(w.Program().size())) {
            State.SkipWithError(file);
            return;
        }
    }
    for (auto _ : State) {
        for (auto& w : windows)
            benchmark::DoNotOptimize(w->Run());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Tgs_Window);

void BM_Floor_Window(benchmark::State& State)
{
    const TBars& b = bars();
    const double* c = b.close.data();
    std::vector<std::vector<double>> v(40, std::vector<double>(kBars));
    auto Y = [&v](int k) { return v[static_cast<size_t>(k)].data(); };
    for (auto _ : State) {
        // MA 5/10/20/60
        floorMa(c, Y(0), 5, kBars);
        floorMa(c, Y(1), 10, kBars);
        floorMa(c, Y(2), 20, kBars);
        floorMa(c, Y(3), 60, kBars);
        // MACD
        floorEma(c, Y(4), 12, kBars);
        floorEma(c, Y(5), 26, kBars);
        for (int i = 0; i < kBars; ++i)
            Y(6)[i] = Y(4)[i] - Y(5)[i];
        floorEma(Y(6), Y(7), 9, kBars);
        for (int i = 0; i < kBars; ++i)
            Y(8)[i] = (Y(6)[i] - Y(7)[i]) * 2;
        // KDJ
        floorHhv(b.high.data(), Y(9), 8, kBars);
        floorLlv(b.low.data(), Y(10), 8, kBars);
        for (int i = 0; i < kBars; ++i) {
            const double r = Y(9)[i] - Y(10)[i];
            Y(11)[i] = r != 0 ? (c[i] - Y(10)[i]) / r * 100 : 0;
        }
        floorSma(Y(11), Y(12), 3, kBars);
        floorSma(Y(12), Y(13), 3, kBars);
        for (int i = 0; i < kBars; ++i)
            Y(14)[i] = 3 * Y(12)[i] - 2 * Y(13)[i];
        // RSI 6/12/24
        for (int i = 0; i < kBars; ++i) {
            const double d = c[i] - c[i == 0 ? 0 : i - 1];
            Y(15)[i] = std::max(d, 0.0);
            Y(16)[i] = std::fabs(d);
        }
        for (int k = 0; k < 3; ++k) {
            const int n = 6 << k;
            floorSma(Y(15), Y(17), n, kBars);
            floorSma(Y(16), Y(18), n, kBars);
            for (int i = 0; i < kBars; ++i)
                Y(19 + k)[i] = Y(18)[i] != 0 ? Y(17)[i] / Y(18)[i] * 100 : 0;
        }
        // BOLL
        floorMa(c, Y(22), 20, kBars);
        floorStd(c, Y(23), 21, kBars);
        for (int i = 0; i < kBars; ++i) {
            Y(24)[i] = Y(22)[i] + 2 * Y(23)[i];
            Y(25)[i] = Y(22)[i] - 2 * Y(23)[i];
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor_Window);

// Collects the time per iteration of every run, so that main can print ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const auto& r : Runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                Times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(Runs);
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nTGS CPU time / floor CPU time (goal: functions <= 2.0, window <= 3.0)\n");
    for (const char* name : { "MA", "EMA", "STD", "HHV", "SUM", "REF", "CROSS", "Window" }) {
        auto t = reporter.Times.find(std::string("BM_Tgs_") + name);
        auto f = reporter.Times.find(std::string("BM_Floor_") + name);
        if (t != reporter.Times.end() && f != reporter.Times.end() && f->second > 0)
            std::printf("  %-7s %6.2f\n", name, t->second / f->second);
    }
    return 0;
}
