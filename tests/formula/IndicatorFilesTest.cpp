// The indicator files shipped in resources/formulas: every one compiles and
// runs over sample bars, and the common ones match a direct computation.

#include "FormulaTestUtil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace zeb;
using zeb::test::seriesValues;

namespace {

struct TBars {
    // One value per bar in each of the four price series.
    std::vector<double> open, high, low, close;
};

// A pseudo-random price walk with a fixed seed, so every run sees the same bars. Price never falls
// below 1, and high and low lie up to 1 above or below the larger and smaller of open and close.
TBars sampleBars(int N)
{
    TBars b;
    double price = 100;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step. The shift drops the low bits, and %2001 scaled by 1000 minus
        // 1 gives -1 to 1 in steps of 0.001.
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0; // -1 .. 1
    };
    for (int i = 0; i < N; ++i) {
        const double open = price;
        price = std::max(1.0, price + next() * 2);
        const double close = price;
        b.open.push_back(open);
        b.close.push_back(close);
        b.high.push_back(std::max(open, close) + std::fabs(next()));
        b.low.push_back(std::min(open, close) - std::fabs(next()));
    }
    return b;
}

std::string formulaPath(const std::string& Name)
{
    return std::string(ZEB_SOURCE_DIR) + "/resources/formulas/" + Name;
}

struct TIndicatorFixture : ::testing::Test {
    TCollectedMessages messages;
    TGS gs { nullptr, &messages };
    // 150 bars, enough for the longest window used below (60 for MA4).
    TBars bars = sampleBars(150);

    void SetUp() override
    {
        const int n = static_cast<int>(bars.close.size());
        std::vector<double> date, time;
        for (int i = 0; i < n; ++i) {
            // The date and time values cycle so that functions based on date and time get inputs
            // that change from bar to bar.
            date.push_back(20240101 + i % 28);
            time.push_back(930 + i % 60);
        }
        gs.SetSeries("date", date.data(), n);
        gs.SetSeries("time", time.data(), n);
        gs.SetSeries("open", bars.open.data(), n);
        gs.SetSeries("high", bars.high.data(), n);
        gs.SetSeries("low", bars.low.data(), n);
        gs.SetSeries("close", bars.close.data(), n);
    }

    void compile(const std::string& File)
    {
        // A file passes only if its run reaches the last statement without sending any message.
        ASSERT_TRUE(gs.CompileFile(formulaPath(File))) << gs.ErrorText();
        ASSERT_EQ(gs.LastRunResult(), static_cast<int>(gs.Program().size())) << gs.ErrorText();
        ASSERT_TRUE(messages.Texts.empty());
    }

    void expectSeries(const std::string& Name, const std::vector<double>& Want, double Tol = 1e-6)
    {
        const auto got = seriesValues(gs, Name);
        ASSERT_EQ(got.size(), Want.size()) << Name;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], Want[i], Tol) << Name << " bar " << i;
    }
};

std::vector<double> movingAverage(const std::vector<double>& X, int N)
{
    std::vector<double> out;
    for (size_t i = 0; i < X.size(); ++i) {
        // Before bar N-1 the average uses the bars that exist: with N = 5, bar 1 is (X0+X1)/2,
        // which matches MA in the function table.
        const size_t from = i + 1 >= static_cast<size_t>(N) ? i + 1 - static_cast<size_t>(N) : 0;
        double s = 0;
        for (size_t j = from; j <= i; ++j)
            s += X[j];
        out.push_back(s / static_cast<double>(i - from + 1));
    }
    return out;
}

// The language's EMA: the weight grows with the bars seen until it reaches N.
std::vector<double> ema(const std::vector<double>& X, int N)
{
    std::vector<double> y(X.size());
    for (size_t i = 0; i < X.size(); ++i) {
        const double k = std::min<double>(static_cast<double>(i), N);
        // k counts the bars seen, capped at N: bar 1 gives (2*X1 + 0*y0)/2 = X1, and from bar N on
        // the weights are fixed at 2/(N+1).
        y[i] = i == 0 ? X[0] : (2 * X[i] + (k - 1) * y[i - 1]) / (k + 1);
    }
    return y;
}

// SMA(X,N,1), whose first bar is X/N.
std::vector<double> sma1(const std::vector<double>& X, int N)
{
    std::vector<double> y(X.size());
    for (size_t i = 0; i < X.size(); ++i)
        y[i] = i == 0 ? X[0] / N : (X[i] + (N - 1) * y[i - 1]) / N;
    return y;
}

TEST_F(TIndicatorFixture, EveryFileCompilesAndRuns)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(formulaPath(""))) {
        // Only files with the .WFC extension are compiled, and at least 16 must be found.
        if (entry.path().extension() != ".WFC")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        compile(entry.path().filename().string());
        EXPECT_FALSE(gs.TechName().empty());
        EXPECT_FALSE(gs.TechTitle().empty());
        EXPECT_FALSE(gs.Outputs().empty());
        EXPECT_FALSE(gs.Params()[0].Name.empty());
        for (const std::string& out : gs.Outputs()) {
            // Skips the 7-character prefix "syline=" and reads the series name up to "::". Every
            // output series must be finite on every bar.
            const std::string name = out.substr(7, out.find("::") - 7);
            const Tbian* s = gs.FindSeries(name);
            ASSERT_NE(s, nullptr) << out;
            for (int i = 0; i < gs.BarCount(); ++i)
                ASSERT_TRUE(std::isfinite(s->at(i))) << out;
        }
    }
    EXPECT_GE(files, 16);
}

TEST_F(TIndicatorFixture, Ma)
{
    compile("MA.WFC");
    expectSeries("ma1", movingAverage(bars.close, 5));
    expectSeries("ma2", movingAverage(bars.close, 10));
    expectSeries("ma3", movingAverage(bars.close, 20));
    expectSeries("ma4", movingAverage(bars.close, 60));
    EXPECT_EQ(gs.DrawK(), 1);
}

TEST_F(TIndicatorFixture, Macd)
{
    compile("MACD.WFC");
    // DIF = EMA(C,12) - EMA(C,26), DEA = EMA(DIF,9) and MACD = 2*(DIF - DEA), with MACD drawn as a
    // colour stick.
    const auto e12 = ema(bars.close, 12), e26 = ema(bars.close, 26);
    std::vector<double> dif, macd;
    for (size_t i = 0; i < e12.size(); ++i)
        dif.push_back(e12[i] - e26[i]);
    const auto dea = ema(dif, 9);
    for (size_t i = 0; i < dif.size(); ++i)
        macd.push_back((dif[i] - dea[i]) * 2);
    expectSeries("dif", dif);
    expectSeries("dea", dea);
    expectSeries("macd", macd);
    EXPECT_THAT(gs.Outputs(), ::testing::Contains("syline=macd::colorstick"));
}

TEST_F(TIndicatorFixture, Kdj)
{
    compile("KDJ.WFC");
    std::vector<double> rsv;
    for (size_t i = 0; i < bars.close.size(); ++i) {
        // RSV uses the highest high and lowest low of the last 9 bars, and it is 0 when the two
        // are equal. K = SMA(RSV,3,1), D = SMA(K,3,1) and J = 3K - 2D.
        const size_t from = i >= 8 ? i - 8 : 0; // the last 9 bars
        const double hh = *std::max_element(
            bars.high.begin() + static_cast<long>(from), bars.high.begin() + static_cast<long>(i) + 1);
        const double ll = *std::min_element(
            bars.low.begin() + static_cast<long>(from), bars.low.begin() + static_cast<long>(i) + 1);
        rsv.push_back(hh != ll ? (bars.close[i] - ll) / (hh - ll) * 100 : 0);
    }
    const auto k = sma1(rsv, 3), d = sma1(k, 3);
    std::vector<double> j;
    for (size_t i = 0; i < k.size(); ++i)
        j.push_back(3 * k[i] - 2 * d[i]);
    expectSeries("k", k);
    expectSeries("d", d);
    expectSeries("j", j);
}

TEST_F(TIndicatorFixture, Rsi)
{
    compile("RSI.WFC");
    for (int n : { 6, 12, 24 }) {
        std::vector<double> up, move;
        for (size_t i = 0; i < bars.close.size(); ++i) {
            // Bar 0 is compared with itself, so its change is 0. The RSI is up-moves over all
            // moves times 100, and 0 when there was no movement.
            const double diff = bars.close[i] - bars.close[i == 0 ? 0 : i - 1];
            up.push_back(std::max(diff, 0.0));
            move.push_back(std::fabs(diff));
        }
        const auto su = sma1(up, n), sm = sma1(move, n);
        std::vector<double> rsi;
        for (size_t i = 0; i < su.size(); ++i)
            rsi.push_back(sm[i] != 0 ? su[i] / sm[i] * 100 : 0);
        expectSeries(n == 6 ? "rsi1" : n == 12 ? "rsi2" : "rsi3", rsi);
    }
}

TEST_F(TIndicatorFixture, BollBandsUseTheSampleDeviationOverNBars)
{
    compile("BOLL.WFC");
    const auto mid = movingAverage(bars.close, 20);
    const auto ub = seriesValues(gs, "ub");
    // Bars before 20 are not checked. From bar 20 on, UB must equal the 20-bar MA plus twice the
    // sample deviation of the last 20 closes (divisor 19).
    for (size_t i = 20; i < bars.close.size(); ++i) {
        double m = 0, dev = 0;
        for (size_t j = i - 19; j <= i; ++j)
            m += bars.close[j] / 20;
        for (size_t j = i - 19; j <= i; ++j)
            dev += (bars.close[j] - m) * (bars.close[j] - m);
        EXPECT_NEAR(ub[i], mid[i] + 2 * std::sqrt(dev / 19), 1e-6) << i;
    }
}

} // namespace
