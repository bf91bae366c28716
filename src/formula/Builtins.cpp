// The built-in functions of the formula language. Each reads its arguments by
// name through the interpreter, writes its result series (or a scalar, or an
// output entry) and reports success. First bars, window lengths and error
// texts are part of what users' indicator files rely on.

#include "formula/FormulaText.h"
#include "formula/GS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb {

namespace {

// Floor for HHV and HHVBARS: an HHV result never goes below this value, and HHVBARS writes 0 for
// an extreme that is not above it.
constexpr double kStartHigh = -1000000.0;
// Ceiling for LLV and LLVBARS, used the same way in the other direction.
constexpr double kStartLow = 1000000.0;
// The trigonometric functions take their arguments in degrees; multiplying by this converts them
// to radians.
constexpr double kDegree = std::numbers::pi / 180.0;
const char* const kUndefined = "未定义!"; // UTF-8 here, GBK in the error text
// The fault text for NaN results, and for period arguments that leave a function with no window at
// all.
const char* const kInvalidOp = "Invalid floating point operation";

// Periods are truncated toward zero; the clamp only keeps absurd values from
// overflowing the index arithmetic (no series has more than 20000 bars).
int64_t period(double V)
{
    // NaN gives period 0. Otherwise the value is truncated toward zero after the clamp: 5.9 gives
    // 5, -2.7 gives -2 and 1e12 gives 1e9.
    if (std::isnan(V))
        return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(V, -1e9, 1e9)));
}

// Bar: the first bar of the result not written.
bool fault(TGS& Gs, double V, int64_t Bar = 0)
{
    // A NaN is reported as an invalid operation and an infinity as an overflow; Bar is passed on
    // as the first bar that was not written.
    return Gs.RaiseFault(std::isnan(V) ? kInvalidOp : "Floating point overflow", static_cast<int>(Bar));
}

// Evaluates expr once and stores it only when it is finite. Otherwise it returns the fault from
// the enclosing function, with idx as the bar reached. It relies on locals named gs and y in that
// function.
#define ZEB_PUT(idx, expr)                                                                                   \
    do {                                                                                                     \
        const double v_ = (expr);                                                                            \
        if (!std::isfinite(v_)) [[unlikely]]                                                                 \
            return fault(gs, v_, idx);                                                                       \
        y[idx] = v_;                                                                                         \
    } while (0)

bool undefinedArg(TGS& gs, TFormulaCall& c, size_t K, const char* Suffix = kUndefined)
{
    // The message is the argument's own source text followed by the GBK form of Suffix. It always
    // returns false, so callers can return it directly.
    gs.SetErrorText(c.Args[K].Text + formula::GbkText(Suffix));
    return false;
}

// A series argument's values for bars 0..Bars-1; a private copy when the
// series is also the result, so writing the result never feeds back.
const double* input(Tbian* S, Tbian* Res, int Bars, std::vector<double>& Scratch)
{
    // addressable makes bars 0..Bars-1 readable even when S holds fewer values; the missing slots
    // read 0.
    double* d = S->addressable(Bars);
    if (S != Res)
        return d;
    // With X:=MA(X,5), for example, the result is X itself; writing y[i] would otherwise change
    // inputs that later bars still read.
    Scratch.assign(d, d + Bars);
    return Scratch.data();
}

// A series-or-number argument.
struct TValue {
    // Either a series, read through p once bind has run, or a constant number used for every bar
    // when p stays null.
    Tbian* series = nullptr;
    double number = 0;
    const double* p = nullptr;
    std::vector<double> scratch;

    // Must run before the result's writable(): slots that writable() hands out may hold anything,
    // and this read would see them when the operand is also the result.
    void bind(Tbian* Res, int Bars)
    {
        if (series)
            p = input(series, Res, Bars, scratch);
    }
    double operator()(int i) const { return p ? p[i] : number; }
};

bool operand(TGS& gs, TFormulaCall& c, size_t K, TValue& V)
{
    // A series is tried first; only when the argument is not a series is it read as a number, and
    // the call fails when it is neither.
    V.series = gs.SeriesOf(c.Args[K]);
    return V.series || gs.NumberOf(c.Args[K], V.number);
}

// ---- one operand ------------------------------------------------------------

template <typename F> bool unary(TGS& gs, TFormulaCall& c, F f)
{
    TValue x;
    if (!operand(gs, c, 0, x))
        return false;
    // The order of steps matters: operand, then ResultOf, then bind, then writable, so that inputs
    // are read before the result's slots can be overwritten.
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, bars);
    x.bind(res, bars);
    double* y = res->writable(bars);
    for (int i = 0; i < bars; ++i)
        ZEB_PUT(i, f(x(i)));
    return true;
}

// Turns a value beyond the limit into NaN, which ZEB_PUT then reports as an invalid operation; for
// example, CEILING(3e9) faults.
double inRange(double V, double Limit)
{
    return std::fabs(V) <= Limit ? V : std::nan("");
}

bool fAbs(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::fabs(x); });
}
bool fSin(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::sin(x * kDegree); });
}
bool fCos(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::cos(x * kDegree); });
}
bool fTan(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::tan(x * kDegree); });
}
bool fAsin(TGS& gs, TFormulaCall& c)
{
    // The argument is first scaled to radians. When |v| > 1, for example x = 90 giving v ≈ 1.571,
    // the square root of a negative makes NaN, and ZEB_PUT raises an invalid-operation fault.
    return unary(gs, c, [](double x) {
        const double v = x * kDegree;
        return std::atan2(v, std::sqrt(1 - v * v));
    });
}
bool fAcos(TGS& gs, TFormulaCall& c)
{
    // Built the same way as ASIN, with the atan2 arguments swapped, so the same |v| > 1 inputs end
    // in NaN.
    return unary(gs, c, [](double x) {
        const double v = x * kDegree;
        return std::atan2(std::sqrt(1 - v * v), v);
    });
}
bool fAtan(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::atan(x * kDegree); });
}
bool fSqrt(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::sqrt(x); });
}
bool fExp(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::exp(x); });
}
bool fLog(TGS& gs, TFormulaCall& c)
{
    // Base 10. LOG(0) gives -infinity and is reported as an overflow; a negative argument gives
    // NaN and is reported as an invalid operation.
    return unary(gs, c, [](double x) { return std::log10(x); });
}
bool fLn(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return std::log(x); });
}
bool fReverse(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return -x; });
}
bool fCeiling(TGS& gs, TFormulaCall& c)
{
    // The result is limited to the int32 range in size; outside it the call ends with an
    // invalid-operation fault.
    return unary(gs, c, [](double x) { return inRange(std::ceil(x), 2147483647.0); });
}
bool fFloor(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return inRange(std::floor(x), 2147483647.0); });
}
bool fIntpart(TGS& gs, TFormulaCall& c)
{
    // The limit is about the size of the int64 range, so any larger whole value faults.
    return unary(gs, c, [](double x) { return inRange(std::trunc(x), 9.2e18); });
}
bool fNot(TGS& gs, TFormulaCall& c)
{
    // Only an exact 0 gives 1; NaN compares unequal to 0, so it gives 0.
    return unary(gs, c, [](double x) { return x == 0 ? 1.0 : 0.0; });
}
bool fSgn(TGS& gs, TFormulaCall& c)
{
    return unary(gs, c, [](double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); });
}

bool fBarscount(TGS& gs, TFormulaCall& c)
{
    // The argument's values are ignored. Because unary calls the lambda once per bar in order, the
    // counter yields 1 at bar 0, 2 at bar 1, and so on.
    int i = 0;
    return unary(gs, c, [&i](double) { return static_cast<double>(++i); });
}

bool fBarslast(TGS& gs, TFormulaCall& c)
{
    int i = 0, last = -1;
    return unary(gs, c, [&](double x) {
        // r is computed before last moves, so a bar with x > 0 reports its distance to the
        // previous such bar. For example, x = 0,1,0,0,1 gives 0,0,1,2,3.
        const double r = last >= 0 ? i - last : 0;
        if (x > 0)
            last = i;
        ++i;
        return r;
    });
}

bool fBarssince(TGS& gs, TFormulaCall& c)
{
    int i = 0, first = -1;
    return unary(gs, c, [&](double x) {
        // Reports the index of the first bar with x > 0, from the bar after it onward. For
        // example, x = 0,0,1,0 gives 0,0,0,2.
        const double r = first >= 0 ? first : 0;
        if (first < 0 && x > 0)
            first = i;
        ++i;
        return r;
    });
}

// ---- two operands -----------------------------------------------------------

template <typename F> bool binary(TGS& gs, TFormulaCall& c, F f)
{
    // Either operand may be a series or a number, and a series may be the result itself; bind
    // copies it in that case.
    TValue a, b;
    if (!operand(gs, c, 0, a) || !operand(gs, c, 1, b))
        return false;
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, bars);
    a.bind(res, bars);
    b.bind(res, bars);
    double* y = res->writable(bars);
    for (int i = 0; i < bars; ++i)
        ZEB_PUT(i, f(a(i), b(i)));
    return true;
}

bool fMax(TGS& gs, TFormulaCall& c)
{
    return binary(gs, c, [](double a, double b) { return a > b ? a : b; });
}
bool fMin(TGS& gs, TFormulaCall& c)
{
    return binary(gs, c, [](double a, double b) { return a > b ? b : a; });
}
bool fPow(TGS& gs, TFormulaCall& c)
{
    return binary(gs, c, [](double a, double b) { return std::pow(a, b); });
}

// Both operands are truncated and taken as int64, and the sign follows the dividend: MOD(7.9,-3)
// gives 1 and MOD(-7,3) gives -1. Values of 9.2e18 or more in size give NaN.
bool fMod(TGS& gs, TFormulaCall& c)
{
    bool byZero = false;
    bool ok = binary(gs, c, [&](double a, double b) {
        const double ta = std::trunc(a), tb = std::trunc(b);
        if (!(std::fabs(ta) < 9.2e18 && std::fabs(tb) < 9.2e18))
            return std::nan("");
        if (tb == 0) {
            byZero = true;
            return std::nan("");
        }
        return static_cast<double>(static_cast<int64_t>(ta) % static_cast<int64_t>(tb));
    });
    // Raised after binary has already raised its invalid-operation fault for the NaN, and only
    // when a zero divisor caused it.
    if (!ok && byZero)
        gs.RaiseFault("Division by zero");
    return ok;
}

bool fCross(TGS& gs, TFormulaCall& c)
{
    TValue a, b;
    if (!operand(gs, c, 0, a) || !operand(gs, c, 1, b))
        return false;
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, bars);
    // addressable keeps the stored values, so binding after it still reads the correct inputs when
    // an operand is also the result.
    double* y = res->addressable(bars);
    a.bind(res, bars);
    b.bind(res, bars);
    if (bars > 0)
        y[0] = 0;
    for (int i = 1; i < bars; ++i)
        y[i] = a(i - 1) < b(i - 1) && a(i) > b(i) ? 1.0 : 0.0;
    return true;
}

bool fIf(TGS& gs, TFormulaCall& c)
{
    // The condition has to be a series; a plain number makes the call fail without any error text
    // from here.
    Tbian* cond = gs.SeriesOf(c.Args[0]);
    TValue a, b;
    if (!cond || !operand(gs, c, 1, a) || !operand(gs, c, 2, b))
        return false;
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, bars);
    double* y = res->addressable(bars);
    std::vector<double> scratch;
    const double* x = input(cond, res, bars, scratch);
    a.bind(res, bars);
    b.bind(res, bars);
    for (int i = 0; i < bars; ++i)
        y[i] = x[i] != 0 ? a(i) : b(i);
    return true;
}

bool fBetween(TGS& gs, TFormulaCall& c)
{
    TValue a, b, d;
    if (!operand(gs, c, 0, a) || !operand(gs, c, 1, b) || !operand(gs, c, 2, d))
        return false;
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, bars);
    double* y = res->addressable(bars);
    a.bind(res, bars);
    b.bind(res, bars);
    d.bind(res, bars);
    for (int i = 0; i < bars; ++i) {
        const double x = a(i), lo = b(i), hi = d(i);
        // Strict on both sides, with the bounds in either order: BETWEEN(5,10,1) gives 1 and
        // BETWEEN(10,10,1) gives 0.
        y[i] = (lo < x && x < hi) || (hi < x && x < lo) ? 1.0 : 0.0;
    }
    return true;
}

// ---- carried sums and recursions ----------------------------------------------
//
// The window functions carry their sums, and the averages their last value,
// from bar to bar, a stretch of kChunk bars at a time. Before a stretch is
// taken that way its inputs are looked at: a value that is not finite, or so
// large that its square or a sum of it might overflow, sends the stretch to
// the bar-by-bar definition, which stops where the definition stops. Carried
// sums start afresh from their window every kResync bars, and a stretch whose
// inputs are so far apart in size that the carried sum's rounding could show
// against a window's values is computed window by window, after which the
// sums start afresh.

constexpr int kChunk = 64;
// At the start of every block of this many bars, a carried sum is rebuilt from its whole window.
constexpr int kResync = 1024;
// The unit roundoff of a double, about 1.11e-16: the largest relative error of one rounded
// addition.
constexpr double kRounding = std::numeric_limits<double>::epsilon() / 2;
// Squares of values below 1e149 stay below 1e298, which is well within the double range.
constexpr double kHuge = 1e149;
// A carried sum is kept only when its possible rounding is at most this fraction of the smallest
// value it is compared against.
constexpr double kTrust = 1e-10; // the relative rounding a carried sum may have
// The deviation sums start afresh more often and may carry more rounding: a
// worst case of 1e-9 of the smallest deviation sum is still invisible in the
// values, and a standard deviation halves it.
constexpr int kResyncDeviation = 256;
// Used with kResyncDeviation by the carried deviation sums in statistic.
constexpr double kTrustDeviation = 1e-9;

// The smallest and largest value of bars From..To-1, and whether all of them
// are finite and below kHuge in size (a NaN shows in the plain sum).
struct TRange {
    // An empty range keeps lo at +infinity and hi at -infinity, so its magnitude() is 0 and its
    // least() is +infinity.
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    bool finite = true;
    double magnitude() const { return std::max({ 0.0, -lo, hi }); }
    // The smallest magnitude, or 0 when the values change sign.
    double least() const { return lo > 0 ? lo : (hi < 0 ? -hi : 0.0); }
};

// Example: the values 1, -3 and 2 give lo -3, hi 2, magnitude 3 and least 0, because they change
// sign.
TRange range(const double* X, int64_t From, int64_t To)
{
    double lo = HUGE_VAL, hi = -HUGE_VAL, sum = 0;
    int64_t i = From;
#if defined(__SSE2__)
    // Four values per iteration in two register pairs; the scalar loop below takes the rest, and
    // all of a range shorter than 8.
    if (To - From >= 8) {
        __m128d l0 = _mm_set1_pd(HUGE_VAL), l1 = l0, h0 = _mm_set1_pd(-HUGE_VAL), h1 = h0;
        __m128d s0 = _mm_setzero_pd(), s1 = s0;
        for (; i + 4 <= To; i += 4) {
            const __m128d a = _mm_loadu_pd(X + i), b = _mm_loadu_pd(X + i + 2);
            l0 = _mm_min_pd(l0, a);
            l1 = _mm_min_pd(l1, b);
            h0 = _mm_max_pd(h0, a);
            h1 = _mm_max_pd(h1, b);
            s0 = _mm_add_pd(s0, a);
            s1 = _mm_add_pd(s1, b);
        }
        double l[2], h[2], t[2];
        _mm_storeu_pd(l, _mm_min_pd(l0, l1));
        _mm_storeu_pd(h, _mm_max_pd(h0, h1));
        _mm_storeu_pd(t, _mm_add_pd(s0, s1));
        lo = std::min(l[0], l[1]);
        hi = std::max(h[0], h[1]);
        sum = t[0] + t[1];
    }
#endif
    for (; i < To; ++i) {
        lo = std::min(lo, X[i]);
        hi = std::max(hi, X[i]);
        sum += X[i];
    }
    TRange r;
    r.lo = lo;
    r.hi = hi;
    // The sum catches NaN, including +infinity and -infinity meeting in it. The strict bounds on
    // lo and hi also rule out infinities and values of kHuge or more.
    r.finite = !std::isnan(sum) && lo > -kHuge && hi < kHuge;
    return r;
}

// Whether bars From..To-1 are all finite and below kHuge in size: their sum
// of magnitudes is (NaN and infinity stay in a sum; a sum of values that are
// each below kHuge may exceed it, which only sends the stretch the slow way).
bool tame(const double* X, int64_t From, int64_t To)
{
    double sum = 0;
    int64_t i = From;
#if defined(__SSE2__)
    // Clearing the sign bit gives each value's absolute value, so the sum below is a sum of
    // magnitudes.
    const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d s0 = _mm_setzero_pd(), s1 = s0;
    for (; i + 4 <= To; i += 4) {
        s0 = _mm_add_pd(s0, _mm_and_pd(_mm_loadu_pd(X + i), mask));
        s1 = _mm_add_pd(s1, _mm_and_pd(_mm_loadu_pd(X + i + 2), mask));
    }
    double t[2];
    _mm_storeu_pd(t, _mm_add_pd(s0, s1));
    sum = t[0] + t[1];
#endif
    for (; i < To; ++i)
        sum += std::fabs(X[i]);
    // Strict: a sum exactly equal to kHuge also sends the stretch down the bar-by-bar path.
    return sum < kHuge;
}

// The sum of bars From..To, in bar order.
double windowSum(const double* X, int64_t From, int64_t To)
{
    // To is included. Adding in bar order makes these sums match the bar-by-bar definition
    // exactly.
    double s = 0;
    for (int64_t j = From; j <= To; ++j)
        s += X[j];
    return s;
}

// The sum of the n bars ending at bar i (its mean with Mean) for every bar i
// of From..Bars-1, From >= n-1, n >= 1.
template <bool Mean> bool slidingSums(TGS& gs, const double* x, double* y, int64_t n, int From, int Bars)
{
    // Each block starts from a direct window sum, then carries that sum a chunk at a time. Any
    // chunk that is not finite, or whose rounding cannot be trusted, is recomputed window by
    // window, and that ends the block.
    const double dn = static_cast<double>(n), rn = 1 / dn;
    // A value as large as one input: the check below compares inputs with it.
    const double perInput = Mean ? 1.0 : rn;
    int i = From;
    while (i < Bars) {
        // A block covers at most kResync bars, so rounding cannot build up over more carried steps
        // than that.
        const int blockEnd = static_cast<int>(std::min<int64_t>(Bars, int64_t { i } + kResync));
        // To is exclusive, so this covers the n-1 bars before i that the first window also reads;
        // they count toward finiteness and toward big.
        const TRange lead = range(x, i - n + 1, i);
        bool finite = lead.finite, started = false;
        double big = lead.magnitude(), s = 0;
        // Counts the additions behind the carried sum: n for the starting window plus one for each
        // bar carried after it.
        int64_t steps = n;
        int t = i;
        while (t < blockEnd) {
            const int e = std::min(blockEnd, t + kChunk);
            const TRange sp = range(x, t, e);
            finite = finite && sp.finite;
            big = std::max(big, sp.magnitude());
            steps += e - t;
            if (finite) {
                int b = t;
                if (!started) {
                    // The first bar of a block is summed directly from its window; carrying starts
                    // from there.
                    s = windowSum(x, t - n + 1, t);
                    y[b++] = Mean ? s * rn : s;
                    started = true;
                }
                for (; b < e; ++b) {
                    // The bar entering the window is added and the one leaving it, x[b-n], is
                    // subtracted.
                    s += x[b] - x[b - n];
                    y[b] = Mean ? s * rn : s;
                }
                // Each carried step rounds by at most a few units of the
                // largest window sum; against the smallest window it may meet.
                const double need = 3 * kRounding * static_cast<double>(steps) * big / kTrust;
                bool trusted = sp.least() >= need;
                // Falls back to a bar-by-bar test: each bar passes when its input, or its result
                // brought back to the size of one input, is at least need.
                if (!trusted) {
                    double small = HUGE_VAL;
                    for (b = t; b < e; ++b)
                        small = std::min(small, std::max(std::fabs(x[b]), std::fabs(y[b]) * perInput));
                    trusted = small >= need;
                }
                if (trusted) {
                    t = e;
                    continue;
                }
            }
            // The stretch is recomputed window by window, stopping at the first non-finite value.
            // The break ends the block, so the next block restarts from a fresh window sum at bar
            // e.
            for (int b = t; b < e; ++b) {
                const double w = windowSum(x, b - n + 1, b);
                ZEB_PUT(b, Mean ? w / dn : w);
            }
            t = e;
            break;
        }
        i = t;
    }
    return true;
}

// y[i] = A x[i] + B y[i-1] for bars From..Bars-1 (From >= 1), where A, B >= 0
// and A + B <= 1, so that y stays within the size of the inputs; a stretch
// with an input that is not finite or too large takes Def(i), the definition.
template <typename Def>
bool recursion(TGS& gs, const double* x, double* y, int From, int Bars, double A, double B, Def def)
{
    // The powers of B let four results come from the value before the four. For example, y[b+2] =
    // A x[b+2] + B A x[b+1] + B² A x[b] + B³ prev.
    const double B2 = B * B, B3 = B2 * B, B4 = B3 * B;
    for (int t = From; t < Bars;) {
        const int e = std::min(Bars, t + kChunk);
        // The previous output is checked too, because it enters every value of the stretch; a
        // failing stretch takes def bar by bar through ZEB_PUT.
        if (tame(x, t, e) && std::fabs(y[t - 1]) < kHuge) {
            // Four bars at a time, each from the bar before the four: the
            // weighted inputs do not wait for the previous value.
            double prev = y[t - 1];
            int b = t;
            for (; b + 4 <= e; b += 4) {
                const double p0 = A * x[b];
                const double p1 = B * p0 + A * x[b + 1];
                const double p2 = B * p1 + A * x[b + 2];
                const double p3 = B * p2 + A * x[b + 3];
                y[b] = p0 + B * prev;
                y[b + 1] = p1 + B2 * prev;
                y[b + 2] = p2 + B3 * prev;
                prev = p3 + B4 * prev;
                y[b + 3] = prev;
            }
            for (; b < e; ++b) {
                prev = A * x[b] + B * prev;
                y[b] = prev;
            }
        } else {
            for (int b = t; b < e; ++b)
                ZEB_PUT(b, def(b));
        }
        t = e;
    }
    return true;
}

// ---- period family ----------------------------------------------------------

struct TPeriodArgs {
    // N is the argument as given and n is its truncated period; DMA and SUMBARS use N without
    // truncation.
    double N = 0;
    int64_t n = 0;
    Tbian* X = nullptr;
    Tbian* res = nullptr;
    const double* x = nullptr;
    double* y = nullptr;
    int bars = 0;
    std::vector<double> scratch;
};

// N first, then X, each failing with its "未定义!" text; the result takes
// the count of X. Full: the function writes every bar, in order.
bool periodArgs(TGS& gs, TFormulaCall& c, TPeriodArgs& P, bool Full = false)
{
    // N is checked before X, so when both are undefined the error names N.
    if (!gs.NumberOf(c.Args[1], P.N))
        return undefinedArg(gs, c, 1);
    P.X = gs.SeriesOf(c.Args[0]);
    if (!P.X)
        return undefinedArg(gs, c, 0);
    P.n = period(P.N);
    P.bars = gs.BarCount();
    // The result is created with X's count, while the bars read and written run to BarCount.
    P.res = gs.ResultOf(c, P.X->count);
    P.x = input(P.X, P.res, P.bars, P.scratch);
    // Functions that do not write every bar take addressable storage, so a bar they skip keeps the
    // result's earlier value, which is 0 for a new series.
    P.y = Full ? P.res->writable(P.bars) : P.res->addressable(P.bars);
    return true;
}

bool fMa(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    const int64_t n = p.n;
    const double* x = p.x;
    double* y = p.y;
    // A period of 0 or below gives no window and raises a fault, unless there are no bars at all.
    if (n <= 0 && p.bars > 0)
        return gs.RaiseFault(kInvalidOp);
    double sum = 0;
    const int head = static_cast<int>(std::min<int64_t>(n, p.bars));
    // The first n bars average all bars so far: with n = 5, x = 2,4,6 gives 2,3,4.
    for (int i = 0; i < head; ++i) {
        sum += x[i];
        ZEB_PUT(i, sum / (i + 1));
    }
    return slidingSums<true>(gs, x, y, n, head, p.bars);
}

bool fEma(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    // The recursion uses the truncated period; for example, n = 3 gives A = 0.5 and B = 0.5.
    const double n = static_cast<double>(p.n);
    const double* x = p.x;
    double* y = p.y;
    if (p.bars > 0)
        ZEB_PUT(0, x[0]);
    // At least 1, so the head loop never starts before bar 1, whose input y[0] is already set.
    const int head = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(p.n, p.bars)));
    for (int i = 1; i < head; ++i)
        ZEB_PUT(i, (2 * x[i] + (i - 1) * y[i - 1]) / (i + 1));
    auto def = [&](int i) { return (2 * x[i] + (n - 1) * y[i - 1]) / (n + 1); };
    // For n ≥ 1, A and B are both at least 0 and add up to 1, which is what recursion requires.
    // For n ≤ 0 (n = 0 gives A = 2 and B = -1) the definition runs bar by bar.
    if (p.n >= 1)
        return recursion(gs, x, y, head, p.bars, 2 / (n + 1), (n - 1) / (n + 1), def);
    for (int i = head; i < p.bars; ++i)
        ZEB_PUT(i, def(i));
    return true;
}

// Weighted sums carried along: W is the weighted window sum, S its plain sum.
bool wmaInto(TGS& gs, TPeriodArgs& p, std::vector<double>& out)
{
    // Weights 1..n, with the newest bar weighted n. For example, n = 3 and x = 1,2,3,4 give 1,
    // 5/3, 14/6 and then 20/6, where W = 14 + 3·4 - 6 = 20 and S = 9.
    const int64_t n = p.n;
    if (n <= 0 && p.bars > 0)
        return gs.RaiseFault(kInvalidOp);
    out.assign(static_cast<size_t>(p.bars), 0.0);
    double W = 0, S = 0;
    for (int i = 0; i < p.bars; ++i) {
        const double xi = p.x[i];
        double v;
        if (i < n) {
            W += (i + 1) * xi;
            S += xi;
            // In the head the denominator is 1+2+…+(i+1), because the window still starts at bar
            // 0.
            v = W / ((i + 1.0) * (i + 2.0) / 2.0);
        } else {
            W += static_cast<double>(n) * xi - S;
            S += xi - p.x[i - n];
            v = W / (static_cast<double>(n) * (static_cast<double>(n) + 1.0) / 2.0);
        }
        // The fault is reported with bar 0, and the bars of out from this one on stay 0.
        if (!std::isfinite(v))
            return fault(gs, v);
        out[static_cast<size_t>(i)] = v;
    }
    return true;
}

bool fWma(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    std::vector<double> w;
    bool ok = wmaInto(gs, p, w);
    // The copy is made even when wmaInto failed: bars before the fault get their values and the
    // rest get 0.
    std::copy(w.begin(), w.end(), p.y);
    return ok;
}

bool fForecast(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    std::vector<double> w;
    // FORECAST is 3·WMA − 2·MA, with the MA over min(i+1, n) bars. For x = 1,2,3,4 and n = 3, bar
    // 3 gives 3·(20/6) − 2·3 = 4.
    if (!wmaInto(gs, p, w))
        return false;
    double* y = p.y;
    const int64_t n = p.n;
    double sum = 0;
    for (int i = 0; i < p.bars; ++i) {
        sum += p.x[i];
        if (i >= n)
            sum -= p.x[i - n];
        ZEB_PUT(i, 3 * w[static_cast<size_t>(i)] - 2 * (sum / static_cast<double>(i + 1 < n ? i + 1 : n)));
    }
    return true;
}

std::vector<double> prefixSums(const double* X, int Bars)
{
    // P[i] is the sum of the first i bars, so the sum of bars lo..hi is P[hi+1] − P[lo].
    std::vector<double> P(static_cast<size_t>(Bars) + 1, 0.0);
    for (int i = 0; i < Bars; ++i)
        P[static_cast<size_t>(i) + 1] = P[static_cast<size_t>(i)] + X[i];
    return P;
}

bool fXma(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    double* y = p.y;
    // The half-width of a centred window: n = 5 gives h = 2, covering bars i-2..i+2, and n = 4
    // gives h = 1.
    const int64_t h = p.n - (p.n / 2 + 1);
    const auto P = prefixSums(p.x, p.bars);
    for (int i = 0; i < p.bars; ++i) {
        // The window reads later bars as well, and it is clipped at both ends of the series; the
        // divisor is the clipped count, so edge bars average fewer values.
        const int64_t lo = std::max<int64_t>(0, i - h), hi = std::min<int64_t>(p.bars - 1, i + h);
        const double sum = lo <= hi ? P[static_cast<size_t>(hi) + 1] - P[static_cast<size_t>(lo)] : 0.0;
        ZEB_PUT(i, sum / static_cast<double>(hi - lo + 1));
    }
    return true;
}

// Sum of t*t for t = Lo..Hi.
int64_t sumSquares(int64_t Lo, int64_t Hi)
{
    // Closed form of 1²+…+m². Ranges below zero are mirrored: Lo = -2 and Hi = 1 give S(2) + S(1)
    // = 6, which is 4+1+0+1.
    auto S = [](int64_t m) { return m <= 0 ? 0 : m * (m + 1) * (2 * m + 1) / 6; };
    if (Lo > Hi)
        return 0;
    if (Lo >= 0)
        return S(Hi) - S(Lo - 1);
    if (Hi <= 0)
        return S(-Lo) - S(-Hi - 1);
    return S(-Lo) + S(Hi);
}

bool fSlope(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    double* y = p.y;
    const int64_t n = p.n;
    const auto P = prefixSums(p.x, p.bars);
    for (int i = 0; i < p.bars; ++i) {
        int64_t f, cc;
        double s;
        // Before a full window: at bar 0, f = 1, cc = 1 and s = x[0], so the result is x[0].
        if (i < n) {
            f = (i + 2) / 2;
            cc = sumSquares(f - i, f); // (f-j)^2 for j = 0..i
            s = P[static_cast<size_t>(i) + 1];
        } else {
            f = (n + 1) / 2;
            cc = n >= 1 ? sumSquares(f - n, f - 1) : 0; // j = 1..n
            s = n >= 1 ? P[static_cast<size_t>(i)] - P[static_cast<size_t>(i - n)] : 0.0;
        }
        // With n = 0, cc and s are both 0, so 0/0 gives NaN and the call ends with an
        // invalid-operation fault.
        ZEB_PUT(i, static_cast<double>(f) * s / static_cast<double>(cc));
    }
    return true;
}

bool fSum(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    double* y = p.y;
    const double* x = p.x;
    const int64_t n = p.n;
    // A period of 0 or below makes head cover every bar, so the result is the running sum from bar
    // 0 and slidingSums has nothing left to do.
    const int head = n <= 0 ? p.bars : static_cast<int>(std::min<int64_t>(n, p.bars));
    double sum = 0;
    for (int i = 0; i < head; ++i) {
        sum += x[i];
        ZEB_PUT(i, sum);
    }
    return slidingSums<false>(gs, x, y, n, head, p.bars);
}

bool fCount(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    int64_t cnt = 0;
    for (int i = 0; i < p.bars; ++i) {
        // Counts bars with x > 0 in the last n; a NaN is not greater than 0. With n ≤ 0 the count
        // runs from bar 0.
        cnt += p.x[i] > 0;
        if (p.n > 0 && i >= p.n)
            cnt -= p.x[i - p.n] > 0;
        p.y[i] = static_cast<double>(cnt);
    }
    return true;
}

bool fRef(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    const int64_t n = p.n;
    const double* x = p.x;
    double* y = p.y;
    const int bars = p.bars;
    if (n >= 0) {
        const double first = bars > 0 ? x[0] : 0.0;
        // The first n bars repeat bar 0: REF(X,2) with x = 5,6,7,8 gives 5,5,5,6.
        const int head = static_cast<int>(std::min<int64_t>(n, bars));
        for (int i = 0; i < head; ++i)
            y[i] = first;
        for (int i = head; i < bars; ++i)
            y[i] = x[i - n];
        return true;
    }
    // A negative n reads ahead; past the stored values the result is 0.
    for (int i = 0; i < bars; ++i) {
        const int64_t k = i - n;
        // Within the bars it reads x, which is the private copy when X is also the result; beyond
        // them X->at reads X's stored slots, and 0 past those.
        y[i] = k < bars ? x[k] : p.X->at(k);
    }
    return true;
}

bool fDma(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    // A is the argument as given, not truncated; only 0 ≤ A ≤ 1 keeps the result within the size
    // of the inputs, so only then does the chunked recursion run.
    const double A = p.N;
    const double* x = p.x;
    double* y = p.y;
    if (p.bars > 0)
        ZEB_PUT(0, x[0]);
    auto def = [&](int i) { return A * x[i] + (1 - A) * y[i - 1]; };
    if (A >= 0 && A <= 1)
        return recursion(gs, x, y, 1, p.bars, A, 1 - A, def);
    for (int i = 1; i < p.bars; ++i)
        ZEB_PUT(i, def(i));
    return true;
}

bool fSma(TGS& gs, TFormulaCall& c)
{
    // An X that is not a series fails without error text, unlike the number arguments below.
    Tbian* X = gs.SeriesOf(c.Args[0]);
    if (!X)
        return false;
    double N, M;
    if (!gs.NumberOf(c.Args[1], N))
        return undefinedArg(gs, c, 1, "没有定义!");
    if (!gs.NumberOf(c.Args[2], M))
        return undefinedArg(gs, c, 2, "没有定义!");
    const double n = static_cast<double>(period(N)), m = static_cast<double>(period(M));
    const int bars = gs.BarCount();
    Tbian* res = gs.ResultOf(c, X->count);
    std::vector<double> scratch;
    const double* x = input(X, res, bars, scratch);
    double* y = res->writable(bars);
    // Bar 0 is x[0]/n, so n = 0 faults at bar 0 with an overflow, or with an invalid operation
    // when x[0] is 0.
    if (bars > 0)
        ZEB_PUT(0, x[0] / n);
    auto def = [&](int i) { return (m * x[i] + (n - m) * y[i - 1]) / n; };
    // For example, SMA(X,3,1) gives A = 1/3 and B = 2/3; any other mix of n and m runs the
    // definition bar by bar.
    if (n > 0 && m >= 0 && m <= n)
        return recursion(gs, x, y, 1, bars, m / n, (n - m) / n, def);
    for (int i = 1; i < bars; ++i)
        ZEB_PUT(i, def(i));
    return true;
}

// Window extremes over bars Lo(i)..i, Lo never decreasing: a monotonic queue
// of bar indexes whose front is the extreme, the earliest of equal values.
template <typename Better, typename Emit>
void slidingExtreme(const double* X, int Bars, int64_t N, bool WholeWhenNotPositive, Better better, Emit emit)
{
    // The queue holds bar indexes whose values get worse from front to back. A new bar removes
    // only strictly worse entries, so of equal values the earliest stays in front.
    std::vector<int> q(static_cast<size_t>(std::max(Bars, 1)));
    size_t head = 0, tail = 0;
    for (int i = 0; i < Bars; ++i) {
        while (tail > head && better(X[i], X[q[tail - 1]]))
            --tail;
        q[tail++] = i;
        // The window is bars i-N..i, N+1 bars, clipped at bar 0: N = 2 at bar 5 covers bars 3..5,
        // and N = 0 covers bar i alone.
        int64_t lo = N < i ? i - N : 0;
        // Only HHVBARS and LLVBARS ask for this: for them a period of 0 or below covers every bar
        // so far.
        if (WholeWhenNotPositive && N <= 0)
            lo = 0;
        while (head < tail && q[head] < lo)
            ++head;
        emit(i, q[head]);
    }
}

bool hhvLlv(TGS& gs, TFormulaCall& c, bool High)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    const double start = High ? kStartHigh : kStartLow;
    double* y = p.y;
    const double* x = p.x;
    // Every bar gets the start value, so HHV gives -1000000 and LLV gives 1000000.
    if (p.n < 0) { // the window i-n..i is empty
        std::fill(y, y + p.bars, start);
        return true;
    }
    if (High)
        slidingExtreme(
            x, p.bars, p.n, false, [](double a, double b) { return a > b; },
            [&](int i, int k) { y[i] = x[k] > start ? x[k] : start; });
    else
        slidingExtreme(
            x, p.bars, p.n, false, [](double a, double b) { return a < b; },
            [&](int i, int k) { y[i] = x[k] < start ? x[k] : start; });
    return true;
}

bool fHhv(TGS& gs, TFormulaCall& c)
{
    return hhvLlv(gs, c, true);
}
bool fLlv(TGS& gs, TFormulaCall& c)
{
    return hhvLlv(gs, c, false);
}

bool extremeBars(TGS& gs, TFormulaCall& c, bool High)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    const double start = High ? kStartHigh : kStartLow;
    double* y = p.y;
    const double* x = p.x;
    if (High)
        slidingExtreme(
            x, p.bars, p.n, true, [](double a, double b) { return a > b; },
            [&](int i, int k) { y[i] = x[k] > start ? k : 0; });
    else
        slidingExtreme(
            x, p.bars, p.n, true, [](double a, double b) { return a < b; },
            [&](int i, int k) { y[i] = x[k] < start ? k : 0; });
    return true;
}

bool fHhvbars(TGS& gs, TFormulaCall& c)
{
    return extremeBars(gs, c, true);
}
bool fLlvbars(TGS& gs, TFormulaCall& c)
{
    return extremeBars(gs, c, false);
}

bool fSumbars(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    const double A = p.N;
    for (int i = 0; i < p.bars; ++i) {
        double sum = 0;
        int r = i;
        // Walks back from bar i until the running sum is strictly above A. For example, x = 1,2,3
        // with A = 4 gives 1 at bar 2, since 3 + 2 = 5 > 4. When the sum never gets there, the
        // result is i.
        for (int j = i; j >= 0; --j) {
            sum += p.x[j];
            if (sum > A) {
                r = i - j;
                break;
            }
        }
        p.y[i] = r;
    }
    return true;
}

bool fBackset(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    if (p.n < 0)
        return true;
    // Bar j is set when a bar i in j..j+n holds exactly 1.
    int64_t next = -1;
    // Walks from the last bar down, with next as the nearest later bar holding exactly 1. With n =
    // 2 and x[5] = 1, bars 3, 4 and 5 are set; bars that are not set keep the result's earlier
    // values.
    for (int j = p.bars - 1; j >= 0; --j) {
        if (p.x[j] == 1)
            next = j;
        if (next >= 0 && next - j <= p.n)
            p.y[j] = 1;
    }
    return true;
}

bool fFilter(TGS& gs, TFormulaCall& c)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p))
        return false;
    const int64_t n = std::max<int64_t>(p.n, 0);
    for (int64_t i = 0; i < p.bars;) {
        if (p.x[i] > 0) {
            p.y[i] = 1;
            for (int64_t k = 1; k <= n && i + k < p.bars; ++k)
                p.y[i + k] = 0;
            // The n bars after a signal are forced to 0 and skipped, so n = 2 and x = 1,1,1,1 give
            // 1,0,0,1; bars with x ≤ 0 are not written.
            i += n + 1;
        } else {
            ++i;
        }
    }
    return true;
}

// ---- statistics -------------------------------------------------------------

enum class TStat { Var, Varp, Std, Stdp, Devsq, Avedev };

// The square root of a value, 0 for one below 0, without the library's error path.
inline double rootOf(double V)
{
#if defined(__SSE2__)
    // A negative deviation sum left by rounding is raised to 0 before the root is taken.
    const __m128d v = _mm_max_sd(_mm_set_sd(V), _mm_setzero_pd());
    return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#else
    return std::sqrt(std::max(V, 0.0));
#endif
}

// Deviation sums (none negative) into variances or standard deviations.
void scaleDeviations(TStat Kind, double* Y, int Count, double Factor)
{
    // VAR and VARP are scaled, STD and STDP get the root of the scaled value, and DEVSQ and AVEDEV
    // are left as they are.
    if (Kind == TStat::Var || Kind == TStat::Varp) {
        for (int b = 0; b < Count; ++b)
            Y[b] *= Factor;
        return;
    }
    if (Kind != TStat::Std && Kind != TStat::Stdp)
        return;
    int b = 0;
#if defined(__SSE2__)
    const __m128d f = _mm_set1_pd(Factor);
    for (; b + 2 <= Count; b += 2)
        _mm_storeu_pd(Y + b, _mm_sqrt_pd(_mm_mul_pd(_mm_loadu_pd(Y + b), f)));
#endif
    for (; b < Count; ++b)
        Y[b] = std::sqrt(Y[b] * Factor);
}

bool statistic(TGS& gs, TFormulaCall& c, TStat Kind)
{
    TPeriodArgs p;
    if (!periodArgs(gs, c, p, true))
        return false;
    // N = 5 gives a window of 4 bars, i-3..i: VARP divides by 4 and VAR by 3.
    const int64_t k = p.n - 1; // the window is one bar shorter than N
    double* y = p.y;
    const double* x = p.x;
    // Bars from k on are written in order; the bars before k take the first
    // window's value once it is known and read 0 until then, so that a fault
    // at bar k leaves them as a new series would have them.
    std::fill(y, y + std::clamp<int64_t>(k, 0, p.bars), 0.0);
    // N = 1 leaves no window, which is a fault whenever there are bars.
    if (k == 0 && p.bars > 0)
        return gs.RaiseFault(kInvalidOp);
    if (k < 0) { // no window: values without meaning, but defined
        std::fill(y, y + p.bars, 0.0);
        return true;
    }
    // With k = 1, VAR and STD divide by 0; the single value's deviation is 0, so ZEB_PUT sees NaN
    // and faults.
    const double kd = static_cast<double>(k), rk = 1 / kd, rk1 = 1 / (kd - 1);
    auto finish = [&](double dev) {
        switch (Kind) {
        case TStat::Varp:
            return dev / kd;
        case TStat::Var:
            return dev / (kd - 1);
        case TStat::Stdp:
            return std::sqrt(dev / kd);
        case TStat::Std:
            return std::sqrt(dev / (kd - 1));
        default:
            return dev;
        }
    };
    // The bars before the first window take its value.
    auto first = [&](int64_t i) {
        // Runs when bar k is written, so bars 0..k-1 copy the first window's final value.
        if (i == k)
            std::fill(y, y + k, y[k]);
    };
    // The window's mean from its own sum, then the deviations from it.
    auto direct = [&](int64_t i) {
        const double m = windowSum(x, i - k + 1, i) / kd;
        double dev = 0;
        for (int64_t j = i - k + 1; j <= i; ++j) {
            const double d = x[j] - m;
            dev += Kind == TStat::Avedev ? std::fabs(d) : d * d;
        }
        return finish(dev);
    };
    const int bars = p.bars;
    // AVEDEV has no carried form, and windows of fewer than 2 bars are too short to be worth
    // carrying.
    if (Kind == TStat::Avedev || k < 2) {
        for (int64_t i = k; i < bars; ++i) {
            ZEB_PUT(i, direct(i));
            first(i);
        }
        return true;
    }
    const bool root = Kind == TStat::Std || Kind == TStat::Stdp;
    const double factor = Kind == TStat::Var || Kind == TStat::Std ? rk1 : rk;
    // Sums of the deviations from a point c and of their squares are carried
    // along; c is the first bar of every stretch, so the sums stay small.
    int i = static_cast<int>(k);
    while (i < bars) {
        const int blockEnd = static_cast<int>(std::min<int64_t>(bars, int64_t { i } + kResyncDeviation));
        // Deviations are taken from the block's first value, so prices near 10000 that move by 5
        // give sums of size 5, not 10000.
        const double cx = x[i];
        const TRange lead = range(x, i - k + 1, i + 1);
        bool finite = lead.finite, started = false;
        double far = std::max(lead.hi - cx, cx - lead.lo), s1 = 0, s2 = 0;
        int64_t steps = k;
        int t = i;
        while (t < blockEnd) {
            const int e = std::min(blockEnd, t + kChunk);
            const TRange sp = range(x, t, e);
            finite = finite && sp.finite;
            far = std::max({ far, sp.hi - cx, cx - sp.lo });
            steps += e - t;
            if (finite) {
                int b = t;
                double least = HUGE_VAL;
                if (!started) {
                    for (int64_t j = b - k + 1; j <= b; ++j) {
                        const double d = x[j] - cx;
                        s1 += d;
                        s2 += d * d;
                    }
                    // s2 − s1²/k is the sum of squared deviations from the window's own mean,
                    // whatever point cx is.
                    const double dev = s2 - s1 * s1 * rk;
                    least = dev;
                    // Roots are stored final at once. Other kinds store the raw deviation sum
                    // here, and scaleDeviations scales it only after the stretch is trusted.
                    y[b++] = root ? rootOf(dev * factor) : dev;
                    started = true;
                }
                for (; b < e; ++b) {
                    const double d = x[b] - cx, o = x[b - k] - cx;
                    s1 += d - o;
                    s2 += d * d - o * o;
                    const double dev = s2 - s1 * s1 * rk;
                    least = std::min(least, dev);
                    // A root costs nothing beside the sums, which wait on each other.
                    y[b] = root ? rootOf(dev * factor) : dev;
                }
                // Both sums round by a few units of k far^2 per step; the
                // smallest deviation sum of the stretch must dwarf that.
                const double need
                    = 4 * kRounding * static_cast<double>(steps) * kd * far * far / kTrustDeviation;
                if (least >= need) {
                    if (!root)
                        scaleDeviations(Kind, y + t, e - t, factor);
                    // Copied after the scaling, so the bars before k take the final value and not
                    // the raw deviation sum.
                    if (t <= k && k < e)
                        first(k);
                    t = e;
                    continue;
                }
            }
            // An untrusted stretch is overwritten window by window. The break ends the block, and
            // the next block takes a new cx at bar e.
            for (int b = t; b < e; ++b) {
                ZEB_PUT(b, direct(b));
                first(b);
            }
            t = e;
            break;
        }
        i = t;
    }
    return true;
}

bool fVar(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Var);
}
bool fVarp(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Varp);
}
bool fStd(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Std);
}
bool fStdp(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Stdp);
}
bool fDevsq(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Devsq);
}
bool fAvedev(TGS& gs, TFormulaCall& c)
{
    return statistic(gs, c, TStat::Avedev);
}

// ---- run lengths and windows ------------------------------------------------

struct TRunArgs {
    Tbian* X = nullptr;
    Tbian* res = nullptr;
    const double* x = nullptr;
    double* y = nullptr;
    int bars = 0;
    std::vector<double> scratch;
};

bool runArgs(TGS& gs, TFormulaCall& c, TRunArgs& R)
{
    // Only looks up X, so callers can check their number arguments before bindRun creates the
    // result.
    R.X = gs.SeriesOf(c.Args[0]);
    if (!R.X)
        return undefinedArg(gs, c, 0);
    return true;
}

void bindRun(TGS& gs, TFormulaCall& c, TRunArgs& R)
{
    R.bars = gs.BarCount();
    R.res = gs.ResultOf(c, R.X->count);
    // addressable keeps the stored values, so input below still reads X correctly when X is also
    // the result.
    R.y = R.res->addressable(R.bars);
    R.x = input(R.X, R.res, R.bars, R.scratch);
}

bool numberArg(TGS& gs, TFormulaCall& c, size_t K, double& V)
{
    return gs.NumberOf(c.Args[K], V) || undefinedArg(gs, c, K);
}

bool fBarslastcount(TGS& gs, TFormulaCall& c)
{
    TRunArgs r;
    if (!runArgs(gs, c, r))
        return false;
    bindRun(gs, c, r);
    double run = 0;
    for (int i = 0; i < r.bars; ++i) {
        // Counts consecutive non-zero bars: x = 1,1,0,1 gives 1,2,0,1.
        run = r.x[i] != 0 ? run + 1 : 0;
        r.y[i] = run;
    }
    return true;
}

bool upDown(TGS& gs, TFormulaCall& c, bool Up)
{
    TRunArgs r;
    double N;
    if (!runArgs(gs, c, r) || !numberArg(gs, c, 1, N))
        return false;
    bindRun(gs, c, r);
    const int64_t n = period(N);
    int64_t run = 0;
    // Bar 0 is never written, and steps are strict: UPNDAY(X,2) with x = 1,2,3,2 gives 1 at bar 2
    // and 0 at bar 3. A period of 0 or below gives 1 from bar 1 on.
    for (int i = 1; i < r.bars; ++i) {
        const bool step = Up ? r.x[i] > r.x[i - 1] : r.x[i] < r.x[i - 1];
        run = step ? run + 1 : 0;
        r.y[i] = run >= n ? 1 : 0;
    }
    return true;
}

bool fUpnday(TGS& gs, TFormulaCall& c)
{
    return upDown(gs, c, true);
}
bool fDownnday(TGS& gs, TFormulaCall& c)
{
    return upDown(gs, c, false);
}

bool fNday(TGS& gs, TFormulaCall& c)
{
    TRunArgs r;
    double N;
    if (!runArgs(gs, c, r))
        return false;
    Tbian* Y = gs.SeriesOf(c.Args[1]);
    if (!Y)
        return undefinedArg(gs, c, 1);
    if (!numberArg(gs, c, 2, N))
        return false;
    bindRun(gs, c, r);
    std::vector<double> scratch;
    const double* yv = input(Y, r.res, r.bars, scratch);
    const int64_t n = period(N);
    int64_t cnt = 0;
    for (int i = 0; i < r.bars; ++i) {
        if (n > 0) {
            cnt += r.x[i] > yv[i];
            if (i >= n)
                cnt -= r.x[i - n] > yv[i - n];
        }
        // Only when all n bars of the window have x > y. With n ≤ 0 the count stays 0, so n = 0
        // gives 1 on every bar and a negative n gives 0.
        r.y[i] = cnt == n ? 1 : 0;
    }
    return true;
}

bool fExist(TGS& gs, TFormulaCall& c)
{
    TRunArgs r;
    double N;
    if (!runArgs(gs, c, r) || !numberArg(gs, c, 1, N))
        return false;
    const int64_t n = period(N);
    if (n < 1) {
        gs.SetErrorText(formula::GbkText("EXIST(X,N) N不能小于1!"));
        return false;
    }
    bindRun(gs, c, r);
    // Sums in float. The first n bars use the running total, and later bars re-add their whole
    // window of n values.
    float running = 0; // while the window reaches back to bar 0
    for (int i = 0; i < r.bars; ++i) {
        float sum;
        if (i < n) {
            running += static_cast<float>(r.x[i]);
            sum = running;
        } else {
            sum = 0;
            for (int64_t j = i - n + 1; j <= i; ++j)
                sum += static_cast<float>(r.x[j]);
        }
        r.y[i] = sum > 0 ? 1 : 0;
    }
    return true;
}

bool fEvery(TGS& gs, TFormulaCall& c)
{
    TRunArgs r;
    double N;
    if (!runArgs(gs, c, r) || !numberArg(gs, c, 1, N))
        return false;
    bindRun(gs, c, r);
    const int64_t n = period(N);
    int64_t run = 0;
    for (int i = 0; i < r.bars; ++i) {
        run = r.x[i] == 1 ? run + 1 : 0;
        // 1 only where the current run of exact 1s is exactly n bars long and i ≥ n: with n = 2, x
        // = 1,1,1,1 gives 0 at bars 0 to 2, where the run is 3.
        r.y[i] = i < n ? 0 : (run == n ? 1 : 0);
    }
    return true;
}

bool fLast(TGS& gs, TFormulaCall& c)
{
    TRunArgs r;
    double A, B;
    if (!runArgs(gs, c, r) || !numberArg(gs, c, 1, A) || !numberArg(gs, c, 2, B))
        return false;
    bindRun(gs, c, r);
    const int64_t a = period(A), b = period(B);
    // Outside 0 < b < a the result is left untouched; otherwise a bar is 1 when its run of exact
    // 1s is exactly a − b long and i ≥ a.
    if (!(0 < b && b < a))
        return true;
    int64_t run = 0;
    for (int i = 0; i < r.bars; ++i) {
        run = r.x[i] == 1 ? run + 1 : 0;
        r.y[i] = i < a ? 0 : (run == a - b ? 1 : 0);
    }
    return true;
}

// ---- scalar results ---------------------------------------------------------

std::string format3(const char* Fmt, double V)
{
    // With "%.3f", even the largest double needs about 313 characters, so 512 is enough.
    char buf[512];
    std::snprintf(buf, sizeof buf, Fmt, V);
    return buf;
}

bool fConst(TGS& gs, TFormulaCall& c)
{
    Tbian* X = gs.SeriesOf(c.Args[0]);
    if (!X)
        return undefinedArg(gs, c, 0);
    // The value of the last bar; with no bars, at(-1) gives 0, so the scalar is "0.000".
    gs.AddScalar(c.Name, format3("%.3f", X->at(gs.BarCount() - 1)));
    return true;
}

bool fRefdate(TGS& gs, TFormulaCall& c)
{
    Tbian* date = gs.SeriesByName("date");
    if (!date) {
        gs.SetErrorText(formula::GbkText("没有Date原始数据,不能使用:REFDATE!"));
        return false;
    }
    Tbian* X = gs.SeriesOf(c.Args[0]);
    if (!X)
        return undefinedArg(gs, c, 0);
    double D;
    if (!numberArg(gs, c, 1, D))
        return false;
    // 19000000 is added to the truncated D, and the first bar whose date equals that value exactly
    // gives the scalar; when none does, no scalar is added but the call still succeeds.
    const double target = static_cast<double>(period(D) + 19000000);
    const int bars = gs.BarCount();
    for (int i = 0; i < bars; ++i)
        if (date->at(i) == target) {
            gs.AddScalar(c.Name, format3("%.3f", X->at(i)));
            break;
        }
    return true;
}

bool blockValue(TGS& gs, TFormulaCall& c, const std::vector<float>* Block)
{
    double N;
    if (!Block || !gs.NumberOf(c.Args[0], N))
        return false;
    const int64_t n = period(N);
    // Fails without error text for a missing block, a non-number argument, or an index outside
    // 1..64 or beyond the block.
    if (n < 1 || n > 64 || static_cast<size_t>(n) >= Block->size())
        return false;
    gs.AddScalar(c.Name, format3("%7.3f", (*Block)[static_cast<size_t>(n)]));
    return true;
}

bool fFinance(TGS& gs, TFormulaCall& c)
{
    return blockValue(gs, c, gs.Finance());
}
bool fDynainfo(TGS& gs, TFormulaCall& c)
{
    return blockValue(gs, c, gs.DynaInfo());
}

bool fRgb(TGS& gs, TFormulaCall& c)
{
    double v[3];
    for (size_t k = 0; k < 3; ++k)
        if (!numberArg(gs, c, k, v[k]))
            return false;
    auto part = [](double d) {
        return static_cast<unsigned>(static_cast<uint32_t>(static_cast<int64_t>(period(d))));
    };
    char buf[64];
    // The components are written in reverse order: RGB(255,0,16) gives "COLOR1000FF". A negative
    // component wraps to 32 bits, so -1 gives FFFFFFFF.
    std::snprintf(buf, sizeof buf, "COLOR%.02X%.02X%.02X", part(v[2]), part(v[1]), part(v[0]));
    gs.AddScalar(c.Name, buf);
    return true;
}

bool toInt(const std::string& Text, int& V)
{
    size_t i = 0;
    bool neg = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+'))
        neg = Text[i++] == '-';
    // An empty text, or a sign with no digits after it, is refused.
    if (i == Text.size())
        return false;
    int64_t r = 0;
    for (; i < Text.size(); ++i) {
        if (Text[i] < '0' || Text[i] > '9')
            return false;
        r = r * 10 + (Text[i] - '0');
        // The cap lets "-2147483648" through; the check after the sign refuses the same digits
        // when the value is positive.
        if (r > 2147483648LL)
            return false;
    }
    r = neg ? -r : r;
    if (r > 2147483647LL)
        return false;
    V = static_cast<int>(r);
    return true;
}

bool fInput(TGS& gs, TFormulaCall& c)
{
    int v[4];
    // All four arguments are checked before anything is added, so a bad argument adds neither a
    // scalar nor a parameter.
    for (size_t k = 0; k < 4; ++k)
        if (!toInt(c.Args[k].Text, v[k]))
            return gs.RaiseFault("'" + c.Args[k].Text + "' is not a valid integer value");
    // The scalar's text is the fourth argument as written, and the parameter takes all four
    // integers.
    gs.AddScalar(c.Name, c.Args[3].Text);
    gs.AddParameter(c.Name, v[0], v[1], v[2], v[3]);
    return true;
}

// ---- drawing and the rest ---------------------------------------------------

bool fDraw(TGS& gs, TFormulaCall& c)
{
    // Stores the call as text, "FUNC=arg1,arg2,…", using each argument's source text; no argument
    // is evaluated here.
    std::string entry = c.Func + "=";
    for (int k = 0; k < c.ArgCount; ++k) {
        if (k)
            entry += ',';
        entry += c.Args[static_cast<size_t>(k)].Text;
    }
    gs.AddOutput(std::move(entry));
    return true;
}

bool fUnsupported(TGS& gs, TFormulaCall& c)
{
    gs.SetErrorText(formula::GbkText("尚不支持: ") + c.Func + formula::GbkText("函数 !"));
    return false;
}

bool fRange(TGS&, TFormulaCall&)
{
    // Succeeds without writing a result or an output.
    return true;
}

} // namespace

void RegisterBuiltins(TFunclist& L)
{
    // These names are registered with no function attached.
    for (const char* name : { "drawk", "techname", "techtitle", "IndexA", "IndexADV", "IndexDEC", "IndexC",
             "IndexH", "IndexL", "IndexO", "IndexV", "capital", "totalcapital", "advance", "decline", "h",
             "l", "o", "c", "v", "high", "low", "open", "close", "vol", "amount", "year", "month", "day",
             "week", "hour", "minute", "fromopen" })
        L.Add(name, nullptr);
    const std::pair<const char*, TFormulaFunc> funcs[] = {
        { "BARSLASTCOUNT", fBarslastcount },
        { "RGB", fRgb },
        { "EXIST", fExist },
        { "DOWNNDAY", fDownnday },
        { "UPNDAY", fUpnday },
        { "NDAY", fNday },
        { "EVERY", fEvery },
        { "CONST", fConst },
        { "REFDATE", fRefdate },
        { "FINANCE", fFinance },
        { "DYNAINFO", fDynainfo },
        { "EMA", fEma },
        { "WMA", fWma },
        { "XMA", fXma },
        { "EXPMA", fEma },
        { "HHV", fHhv },
        { "LLV", fLlv },
        { "MA", fMa },
        { "SMA", fSma },
        { "DMA", fDma },
        { "REF", fRef },
        { "IF", fIf },
        { "VAR", fVar },
        { "VARP", fVarp },
        { "STD", fStd },
        { "STDP", fStdp },
        { "DEVSQ", fDevsq },
        { "AVEDEV", fAvedev },
        { "MAX", fMax },
        { "MIN", fMin },
        { "SUM", fSum },
        { "POW", fPow },
        { "MOD", fMod },
        { "CROSS", fCross },
        { "SIN", fSin },
        { "ABS", fAbs },
        { "COS", fCos },
        { "SQRT", fSqrt },
        { "LOG", fLog },
        { "TAN", fTan },
        { "EXP", fExp },
        { "REVERSE", fReverse },
        { "ACOS", fAcos },
        { "SGN", fSgn },
        { "LN", fLn },
        { "NOT", fNot },
        { "ATAN", fAtan },
        { "ASIN", fAsin },
        { "PLOYLINE", fDraw },
        { "STICKLINE", fDraw },
        { "DRAWKLINE", fDraw },
        { "DRAWICON", fDraw },
        { "DRAWTEXT", fDraw },
        { "PARTLINE", fDraw },
        { "COLORSTICK", fDraw },
        { "VOLSTICK", fDraw },
        { "TWR", fDraw },
        { "BTX", fDraw },
        { "BACKSET", fBackset },
        { "BARSCOUNT", fBarscount },
        { "BARSLAST", fBarslast },
        { "BARSSINCE", fBarssince },
        { "COUNT", fCount },
        { "HHVBARS", fHhvbars },
        { "LLVBARS", fLlvbars },
        { "FILTER", fFilter },
        { "SUMBARS", fSumbars },
        { "RANGE", fRange },
        { "CEILING", fCeiling },
        { "FLOOR", fFloor },
        { "INTPART", fIntpart },
        { "BETWEEN", fBetween },
        { "LAST", fLast },
        { "INPUT", fInput },
        { "FORECAST", fForecast },
        { "SLOPE", fSlope },
        { "WINNER", fUnsupported },
        { "COST", fUnsupported },
        { "PEAK", fUnsupported },
        { "TROUGH", fUnsupported },
    };
    // Several names share one function: EXPMA uses fEma, every drawing name uses fDraw, and
    // WINNER, COST, PEAK and TROUGH all report that they are unsupported.
    for (const auto& [name, func] : funcs)
        L.Add(name, func);
}

} // namespace zeb
