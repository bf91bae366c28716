// The built-in functions: value lists, first bars, window rules, error texts.

#include "FormulaTestUtil.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace zeb;
using zeb::test::expectNear;
using zeb::test::G;
using zeb::test::seriesValues;

namespace {

struct TValueRow {
    // One case of the table: a formula that defines X, the close input, and the X value expected
    // on each bar.
    const char* Formula; // computes X
    std::vector<double> Close;
    std::vector<double> Want;
};

// gtest prints the failing row by its formula instead of a byte dump of the struct.
void PrintTo(const TValueRow& R, std::ostream* Os)
{
    *Os << R.Formula;
}

class FormulaFunctionValues : public ::testing::TestWithParam<TValueRow> { };

TEST_P(FormulaFunctionValues, Compute)
{
    zeb::test::TCloseFixture f;
    f.setClose(GetParam().Close);
    ASSERT_TRUE(f.Gs.Compile(GetParam().Formula)) << f.Gs.ErrorText();
    // A run that reaches the end reports the number of statements, so an equal value means no
    // statement stopped early.
    ASSERT_EQ(f.Gs.LastRunResult(), static_cast<int>(f.Gs.Program().size())) << f.Gs.ErrorText();
    expectNear(seriesValues(f.Gs, "x"), GetParam().Want);
}

const std::vector<double> k1to6 { 1, 2, 3, 4, 5, 6 };

// Short windows use the bars that exist: MA(C,5) at bar 1 is (1+2)/2 = 1.5. The EMA weight grows
// with the bars seen: bar 2 is (2*3 + 1*2)/3 = 8/3. SMA(C,3,1) starts at 3/3 = 1 and then gives (6
// + 2*1)/3 = 8/3. REF with a negative offset looks ahead and gives 0 past the end. STD(C,3) on {1,
// 2, 4, 8} first computes at bar 2 over {2, 4} (√2 ≈ 1.414) and copies that back to bars 0 and 1.
// 3|4 = 7 and 0.5&1 = 0 act on whole numbers, and division by zero gives 0.
INSTANTIATE_TEST_SUITE_P(Rows, FormulaFunctionValues,
    ::testing::Values(
        // period family
        TValueRow { "X:MA(C,5)", k1to6, { 1, 1.5, 2, 2.5, 3, 4 } },
        TValueRow { "X:EMA(C,3)", { 1, 2, 3, 4 }, { 1, 2, 2.666667, 3.333333 } },
        TValueRow { "X:EXPMA(C,3)", { 1, 2, 3, 4 }, { 1, 2, 2.666667, 3.333333 } },
        TValueRow { "X:WMA(C,3)", { 1, 2, 3, 4 }, { 1, 5.0 / 3, 14.0 / 6, 20.0 / 6 } },
        TValueRow { "X:FORECAST(C,3)", { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        TValueRow { "X:XMA(C,3)", { 1, 2, 3, 4, 5 }, { 1.5, 2, 3, 4, 4.5 } },
        TValueRow { "X:SLOPE(C,2)", { 1, 2, 3, 4 }, { 1, 3, 3, 5 } },
        TValueRow { "X:SUM(C,2)", { 1, 2, 3, 4 }, { 1, 3, 5, 7 } },
        TValueRow { "X:SUM(C,0)", { 1, 2, 3, 4 }, { 1, 3, 6, 10 } },
        TValueRow { "X:COUNT(C,3)", { 1, 1, 1, 1, 0 }, { 1, 2, 3, 3, 2 } },
        TValueRow { "X:COUNT(C,0)", { 1, 0, 1, 1 }, { 1, 1, 2, 3 } },
        TValueRow { "X:REF(C,1)", { 1, 2, 3, 4 }, { 1, 1, 2, 3 } },
        TValueRow { "X:REF(C,-1)", { 1, 2, 3, 4 }, { 2, 3, 4, 0 } },
        TValueRow { "X:DMA(C,0.5)", { 1, 2, 3, 4 }, { 1, 1.5, 2.25, 3.125 } },
        TValueRow { "X:SMA(C,3,1)", { 3, 6, 9 }, { 1, 8.0 / 3, (9 + 2 * 8.0 / 3) / 3 } },
        TValueRow { "X:HHV(C,2)", { 5, 1, 2, 4, 3, 2 }, { 5, 5, 5, 4, 4, 4 } },
        TValueRow { "X:HHV(C,0)", { 5, 1, 2 }, { 5, 1, 2 } },
        TValueRow { "X:HHV(C,1)", { -2000000, -3000000 }, { -1000000, -1000000 } },
        TValueRow { "X:LLV(C,2)", { 5, 1, 2, 4, 3, 2 }, { 5, 1, 1, 1, 2, 2 } },
        TValueRow { "X:LLV(C,1)", { 2000000, 3000000 }, { 1000000, 1000000 } },
        TValueRow { "X:HHVBARS(C,0)", { 3, 5, 4 }, { 0, 1, 1 } },
        TValueRow { "X:HHVBARS(C,1)", { 3, 5, 5, 1 }, { 0, 1, 1, 2 } },
        TValueRow { "X:LLVBARS(C,1)", { 3, 5, 4, 1 }, { 0, 0, 2, 3 } },
        TValueRow { "X:SUMBARS(C,10)", { 4, 4, 4, 4, 4 }, { 0, 1, 2, 2, 2 } },
        TValueRow { "X:BACKSET(C,2)", { 0, 0, 0, 1, 0 }, { 0, 1, 1, 1, 0 } },
        TValueRow { "X:FILTER(C,2)", { 1, 1, 1, 1 }, { 1, 0, 0, 1 } },
        // statistics: windows of N-1 bars, earlier bars copy the first full one
        TValueRow { "X:STD(C,5)", { 1, 2, 3, 4, 5, 6, 7 },
            { 1.290994, 1.290994, 1.290994, 1.290994, 1.290994, 1.290994, 1.290994 } },
        TValueRow { "X:VAR(C,5)", { 1, 2, 3, 4, 5 }, { 5.0 / 3, 5.0 / 3, 5.0 / 3, 5.0 / 3, 5.0 / 3 } },
        TValueRow { "X:VARP(C,5)", { 1, 2, 3, 4, 5 }, { 1.25, 1.25, 1.25, 1.25, 1.25 } },
        TValueRow { "X:STDP(C,5)", { 1, 2, 3, 4, 5 }, { 1.118034, 1.118034, 1.118034, 1.118034, 1.118034 } },
        TValueRow { "X:DEVSQ(C,5)", { 1, 2, 3, 4, 5 }, { 5, 5, 5, 5, 5 } },
        TValueRow { "X:AVEDEV(C,5)", { 1, 2, 3, 4, 5 }, { 4, 4, 4, 4, 4 } },
        TValueRow { "X:STD(C,3)", { 1, 2, 4, 8 }, { 1.414214, 1.414214, 1.414214, 2.828427 } },
        // one operand
        TValueRow { "X:BARSLAST(C)", { 0, 1, 0, 0, 1, 0 }, { 0, 0, 1, 2, 3, 1 } },
        TValueRow { "X:BARSSINCE(C)", { 0, 0, 1, 0, 1 }, { 0, 0, 0, 2, 2 } },
        TValueRow { "X:BARSSINCE(C)", { 0, 0, 0, 0, 0, 0, 0, 1, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 7, 7 } },
        TValueRow { "X:BARSCOUNT(C)", { 9, 9, 9 }, { 1, 2, 3 } },
        TValueRow { "X:LN(100)", { 0 }, { 4.605170 } }, TValueRow { "X:LOG(100)", { 0 }, { 2 } },
        TValueRow { "X:SIN(90)", { 0 }, { 1 } }, TValueRow { "X:COS(C)", { 0, 180 }, { 1, -1 } },
        TValueRow { "X:ABS(C)", { -2, 3 }, { 2, 3 } }, TValueRow { "X:SQRT(C)", { 4, 9 }, { 2, 3 } },
        TValueRow { "X:REVERSE(C)", { -2, 3 }, { 2, -3 } },
        TValueRow { "X:CEILING(C)", { 1.2, -1.2 }, { 2, -1 } },
        TValueRow { "X:FLOOR(C)", { 1.2, -1.2 }, { 1, -2 } },
        TValueRow { "X:INTPART(C)", { 1.7, -1.7 }, { 1, -1 } }, TValueRow { "X:NOT(C)", { 0, 2 }, { 1, 0 } },
        TValueRow { "X:SGN(C)", { -3, 0, 2 }, { -1, 0, 1 } },
        // two operands, conditional
        TValueRow { "X:MAX(C,3)", { 1, 5 }, { 3, 5 } }, TValueRow { "X:MIN(C,3)", { 1, 5 }, { 1, 3 } },
        TValueRow { "X:POW(C,2)", { 3, -2 }, { 9, 4 } }, TValueRow { "X:MOD(7,-2)", { 0 }, { 1 } },
        TValueRow { "X:MOD(-7,2)", { 0 }, { -1 } },
        TValueRow { "X:CROSS(C,3)", { 1, 2, 4, 5, 2, 4 }, { 0, 0, 1, 0, 0, 1 } },
        TValueRow { "X:IF(C,10,20)", { 1, 0, -1 }, { 10, 20, 10 } },
        TValueRow { "X:IF(C>1,C,0-C)", { 1, 2, 3 }, { -1, 2, 3 } },
        TValueRow { "X:BETWEEN(C,2,4)", { 1, 3, 5 }, { 0, 1, 0 } },
        TValueRow { "X:BETWEEN(C,4,2)", { 1, 3, 5 }, { 0, 1, 0 } },
        // run lengths
        TValueRow { "X:BARSLASTCOUNT(C)", { 1, 1, 0, 1 }, { 1, 2, 0, 1 } },
        TValueRow { "X:UPNDAY(C,2)", { 1, 2, 3, 2, 3, 4 }, { 0, 0, 1, 0, 0, 1 } },
        TValueRow { "X:DOWNNDAY(C,1)", { 3, 2, 2, 1 }, { 0, 1, 0, 1 } },
        TValueRow { "X:NDAY(C,O,2)", { 1, 2, 3 }, { 0, 0, 0 } },
        TValueRow { "X:EXIST(C,2)", { 0, 1, 0, 0 }, { 0, 1, 1, 0 } },
        TValueRow { "X:EVERY(C,3)", { 0, 0, 0, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0, 1, 0 } },
        TValueRow { "X:EVERY(C,3)", { 1, 1, 1, 1, 1, 1, 1 }, { 0, 0, 0, 0, 0, 0, 0 } },
        TValueRow { "X:LAST(C,3,1)", { 1, 1, 1, 0, 1, 1 }, { 0, 0, 0, 0, 0, 1 } },
        // operators
        TValueRow { "X:=C/0", { 1, 2 }, { 0, 0 } }, TValueRow { "X:=3|4", { 0 }, { 7 } },
        TValueRow { "X:=0.5&1", { 0 }, { 0 } }, TValueRow { "X:=2^3", { 0 }, { 8 } },
        TValueRow { "X:=C>=2", { 1, 2, 3 }, { 0, 1, 1 } }, TValueRow { "X:=C=2", { 1, 2, 3 }, { 0, 1, 0 } }));

TEST(FormulaFunctions, NdayCountsBarsAboveTheOtherSeries)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 2, 3, 4, 1 });
    f.setSeries("open", { 1, 1, 1, 1 });
    // NDAY counts bars on which C stays above O for N bars in a row: with open all 1, bars 1 and 2
    // follow two closes above 1, while bar 3 (close 1) does not.
    ASSERT_TRUE(f.Gs.Compile("X:NDAY(C,O,2)"));
    expectNear(seriesValues(f.Gs, "x"), { 0, 1, 1, 0 });
}

TEST(FormulaFunctions, ScalarResults)
{
    zeb::test::TCloseFixture f;
    f.setSeries("date", { 20200101, 20200102, 20200103 });
    f.setClose({ 1.5, 2.25, 3 });
    // CONST takes the last value 3, and the entries print with three decimals. REFDATE picks the
    // close of the bar whose date matches (2.25), while S adds no entry. RGB prints as hex in
    // blue, green, red order, and ColorOf reads that back as the same colour.
    ASSERT_TRUE(f.Gs.Compile("A:=CONST(C);B:=REFDATE(C,1200102);R:=RGB(255,128,0);S:=REFDATE(C,990101)"));
    EXPECT_THAT(f.Gs.Scalars(), ::testing::ElementsAre("a=3.000", "b=2.250", "r=COLOR0080FF"));
    EXPECT_EQ(f.Gs.ColorOf("r"), FormulaRgb(255, 128, 0));
}

TEST(FormulaFunctions, RangeMakesNoSeries)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    // The run completes (1 equals the single statement), yet RANGE leaves X without a series.
    ASSERT_TRUE(f.Gs.Compile("X:=RANGE(C,1,2)"));
    EXPECT_EQ(f.Gs.LastRunResult(), 1);
    EXPECT_EQ(f.Gs.FindSeries("x"), nullptr);
}

TEST(FormulaFunctions, DrawingFunctionsAddOutputEntries)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    ASSERT_TRUE(f.Gs.Compile("STICKLINE(C>O,C,O,2,0),COLORRED;DRAWTEXT(C>1,L,'Buy')"));
    // Each drawing function adds an entry with its own prefix, and the condition appears as a
    // generated name such as l_0_0. The arguments and the text are lowercased, and the trailing
    // COLORRED does not appear in the entry.
    EXPECT_THAT(f.Gs.Outputs(), ::testing::ElementsAre("stickline=l_0_0,c,o,2,0", "drawtext=l_0_2,l,'buy'"));
}

struct TFailRow {
    const char* Formula;
    // With an empty text the statement stops the run but leaves ErrorText empty.
    const char* Error; // "" for a silent failure
};

void PrintTo(const TFailRow& R, std::ostream* Os)
{
    *Os << R.Formula;
}

class FormulaFunctionFailures : public ::testing::TestWithParam<TFailRow> { };

TEST_P(FormulaFunctionFailures, StopTheRun)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2, 3 });
    // The wrapping puts the tested statement at index 1. LastRunResult 1 therefore means it
    // stopped the run, y computed before it exists, and z after it is never reached. These
    // failures only set ErrorText and send no message, unlike the arithmetic faults below.
    ASSERT_TRUE(f.Gs.Compile(std::string("Y:=C;") + GetParam().Formula + ";Z:=C"));
    EXPECT_EQ(f.Gs.LastRunResult(), 1);
    EXPECT_EQ(f.Gs.ErrorText(), G(GetParam().Error));
    EXPECT_TRUE(f.Messages.Texts.empty());
    EXPECT_NE(f.Gs.FindSeries("y"), nullptr);
    EXPECT_EQ(f.Gs.FindSeries("z"), nullptr);
}

// The text of an undefined name depends on the function: MA and STD give one wording, the period
// and factor of SMA another. With two undefined arguments, MA names the later one. Some failures
// are silent: SMA with an undefined series, IF with only constants, FINANCE, DYNAINFO and a
// bracketed series.
INSTANTIATE_TEST_SUITE_P(Rows, FormulaFunctionFailures,
    ::testing::Values(TFailRow { "X:=MA(C,FOO)", "foo未定义!" }, TFailRow { "X:=MA(FOO,5)", "foo未定义!" },
        TFailRow { "X:=MA(FOO,BAR)", "bar未定义!" }, TFailRow { "X:=SMA(C,FOO,1)", "foo没有定义!" },
        TFailRow { "X:=SMA(C,3,BAR)", "bar没有定义!" }, TFailRow { "X:=SMA(FOO,3,1)", "" },
        TFailRow { "X:=EXIST(C,0)", "EXIST(X,N) N不能小于1!" },
        TFailRow { "X:=REFDATE(C,1200101)", "没有Date原始数据,不能使用:REFDATE!" },
        TFailRow { "X:=IF(1,2,3)", "" }, TFailRow { "X:=ABS(FOO)", "" }, TFailRow { "X:=MAX(C,FOO)", "" },
        TFailRow { "X:=BETWEEN(C,1,FOO)", "" }, TFailRow { "X:=FINANCE(1)", "" },
        TFailRow { "X:=DYNAINFO(1)", "" }, TFailRow { "X:=STD(FOO,3)", "foo未定义!" },
        TFailRow { "X:=EVERY(FOO,3)", "foo未定义!" }, TFailRow { "X:=PEAK(C,1,1)", "尚不支持: peak函数 !" },
        TFailRow { "X:=(C)", "" }));

struct TFaultRow {
    const char* Formula;
    // Reason is the exception text expected on the last line of the message.
    const char* Reason;
};

void PrintTo(const TFaultRow& R, std::ostream* Os)
{
    *Os << R.Formula;
}

class FormulaArithmeticFaults : public ::testing::TestWithParam<TFaultRow> { };

// Faults abort the run with a reported error; what was computed before stays.
TEST_P(FormulaArithmeticFaults, AbortTheRun)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2, 3 });
    ASSERT_TRUE(f.Gs.Compile(std::string("Y:=C*2;\r\n") + GetParam().Formula));
    f.Messages.Texts.clear();
    f.Gs.SymbolName = "XAU"; // compiling clears it
    // Run returns the index of the faulting statement, which is at least 1 because Y at index 0
    // succeeds. The message quotes it 1-based (failed + 1), followed by the program text and the
    // reason.
    const int failed = f.Gs.Run();
    ASSERT_GE(failed, 1);
    ASSERT_LT(failed, static_cast<int>(f.Gs.Program().size()));
    expectNear(seriesValues(f.Gs, "y"), { 2, 4, 6 });
    ASSERT_EQ(f.Messages.Texts.size(), 1u);
    EXPECT_EQ(f.Messages.Texts[0],
        "XAU:\r\n" + G("第") + std::to_string(failed + 1) + G("行发现错误:")
            + f.Gs.Program()[static_cast<size_t>(failed)] + "\r\n" + GetParam().Reason);
    EXPECT_EQ(f.Gs.ErrorText(), f.Messages.Texts[0]);
}

// STD and VAR over 2 bars use a window of one bar, so the sample divisor is 0. MOD by zero reports
// division by zero, while exponent and power blow-ups report overflow.
INSTANTIATE_TEST_SUITE_P(Rows, FormulaArithmeticFaults,
    ::testing::Values(TFaultRow { "X:=MA(C,0)", "Invalid floating point operation" },
        TFaultRow { "X:=STD(C,2)", "Invalid floating point operation" },
        TFaultRow { "X:=VAR(C,2)", "Invalid floating point operation" },
        TFaultRow { "X:=DEVSQ(C,1)", "Invalid floating point operation" },
        TFaultRow { "X:=MOD(C,0)", "Division by zero" },
        TFaultRow { "X:=SQRT(0-C)", "Invalid floating point operation" },
        TFaultRow { "X:=EXP(C*1000)", "Floating point overflow" },
        TFaultRow { "X:=WMA(C,0)", "Invalid floating point operation" },
        TFaultRow { "X:=SMA(C,0,1)", "Floating point overflow" },
        TFaultRow { "X:=EMA(C,-1)", "Floating point overflow" },
        TFaultRow { "X:=POW(C,1000)", "Floating point overflow" }));

TEST(FormulaFunctions, FaultKeepsTheBarsComputedBeforeIt)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 4, 1, -1, 9 });
    ASSERT_TRUE(f.Gs.Compile("X:=SQRT(C)"));
    EXPECT_EQ(f.Gs.LastRunResult(), 0);
    // SQRT faults at bar 2 (close -1). Bars 0 and 1 keep {2, 1}, the rest stay 0, and
    // LastRunResult 0 is the index of the faulting statement.
    expectNear(seriesValues(f.Gs, "x"), { 2, 1, 0, 0 });
}

// A statistic that stops at a fault leaves the bars it did not write at 0,
// also when its series takes the storage of one a former compile dropped.
TEST(FormulaFunctions, StatisticFaultLeavesUnwrittenBarsAtZero)
{
    struct TRow {
        std::vector<double> Close;
        const char* Formula;
        std::vector<double> Want;
    };
    // Squaring 1e300 overflows, so any window that holds it faults.
    const double big = 1e300;
    // In the first row, bar 2 uses the window {2, 3} (0.7071, copied back to bars 0 and 1), and
    // the window at bar 3 holds big. Bars 3 to 5 are therefore never written.
    const TRow rows[] = {
        { { 1, 2, 3, big, 5, 6 }, "Y:=STD(C,3)", { 0.70710678, 0.70710678, 0.70710678, 0, 0, 0 } },
        { { big, -big, 3, 4 }, "Y:=STD(C,3)", { 0, 0, 0, 0 } }, // the first window faults
        { { big, -big, 3, 4 }, "Y:=VAR(C,3)", { 0, 0, 0, 0 } },
        { { 1, 2 }, "Y:=STD(C,5)", { 0, 0 } }, // no window at all
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Formula);
        zeb::test::TCloseFixture f;
        f.setClose(r.Close);
        // This first compile fills a series with 7s that the next compile drops. Zeros in y show
        // that its storage does not carry those 7s over.
        ASSERT_TRUE(f.Gs.Compile("X:=C*0+7"));
        ASSERT_TRUE(f.Gs.Compile(r.Formula));
        expectNear(seriesValues(f.Gs, "y"), r.Want);
    }
}

TEST(FormulaFunctions, InputNeedsIntegers)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1 });
    // The current value of INPUT must be an integer. 2.5 stops the run at statement 0 and sends
    // one message with the conversion text.
    ASSERT_TRUE(f.Gs.Compile("N:=INPUT(1,100,2.5,20)"));
    EXPECT_EQ(f.Gs.LastRunResult(), 0);
    ASSERT_EQ(f.Messages.Texts.size(), 1u);
    EXPECT_NE(f.Messages.Texts[0].find("'2.5' is not a valid integer value"), std::string::npos);
}

} // namespace
