// Formula interpreter speed over 19,999 bars. Every case runs TGS beside its
// baseline, the best known way to compute the same values by hand in one pass
// (running sums, recursive averages, monotonic queues, one fused loop per
// indicator file), alternating the two in every iteration so that both see the
// same machine; the ratio is that of the two medians. Goals: each function
// within 1.5x of its baseline, each indicator file within 2x, and compiling a
// file (Compile less the run it includes) at most a tenth of one run.

#include "formula/GS.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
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

// ---- baselines --------------------------------------------------------------

using TSeries = std::vector<double>;

// The recursive averages as y = a x + b y; the first bars of EMA (fewer than
// n before them) take their own weights.
struct TEma {
    double a, b;
    int n;
    explicit TEma(int N)
        : a(2.0 / (N + 1))
        , b((N - 1.0) / (N + 1))
        , n(N)
    {
    }
    double first(double x, double y, int i) const { return (2 * x + (i - 1) * y) / (i + 1); }
};

void baseMa(const double* x, double* y, int n, int bars)
{
    double sum = 0;
    const int head = std::min(n, bars);
    for (int i = 0; i < head; ++i) {
        sum += x[i];
        y[i] = sum / (i + 1);
    }
    const double r = 1.0 / n;
    for (int i = head; i < bars; ++i) {
        sum += x[i] - x[i - n];
        y[i] = sum * r;
    }
}

void baseEma(const double* x, double* y, int n, int bars)
{
    const TEma e(n);
    y[0] = x[0];
    const int head = std::min(n, bars);
    for (int i = 1; i < head; ++i)
        y[i] = e.first(x[i], y[i - 1], i);
    for (int i = head; i < bars; ++i)
        y[i] = e.a * x[i] + e.b * y[i - 1];
}

void baseSma(const double* x, double* y, int n, int m, int bars)
{
    const double a = static_cast<double>(m) / n, b = static_cast<double>(n - m) / n;
    y[0] = x[0] / n;
    for (int i = 1; i < bars; ++i)
        y[i] = a * x[i] + b * y[i - 1];
}

// Sums of the window's values and squares taken about a point near the data,
// so that the variance keeps its digits.
void baseStd(const double* x, double* y, int n, int bars)
{
    const int k = n - 1;
    const double c = x[0], rk = 1.0 / k, rk1 = 1.0 / (k - 1);
    double s1 = 0, s2 = 0;
    for (int i = 1; i <= k; ++i) {
        const double d = x[i] - c;
        s1 += d;
        s2 += d * d;
    }
    y[k] = std::sqrt(std::max(s2 - s1 * s1 * rk, 0.0) * rk1);
    for (int i = k + 1; i < bars; ++i) {
        const double d = x[i] - c, o = x[i - k] - c;
        s1 += d - o;
        s2 += d * d - o * o;
        y[i] = std::sqrt(std::max(s2 - s1 * s1 * rk, 0.0) * rk1);
    }
    std::fill(y, y + k, y[k]);
}

// Extremes of bars max(0, i-n)..i by a monotonic queue of bar indexes.
template <bool High> struct TExtreme {
    std::vector<int> q;
    size_t head = 0, tail = 0;
    int n;
    explicit TExtreme(int N)
        : q(kBars)
        , n(N)
    {
    }
    double push(const double* x, int i)
    {
        while (tail > head && (High ? x[i] >= x[q[tail - 1]] : x[i] <= x[q[tail - 1]]))
            --tail;
        q[tail++] = i;
        if (q[head] < i - n)
            ++head;
        const double v = x[q[head]];
        return High ? (v > -1000000.0 ? v : -1000000.0) : (v < 1000000.0 ? v : 1000000.0);
    }
};

template <bool High> void baseExtreme(const double* x, double* y, int n, int bars)
{
    TExtreme<High> e(n);
    for (int i = 0; i < bars; ++i)
        y[i] = e.push(x, i);
}

void baseSum(const double* x, double* y, int n, int bars)
{
    double sum = 0;
    const int head = std::min(n, bars);
    for (int i = 0; i < head; ++i) {
        sum += x[i];
        y[i] = sum;
    }
    for (int i = head; i < bars; ++i) {
        sum += x[i] - x[i - n];
        y[i] = sum;
    }
}

void baseRef(const double* x, double* y, int n, int bars)
{
    std::fill(y, y + n, x[0]);
    std::copy(x, x + bars - n, y + n);
}

void baseCross(const double* a, const double* b, double* y, int bars)
{
    y[0] = 0;
    for (int i = 1; i < bars; ++i)
        y[i] = a[i - 1] < b[i - 1] && a[i] > b[i] ? 1 : 0;
}

// MACD.WFC: DIF, DEA and MACD in one loop.
void baseMacd(const double* x, double* dif, double* dea, double* macd, int bars)
{
    const TEma s(12), l(26), m(9);
    double es = x[0], el = x[0], ed = 0;
    for (int i = 0; i < bars; ++i) {
        if (i > 0) {
            es = i < s.n ? s.first(x[i], es, i) : s.a * x[i] + s.b * es;
            el = i < l.n ? l.first(x[i], el, i) : l.a * x[i] + l.b * el;
        }
        const double d = es - el;
        ed = i == 0 ? d : (i < m.n ? m.first(d, ed, i) : m.a * d + m.b * ed);
        dif[i] = d;
        dea[i] = ed;
        macd[i] = (d - ed) * 2;
    }
}

// KDJ.WFC: the 9-bar high and low, RSV, K, D and J in one loop.
void baseKdj(const double* c, const double* h, const double* l, double* K, double* D, double* J, int bars)
{
    TExtreme<true> hh(8);
    TExtreme<false> ll(8);
    const double a = 1.0 / 3, b = 2.0 / 3;
    double k = 0, d = 0;
    for (int i = 0; i < bars; ++i) {
        const double hv = hh.push(h, i), lv = ll.push(l, i), r = hv - lv;
        const double rsv = (r != 0 ? (c[i] - lv) / r : 0) * 100;
        k = i == 0 ? rsv / 3 : a * rsv + b * k;
        d = i == 0 ? k / 3 : a * k + b * d;
        K[i] = k;
        D[i] = d;
        J[i] = 3 * k - 2 * d;
    }
}

// RSI.WFC: the rises and moves smoothed over 6, 12 and 24 bars in one loop.
void baseRsi(const double* c, double* r1, double* r2, double* r3, int bars)
{
    double* out[3] = { r1, r2, r3 };
    double a[3], b[3], up[3] = {}, all[3] = {};
    for (int k = 0; k < 3; ++k) {
        a[k] = 1.0 / (6 << k);
        b[k] = ((6 << k) - 1.0) / (6 << k);
    }
    for (int i = 0; i < bars; ++i) {
        const double d = c[i] - c[i == 0 ? 0 : i - 1], u = std::max(d, 0.0), m = std::fabs(d);
        for (int k = 0; k < 3; ++k) {
            up[k] = i == 0 ? u * a[k] : a[k] * u + b[k] * up[k];
            all[k] = i == 0 ? m * a[k] : a[k] * m + b[k] * all[k];
            out[k][i] = (all[k] != 0 ? up[k] / all[k] : 0) * 100;
        }
    }
}

// BOLL.WFC: the 20-bar mean and the 20-bar deviation band in one loop.
void baseBoll(const double* x, double* mid, double* ub, double* lb, int bars)
{
    constexpr int n = 20, k = 20; // MA(C,20); STD(C,21) has a 20-bar window
    const double c = x[0], rn = 1.0 / n, rk = 1.0 / k, rk1 = 1.0 / (k - 1);
    double sum = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < bars; ++i) {
        sum += x[i];
        if (i >= n)
            sum -= x[i - n];
        const double m = i < n ? sum / (i + 1) : sum * rn;
        const double d = x[i] - c;
        if (i >= 1) {
            s1 += d;
            s2 += d * d;
        }
        if (i > k) {
            const double o = x[i - k] - c;
            s1 -= o;
            s2 -= o * o;
        }
        mid[i] = m;
        if (i >= k) {
            const double sd = 2 * std::sqrt(std::max(s2 - s1 * s1 * rk, 0.0) * rk1);
            ub[i] = m + sd;
            lb[i] = m - sd;
            if (i == k)
                for (int j = 0; j < k; ++j) {
                    ub[j] = mid[j] + sd;
                    lb[j] = mid[j] - sd;
                }
        }
    }
}

// ---- the cases --------------------------------------------------------------

struct TCase {
    std::string Name;
    std::string Formula;                          // the text compiled, or a file name
    std::vector<std::string> Outputs;             // series compared with the baseline
    std::function<void(std::vector<TSeries>&)> Base;
};

const double* C()
{
    return bars().close.data();
}

std::vector<TCase> cases()
{
    auto one = [](const char* Name, const char* Formula, std::function<void(const double*, double*)> F) {
        return TCase { Name, Formula, { "x" }, [F](std::vector<TSeries>& Y) { F(C(), Y[0].data()); } };
    };
    return {
        one("MA", "X:=MA(C,20)", [](const double* x, double* y) { baseMa(x, y, 20, kBars); }),
        one("EMA", "X:=EMA(C,20)", [](const double* x, double* y) { baseEma(x, y, 20, kBars); }),
        one("SMA", "X:=SMA(C,20,1)", [](const double* x, double* y) { baseSma(x, y, 20, 1, kBars); }),
        one("STD", "X:=STD(C,20)", [](const double* x, double* y) { baseStd(x, y, 20, kBars); }),
        one("HHV", "X:=HHV(C,20)", [](const double* x, double* y) { baseExtreme<true>(x, y, 20, kBars); }),
        one("LLV", "X:=LLV(C,20)", [](const double* x, double* y) { baseExtreme<false>(x, y, 20, kBars); }),
        one("SUM", "X:=SUM(C,20)", [](const double* x, double* y) { baseSum(x, y, 20, kBars); }),
        one("REF", "X:=REF(C,20)", [](const double* x, double* y) { baseRef(x, y, 20, kBars); }),
        one("CROSS", "X:=CROSS(C,O)",
            [](const double* x, double* y) { baseCross(x, bars().open.data(), y, kBars); }),
        TCase { "MACD", "MACD.WFC", { "dif", "dea", "macd" },
            [](std::vector<TSeries>& Y) { baseMacd(C(), Y[0].data(), Y[1].data(), Y[2].data(), kBars); } },
        TCase { "KDJ", "KDJ.WFC", { "k", "d", "j" },
            [](std::vector<TSeries>& Y) {
                baseKdj(C(), bars().high.data(), bars().low.data(), Y[0].data(), Y[1].data(), Y[2].data(),
                    kBars);
            } },
        TCase { "RSI", "RSI.WFC", { "rsi1", "rsi2", "rsi3" },
            [](std::vector<TSeries>& Y) { baseRsi(C(), Y[0].data(), Y[1].data(), Y[2].data(), kBars); } },
        TCase { "BOLL", "BOLL.WFC", { "boll", "ub", "lb" },
            [](std::vector<TSeries>& Y) { baseBoll(C(), Y[0].data(), Y[1].data(), Y[2].data(), kBars); } },
    };
}

bool isFile(const std::string& Formula)
{
    return Formula.size() > 4 && Formula.substr(Formula.size() - 4) == ".WFC";
}

std::string textOf(const TCase& Case)
{
    return isFile(Case.Formula) ? readFormula(Case.Formula.c_str()) : Case.Formula;
}

double median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

double nowNs()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Ratios by case, for the table main prints.
std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> r;
    return r;
}

// The medians of the alternated timings as the case's counters and ratio.
void reportRatio(benchmark::State& State, const std::string& Name, const std::vector<double>& Tgs,
    const std::vector<double>& Base)
{
    const double t = median(Tgs), b = median(Base);
    State.counters["tgs_us"] = t / 1000;
    State.counters["base_us"] = b / 1000;
    State.counters["ratio"] = b > 0 ? t / b : 0;
    ratios()[Name] = b > 0 ? t / b : 0;
}

std::map<std::string, double>& shares()
{
    static std::map<std::string, double> r;
    return r;
}

// The baseline must compute what TGS computes; a wrong one would flatter either.
bool sameValues(zeb::TGS& Gs, const TCase& Case, const std::vector<TSeries>& Y, std::string& Why)
{
    for (size_t k = 0; k < Case.Outputs.size(); ++k) {
        const zeb::Tbian* s = Gs.FindSeries(Case.Outputs[k]);
        if (!s) {
            Why = Case.Outputs[k] + " missing";
            return false;
        }
        for (int i = 0; i < kBars; ++i) {
            const double a = s->at(i), b = Y[k][static_cast<size_t>(i)];
            if (std::fabs(a - b) > 1e-7 * std::max({ 1.0, std::fabs(a), std::fabs(b) })) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s bar %d: TGS %.17g, baseline %.17g", Case.Outputs[k].c_str(),
                    i, a, b);
                Why = buf;
                return false;
            }
        }
    }
    return true;
}

// One run of TGS and one of the baseline in every iteration.
void BM_Ratio(benchmark::State& State, const TCase& Case)
{
    zeb::TGS gs;
    feed(gs);
    if (!gs.Compile(textOf(Case)) || gs.LastRunResult() != static_cast<int>(gs.Program().size())) {
        State.SkipWithError("formula failed");
        return;
    }
    std::vector<TSeries> y(Case.Outputs.size(), TSeries(kBars));
    Case.Base(y);
    std::string why;
    if (!sameValues(gs, Case, y, why)) {
        State.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> tgs, base;
    for (auto _ : State) {
        double t0 = nowNs();
        benchmark::DoNotOptimize(gs.Run());
        benchmark::ClobberMemory();
        double t1 = nowNs();
        Case.Base(y);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
        double t2 = nowNs();
        tgs.push_back(t1 - t0);
        base.push_back(t2 - t1);
    }
    reportRatio(State, Case.Name, tgs, base);
}

// Compile (which runs the program once) against a run of the compiled program.
void BM_Compile(benchmark::State& State, const TCase& Case)
{
    const std::string text = textOf(Case);
    zeb::TGS gs;
    feed(gs);
    if (!gs.Compile(text)) {
        State.SkipWithError("formula failed");
        return;
    }
    std::vector<double> compile, run;
    for (auto _ : State) {
        double t0 = nowNs();
        benchmark::DoNotOptimize(gs.Compile(text));
        benchmark::ClobberMemory();
        double t1 = nowNs();
        benchmark::DoNotOptimize(gs.Run());
        benchmark::ClobberMemory();
        double t2 = nowNs();
        compile.push_back(t1 - t0);
        run.push_back(t2 - t1);
    }
    const double c = median(compile), r = median(run);
    State.counters["compile_us"] = c / 1000;
    State.counters["run_us"] = r / 1000;
    State.counters["share"] = r > 0 ? (c - r) / r : 0;
    shares()[Case.Name] = r > 0 ? (c - r) / r : 0;
}

// A chart window's worth of indicators compiled once and run, against the sum
// of their baselines.
void BM_Window(benchmark::State& State)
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
    std::vector<TCase> all = cases();
    std::vector<TSeries> y(4, TSeries(kBars));
    std::vector<double> tgs, base;
    for (auto _ : State) {
        double t0 = nowNs();
        for (auto& w : windows)
            benchmark::DoNotOptimize(w->Run());
        benchmark::ClobberMemory();
        double t1 = nowNs();
        for (int n : { 5, 10, 20, 60 })
            baseMa(C(), y[3].data(), n, kBars);
        for (const TCase& c : all)
            if (isFile(c.Formula))
                c.Base(y);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
        double t2 = nowNs();
        tgs.push_back(t1 - t0);
        base.push_back(t2 - t1);
    }
    reportRatio(State, "Window", tgs, base);
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<TCase> all = cases();
    // Each case warms up first: the first of them would otherwise meet a cold
    // processor (its clock still rising) that its neighbours do not.
    for (const TCase& c : all) {
        benchmark::RegisterBenchmark(("BM_Ratio/" + c.Name).c_str(), BM_Ratio, c)->MinTime(0.3)->MinWarmUpTime(0.2);
        if (isFile(c.Formula))
            benchmark::RegisterBenchmark(("BM_Compile/" + c.Name).c_str(), BM_Compile, c)
                ->MinTime(0.3)
                ->MinWarmUpTime(0.2);
    }
    benchmark::RegisterBenchmark("BM_Window", BM_Window)->MinTime(0.3)->MinWarmUpTime(0.2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nTGS time / baseline time, medians of alternating runs (goal: functions <= 1.5, files <= 2.0)\n");
    for (const TCase& c : all)
        if (auto it = ratios().find(c.Name); it != ratios().end())
            std::printf("  %-7s %6.2f\n", c.Name.c_str(), it->second);
    if (auto it = ratios().find("Window"); it != ratios().end())
        std::printf("  %-7s %6.2f  (MA, MACD, KDJ, RSI and BOLL windows together)\n", "Window", it->second);
    std::printf("Compile less its run, over one run (goal: <= 0.10)\n");
    for (const auto& [name, share] : shares())
        std::printf("  %-7s %6.2f\n", name.c_str(), share);
    return 0;
}
