// The window and recursive functions against their definitions written out
// bar by bar, over data chosen to break shortcuts: prices near 1e6 moving by
// 1e-4, long flat runs, the missing-value mark, a value too large to square,
// windows longer than the data and periods of 0 and 1. Values may differ from
// the definition in the last bits only; a bar where the definition leaves the
// finite numbers is where the run must stop.

#include "FormulaTestUtil.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

using namespace zeb;
using zeb::test::seriesValues;

namespace {

using TValues = std::vector<double>;

// ---- data -------------------------------------------------------------------

TValues walk(int Bars, double Start, double Step, uint32_t Seed)
{
    TValues v;
    double p = Start;
    for (int i = 0; i < Bars; ++i) {
        Seed = Seed * 1103515245u + 12345u;
        p += static_cast<double>(static_cast<int>((Seed >> 16) % 3) - 1) * Step;
        v.push_back(p);
    }
    return v;
}

TValues nearMillion()
{
    return walk(700, 1e6 + 0.123456789, 1e-4, 11);
}

// Flat runs after a long stretch near 1e6, where a sum carried along from the
// first bar has drifted.
TValues flatRuns()
{
    TValues v = walk(15000, 1e6 + 0.123456789, 1e-4, 21);
    auto run = [&v](int N, double X) { v.insert(v.end(), static_cast<size_t>(N), X); };
    run(150, 1e6 + 0.1);
    TValues w = walk(80, 1e6 + 0.1, 1e-4, 5);
    v.insert(v.end(), w.begin(), w.end());
    run(200, 999999.987654321);
    run(3, 1e6 + 7.5);
    run(150, 1e6 + 7.5);
    TValues u = walk(60, 1800.25, 0.5, 9);
    v.insert(v.end(), u.begin(), u.end());
    run(120, 1800.25);
    return v;
}

TValues withMissing()
{
    TValues v = nearMillion();
    for (size_t i = 17; i < v.size(); i += 41)
        v[i] = FormulaMissingValue;
    for (size_t i = 300; i < 340; ++i)
        v[i] = FormulaMissingValue;
    return v;
}

TValues withHuge()
{
    TValues v = walk(500, 1800, 0.25, 3);
    v[120] = 1.7e149; // its square still fits, its square times the window does not
    v[260] = 1e200;
    v[400] = std::numeric_limits<double>::max() / 1.5;
    return v;
}

TValues shortData()
{
    return { 3, 1, 4, 1, 5, 9, 2 };
}

struct TDataSet {
    const char* Name;
    TValues (*Make)();
};

const TDataSet kDataSets[] = {
    { "near 1e6", nearMillion },
    { "flat runs", flatRuns },
    { "missing-value mark", withMissing },
    { "huge values", withHuge },
    { "short", shortData },
};

// ---- definitions ------------------------------------------------------------

// A definition's values; Fault is the first bar that leaves the finite numbers
// (the run stops there), -1 when there is none.
struct TDefined {
    TValues Y;
    int Fault = -1;
};

bool put(TDefined& D, int I, double V)
{
    if (!std::isfinite(V)) {
        D.Fault = I;
        return false;
    }
    D.Y[static_cast<size_t>(I)] = V;
    return true;
}

int64_t trunc64(double V)
{
    return static_cast<int64_t>(std::trunc(V));
}

TDefined defMa(const TValues& X, double N)
{
    const int64_t n = trunc64(N);
    const int bars = static_cast<int>(X.size());
    TDefined d { TValues(X.size(), 0.0) };
    for (int i = 0; i < bars; ++i) {
        const int64_t len = std::min<int64_t>(i + 1, n);
        double s = 0;
        for (int64_t j = i - len + 1; j <= i; ++j)
            s += X[static_cast<size_t>(j)];
        if (!put(d, i, s / static_cast<double>(len)))
            break;
    }
    return d;
}

TDefined defSum(const TValues& X, double N)
{
    const int64_t n = trunc64(N);
    const int bars = static_cast<int>(X.size());
    TDefined d { TValues(X.size(), 0.0) };
    for (int i = 0; i < bars; ++i) {
        const int64_t from = n <= 0 ? 0 : std::max<int64_t>(0, i - n + 1);
        double s = 0;
        for (int64_t j = from; j <= i; ++j)
            s += X[static_cast<size_t>(j)];
        if (!put(d, i, s))
            break;
    }
    return d;
}

TDefined defEma(const TValues& X, double N)
{
    const double n = static_cast<double>(trunc64(N));
    TDefined d { TValues(X.size(), 0.0) };
    for (size_t i = 0; i < X.size(); ++i) {
        const double k = static_cast<double>(i);
        const double v = i == 0 ? X[0]
            : k < n             ? (2 * X[i] + (k - 1) * d.Y[i - 1]) / (k + 1)
                                : (2 * X[i] + (n - 1) * d.Y[i - 1]) / (n + 1);
        if (!put(d, static_cast<int>(i), v))
            break;
    }
    return d;
}

TDefined defSma(const TValues& X, double N, double M)
{
    const double n = static_cast<double>(trunc64(N)), m = static_cast<double>(trunc64(M));
    TDefined d { TValues(X.size(), 0.0) };
    for (size_t i = 0; i < X.size(); ++i) {
        const double v = i == 0 ? X[0] / n : (m * X[i] + (n - m) * d.Y[i - 1]) / n;
        if (!put(d, static_cast<int>(i), v))
            break;
    }
    return d;
}

TDefined defDma(const TValues& X, double A)
{
    TDefined d { TValues(X.size(), 0.0) };
    for (size_t i = 0; i < X.size(); ++i) {
        const double v = i == 0 ? X[0] : A * X[i] + (1 - A) * d.Y[i - 1];
        if (!put(d, static_cast<int>(i), v))
            break;
    }
    return d;
}

enum class TStat { Std, Stdp, Var, Varp, Devsq, Avedev };

// The window is k = N-1 bars ending at i, from bar k on; the bars before k
// take bar k's value.
TDefined defStat(const TValues& X, double N, TStat Kind)
{
    const int64_t k = trunc64(N) - 1;
    const int bars = static_cast<int>(X.size());
    TDefined d { TValues(X.size(), 0.0) };
    for (int64_t i = std::max<int64_t>(k, 0); i < bars; ++i) {
        double s = 0;
        for (int64_t j = i - k + 1; j <= i; ++j)
            s += X[static_cast<size_t>(j)];
        const double kd = static_cast<double>(k), m = s / kd;
        if (!std::isfinite(m)) {
            d.Fault = static_cast<int>(i);
            break;
        }
        double dev = 0;
        for (int64_t j = i - k + 1; j <= i; ++j) {
            const double e = X[static_cast<size_t>(j)] - m;
            dev += Kind == TStat::Avedev ? std::fabs(e) : e * e;
        }
        double v = dev;
        if (Kind == TStat::Std)
            v = std::sqrt(dev / (kd - 1));
        else if (Kind == TStat::Stdp)
            v = std::sqrt(dev / kd);
        else if (Kind == TStat::Var)
            v = dev / (kd - 1);
        else if (Kind == TStat::Varp)
            v = dev / kd;
        if (!put(d, static_cast<int>(i), v))
            break;
        if (i == k)
            std::fill(d.Y.begin(), d.Y.begin() + k, v);
    }
    return d;
}

// Window start for the extremes: i-n when n < i, else bar 0; a negative n
// leaves the window empty.
TDefined defExtreme(const TValues& X, double N, bool High, bool Bars)
{
    const int64_t n = trunc64(N);
    const double start = High ? -1000000.0 : 1000000.0;
    TDefined d { TValues(X.size(), 0.0) };
    for (int64_t i = 0; i < static_cast<int64_t>(X.size()); ++i) {
        const int64_t from = Bars ? (n > 0 && n < i ? i - n : 0) : (n < i ? i - n : 0);
        double best = start;
        int64_t at = -1;
        for (int64_t j = from; j <= i && (Bars || n >= 0); ++j) {
            const double x = X[static_cast<size_t>(j)];
            if (High ? x > best : x < best) {
                best = x;
                at = j;
            }
        }
        d.Y[static_cast<size_t>(i)] = Bars ? static_cast<double>(std::max<int64_t>(at, 0)) : best;
    }
    return d;
}

TDefined defRef(const TValues& X, double N)
{
    const int64_t n = trunc64(N);
    const int64_t bars = static_cast<int64_t>(X.size());
    TDefined d { TValues(X.size(), 0.0) };
    for (int64_t i = 0; i < bars; ++i) {
        const int64_t j = i < n ? 0 : i - n;
        d.Y[static_cast<size_t>(i)] = j < bars ? X[static_cast<size_t>(j)] : 0.0;
    }
    return d;
}

// ---- the table ----------------------------------------------------------------

enum class TScale {
    Value,  // relative to the value and to the largest input so far
    Window, // relative to the value and to the largest input of the window
    Spread, // a deviation: the floor is the rounding of the window's inputs
    SpreadSum, // a sum of deviations
    Square, // a squared deviation
};

struct TFunctionRow {
    const char* Name; // called as NAME(C,N) or NAME(C,N,1)
    bool ThirdArg;
    std::function<TDefined(const TValues&, double)> Def;
    TScale Scale;
    std::vector<double> Periods;
};

const std::vector<double> kPeriods { 0, 1, 2, 3, 5, 20, 60 };

std::vector<TFunctionRow> functionRows()
{
    using namespace std::placeholders;
    auto stat = [](TStat K) { return [K](const TValues& X, double N) { return defStat(X, N, K); }; };
    auto ext = [](bool High, bool Bars) {
        return [High, Bars](const TValues& X, double N) { return defExtreme(X, N, High, Bars); };
    };
    const std::vector<double> statPeriods { 1, 2, 3, 5, 21, 61 };
    return {
        { "MA", false, defMa, TScale::Window, kPeriods },
        { "SUM", false, defSum, TScale::Window, { -1, 0, 1, 2, 3, 5, 20, 60 } },
        { "EMA", false, defEma, TScale::Value, { -1, 0, 1, 2, 3, 5, 20, 60 } },
        { "EXPMA", false, defEma, TScale::Value, { 1, 12, 26 } },
        { "SMA", true, [](const TValues& X, double N) { return defSma(X, N, 1); }, TScale::Value, kPeriods },
        { "DMA", false, defDma, TScale::Value, { 0, 0.05, 0.5, 1, 1.5 } },
        { "STD", false, stat(TStat::Std), TScale::Spread, statPeriods },
        { "STDP", false, stat(TStat::Stdp), TScale::Spread, statPeriods },
        { "VAR", false, stat(TStat::Var), TScale::Square, statPeriods },
        { "VARP", false, stat(TStat::Varp), TScale::Square, statPeriods },
        { "DEVSQ", false, stat(TStat::Devsq), TScale::Square, statPeriods },
        { "AVEDEV", false, stat(TStat::Avedev), TScale::SpreadSum, statPeriods },
        { "HHV", false, ext(true, false), TScale::Value, { -1, 0, 1, 2, 8, 20, 60 } },
        { "LLV", false, ext(false, false), TScale::Value, { -1, 0, 1, 2, 8, 20, 60 } },
        { "HHVBARS", false, ext(true, true), TScale::Value, { -1, 0, 1, 2, 8, 20 } },
        { "LLVBARS", false, ext(false, true), TScale::Value, { -1, 0, 1, 2, 8, 20 } },
        { "REF", false, defRef, TScale::Value, { -3, 0, 1, 20 } },
    };
}

double largest(const TValues& X, int64_t From, int64_t To)
{
    double m = 0;
    for (int64_t j = std::max<int64_t>(From, 0); j <= To && j < static_cast<int64_t>(X.size()); ++j)
        m = std::max(m, std::fabs(X[static_cast<size_t>(j)]));
    return m;
}

// RunningMax[i]: the largest magnitude of bars 0..i.
double tolerance(
    const TFunctionRow& Row, const TValues& X, const TValues& RunningMax, double N, int I, double Want)
{
    const int64_t n = std::max<int64_t>(trunc64(N), 1);
    constexpr double rel = 1e-9, eps = std::numeric_limits<double>::epsilon();
    switch (Row.Scale) {
    case TScale::Value:
        return rel * std::max(std::fabs(Want), RunningMax[static_cast<size_t>(I)]);
    case TScale::Window:
        return rel * std::max(std::fabs(Want), largest(X, I - n + 1, I));
    case TScale::Spread:
    case TScale::SpreadSum: {
        // What the definition's own mean may be off by: one rounding per input.
        const double floor = 4 * eps * largest(X, I - n + 1, I) * static_cast<double>(n);
        return rel * std::fabs(Want) + floor * (Row.Scale == TScale::SpreadSum ? static_cast<double>(n) : 1.0);
    }
    case TScale::Square: {
        const double floor = 4 * eps * largest(X, I - n + 1, I) * static_cast<double>(n);
        return rel * std::fabs(Want) + floor * floor * static_cast<double>(n);
    }
    }
    return 0;
}

std::string callText(const TFunctionRow& Row, double N)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "X:=%s(C,%g%s)", Row.Name, N, Row.ThirdArg ? ",1" : "");
    return buf;
}

TEST(FormulaWindowDefinitions, ValuesFollowTheDefinitions)
{
    for (const TFunctionRow& row : functionRows())
        for (const TDataSet& data : kDataSets)
            for (double n : row.Periods) {
                const TValues x = data.Make();
                const std::string text = callText(row, n);
                SCOPED_TRACE(text + " over " + data.Name);
                zeb::test::TCloseFixture f;
                f.setClose(x);
                ASSERT_TRUE(f.Gs.Compile(text)) << f.Gs.ErrorText();
                const TDefined want = row.Def(x, n);
                const TValues got = seriesValues(f.Gs, "x");
                ASSERT_EQ(got.size(), x.size());
                if (want.Fault >= 0)
                    EXPECT_EQ(f.Gs.LastRunResult(), 0) << "the run goes on past bar " << want.Fault;
                else
                    EXPECT_EQ(f.Gs.LastRunResult(), 1) << f.Gs.ErrorText();
                // A stopped run keeps the bars it computed; the later ones are
                // those of a fresh series.
                TValues runningMax(x.size());
                for (size_t i = 0; i < x.size(); ++i)
                    runningMax[i] = std::max(i ? runningMax[i - 1] : 0.0, std::fabs(x[i]));
                const int checked = want.Fault >= 0 ? want.Fault : static_cast<int>(x.size());
                int bad = 0;
                for (int i = 0; i < checked && bad < 3; ++i) {
                    const double w = want.Y[static_cast<size_t>(i)], g = got[static_cast<size_t>(i)];
                    if (!(std::fabs(g - w) <= tolerance(row, x, runningMax, n, i, w))) {
                        ++bad;
                        ADD_FAILURE() << "bar " << i << ": got " << std::setprecision(17) << g << ", defined "
                                      << w;
                    }
                }
            }
}

} // namespace

namespace {

// An operation that leaves the finite numbers at bar 70 (in its second stretch
// of bars) stops there: the bars before it hold the new values, that bar and
// the later ones what they held before.
TEST(FormulaWindowDefinitions, AStoppedOperationWritesOnlyTheBarsBeforeTheFault)
{
    struct TRow {
        const char* Formula;
        double Bad; // close at bar 70
    };
    const TRow rows[] = {
        { "X:=C*C", 1e300 },
        { "X:=C+C", std::numeric_limits<double>::max() },
        { "X:=C-1", std::numeric_limits<double>::quiet_NaN() },
        { "X:=MA(C,3)", std::numeric_limits<double>::infinity() },
        { "X:=SUM(C,3)", std::numeric_limits<double>::quiet_NaN() },
        { "X:=EMA(C,3)", std::numeric_limits<double>::infinity() },
        { "X:=SMA(C,3,1)", std::numeric_limits<double>::quiet_NaN() },
        { "X:=STD(C,4)", std::numeric_limits<double>::infinity() },
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Formula);
        TValues close(150, 2.0);
        zeb::test::TCloseFixture f;
        f.setClose(close);
        // A first run fills X with the good values; the second sees the bad bar.
        ASSERT_TRUE(f.Gs.Compile(row.Formula));
        ASSERT_EQ(f.Gs.LastRunResult(), 1);
        const TValues before = seriesValues(f.Gs, "x");
        f.Gs.FindSeries("close")->addressable(150)[70] = row.Bad;
        for (int i = 0; i < 150; ++i)
            f.Gs.FindSeries("x")->addressable(150)[i] = -1;
        EXPECT_EQ(f.Gs.Run(), 0);
        const TValues after = seriesValues(f.Gs, "x");
        for (int i = 0; i < 150; ++i) {
            if (i < 70)
                EXPECT_NEAR(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)], 1e-12) << "bar " << i;
            else
                EXPECT_EQ(after[static_cast<size_t>(i)], -1) << "bar " << i;
        }
    }
}

} // namespace

namespace {

// A recompiled formula's series start from 0 wherever they are not written,
// whatever the series of the formula before held.
TEST(FormulaWindowDefinitions, FreshSeriesHoldNoValuesOfAnEarlierFormula)
{
    TValues close { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 };
    zeb::test::TCloseFixture f;
    f.setClose(close);
    ASSERT_TRUE(f.Gs.Compile("A:=C*3;B:=C*5;D:=MA(C,2);E:=EMA(C,3);F:=C*11;G:=C*13;H:=C+1;K:=C-1"));
    ASSERT_EQ(f.Gs.LastRunResult(), 8);
    // Nothing written: the window is longer than the data; BACKSET and
    // FILTER write some bars only; the last line stops at its first bar.
    ASSERT_TRUE(f.Gs.Compile("X:=STD(C,50);Y:=BACKSET(C>12,1);Z:=FILTER(C>12,5);W:=MA(C,0)"));
    EXPECT_EQ(f.Gs.LastRunResult(), static_cast<int>(f.Gs.Program().size()) - 1);
    EXPECT_EQ(seriesValues(f.Gs, "x"), TValues(10, 0.0));
    EXPECT_EQ(seriesValues(f.Gs, "y"), TValues({ 0, 0, 0, 0, 0, 0, 0, 1, 1, 1 }));
    EXPECT_EQ(seriesValues(f.Gs, "z"), TValues({ 0, 0, 0, 0, 0, 0, 0, 0, 1, 0 }));
    EXPECT_EQ(seriesValues(f.Gs, "w"), TValues(10, 0.0));
    // A line that stops part way keeps the bars before its fault; a line
    // reading a series takes 0 where nothing was written.
    ASSERT_TRUE(f.Gs.Compile("P:=C*3;Q:=STD(C,50);R:=Q+P"));
    EXPECT_EQ(seriesValues(f.Gs, "r"), seriesValues(f.Gs, "p"));
    f.Gs.FindSeries("close")->addressable(10)[4] = std::numeric_limits<double>::max();
    ASSERT_TRUE(f.Gs.Compile("S:=C*C;T:=EMA(C,2)"));
    EXPECT_EQ(f.Gs.LastRunResult(), 0);
    EXPECT_EQ(seriesValues(f.Gs, "s"), TValues({ 25, 36, 49, 64, 0, 0, 0, 0, 0, 0 }));
}

} // namespace
