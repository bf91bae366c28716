// The evaluator: data input and its limits, name resolution, the output list,
// run-time messages, the raw-data file, the series dump, colours.

#include "FormulaTestUtil.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace zeb;
using ::testing::ElementsAre;
using zeb::test::expectNear;
using zeb::test::G;
using zeb::test::seriesValues;

namespace {

// The message SetSeries leaves in ErrorText when a block would reach the input limit; G turns the
// UTF-8 literal into the interpreter's GBK text so the two strings compare byte for byte.
const std::string kOverflowText = G("数据长度大于 15000 溢出!");

// Reads the whole file in binary mode, so CRLF pairs and raw bytes stay as written. A file that
// cannot be opened gives an empty string, which SaveAndLoadData checks after a failed save.
std::string readFile(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Scratch files go into the build directory named by ZEB_BINARY_DIR.
std::string tempPath(const char* Name)
{
    return std::string(ZEB_BINARY_DIR) + "/" + Name;
}

// BarCount follows the first series that was set (Date, 3 values), not the shorter Close set after
// it with 2. Series names are looked up without regard to case.
TEST(FormulaData, BarCountIsTheFirstInputSeries)
{
    TGS gs;
    EXPECT_EQ(gs.BarCount(), 0);
    const double d[] = { 1, 2, 3 };
    gs.SetSeries("Date", d, 3);
    gs.SetSeries("Close", d, 2);
    EXPECT_EQ(gs.BarCount(), 3);
    EXPECT_EQ(gs.FindSeries("DATE"), gs.FindSeries("date"));
}

TEST(FormulaData, SetSeriesLimits)
{
    TGS gs;
    std::vector<double> big(TbianMaxInput, 1.0);
    // A series holds fewer than TbianMaxInput values until it is filled one at a time, so a first
    // block of exactly that many is refused with null and the overflow text.
    EXPECT_EQ(gs.SetSeries("close", big.data(), TbianMaxInput), nullptr);
    EXPECT_EQ(gs.ErrorText(), kOverflowText);
    Tbian* s = gs.SetSeries("close", big.data(), TbianMaxInput - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, TbianMaxInput - 1);
    // Appending 2 values to a series that holds TbianMaxInput - 1 would pass the limit. The call
    // returns the existing series and leaves count unchanged, while appending 1 reaches the limit
    // exactly.
    EXPECT_EQ(gs.SetSeries("close", big.data(), 2), s);
    EXPECT_EQ(s->count, TbianMaxInput - 1);
    gs.SetSeries("close", big.data(), 1);
    EXPECT_EQ(s->count, TbianMaxInput);
    // With true (append), a full series takes no new value: count stays at the limit and the last
    // value is still the 1 from the input block.
    gs.SetValue("close", 5, true);
    EXPECT_EQ(s->count, TbianMaxInput);
    EXPECT_EQ(s->at(TbianMaxInput - 1), 1.0);
    // A full series still takes a new last value.
    gs.SetValue("close", 7, false);
    EXPECT_EQ(s->count, TbianMaxInput);
    EXPECT_EQ(s->at(TbianMaxInput - 1), 7.0);
    // Dropping the two oldest values moves every remaining value down by two, so the 7 at index
    // TbianMaxInput - 1 is now at TbianMaxInput - 3.
    gs.DropOldestInputs(2);
    EXPECT_EQ(s->count, TbianMaxInput - 2);
    EXPECT_EQ(s->at(TbianMaxInput - 3), 7.0);
}

// A second SetSeries under the same name appends instead of replacing: {1, 2} followed by {3}
// gives {1, 2, 3}.
TEST(FormulaData, SetSeriesAppendsToAnExistingSeries)
{
    TGS gs;
    const double a[] = { 1, 2 }, b[] = { 3 };
    gs.SetSeries("close", a, 2);
    gs.SetSeries("close", b, 1);
    expectNear(seriesValues(gs, "close"), { 1, 2, 3 });
}

TEST(FormulaData, SetValue)
{
    TGS gs;
    gs.SetValue("close", 7, false); // on an empty series the value is added
    // True appends a new bar, so the series is {7, 8} before the next call overwrites the 8.
    gs.SetValue("close", 8, true);
    gs.SetValue("close", 9, false); // replaces the last value
    expectNear(seriesValues(gs, "close"), { 7, 9 });
}

// Assigning to CLOSE rewrites the input series in place, so {1, 2} becomes {2, 4}, and no computed
// series is created.
TEST(FormulaEval, AssignmentToAnInputSeriesChangesIt)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    ASSERT_TRUE(f.Gs.Compile("CLOSE:=CLOSE*2"));
    expectNear(seriesValues(f.Gs, "close"), { 2, 4 });
    EXPECT_EQ(f.Gs.ComputedSeries().size(), 0u);
}

TEST(FormulaEval, ParametersAndScalars)
{
    zeb::test::TCloseFixture f;
    std::vector<double> c;
    for (int i = 1; i <= 25; ++i)
        c.push_back(i);
    f.setClose(c);
    // INPUT makes N a parameter with Max 100 and Current 20, so MA(C,N) averages the last 20 bars.
    // M:=N then fails in the fourth statement, and LastRunResult reports the index of that
    // statement.
    ASSERT_TRUE(f.Gs.Compile("N:=INPUT(1,100,20,20);X:MA(C,N);M:=N;Y:=MA(C,M)"));
    EXPECT_NEAR(f.Gs.FindSeries("x")->at(24), 15.5, 1e-9); // mean of 6..25
    EXPECT_EQ(f.Gs.LastRunResult(), 3); // M holds the text "n", not a number
    EXPECT_EQ(f.Gs.ErrorText(), G("m未定义!"));
    EXPECT_EQ(f.Gs.Params()[0].Name, "n");
    EXPECT_EQ(f.Gs.Params()[0].Max, 100);
    EXPECT_EQ(f.Gs.Params()[0].Current, 20);
}

TEST(FormulaEval, ASeriesUsedAsANumberGivesItsFirstValue)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 2, 4, 6 });
    // X is the series C, and in MA's period slot only its first value 2 is used. Y is therefore
    // MA(C,2): bar 0 = 2, bar 1 = (2+4)/2 = 3, bar 2 = (4+6)/2 = 5.
    ASSERT_TRUE(f.Gs.Compile("X:=C;Y:MA(C,X)"));
    expectNear(seriesValues(f.Gs, "y"), { 2, 3, 5 });
}

TEST(FormulaEval, AScalarReassignedTakesTheLaterValue)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 2, 4, 6 });
    // Only the later value 2 takes effect, which gives the same MA(C,2) result as above.
    ASSERT_TRUE(f.Gs.Compile("N:=1;N:=2;Y:MA(C,N)"));
    expectNear(seriesValues(f.Gs, "y"), { 2, 3, 5 });
}

TEST(FormulaEval, FiftyTwoInputsListFiftyOne)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1 });
    std::string text;
    // Statements here are separated by CRLF instead of semicolons.
    for (int i = 1; i <= 52; ++i)
        text += "P" + std::to_string(i) + ":=INPUT(0,100," + std::to_string(i) + "," + std::to_string(i)
            + ")\r\n";
    text += "X:=C*P52";
    ASSERT_TRUE(f.Gs.Compile(text));
    // Index 50 holds p51, and the fifty-second INPUT still resolves as a scalar (52), so C = 1
    // times P52 gives 52.
    EXPECT_EQ(f.Gs.Params()[50].Name, "p51");
    double v = 0;
    EXPECT_TRUE(f.Gs.ScalarByName("P52", v));
    EXPECT_EQ(v, 52);
    expectNear(seriesValues(f.Gs, "x"), { 52 });
}

TEST(FormulaEval, OutputEntriesAndDefaultColours)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    // Outputs without a colour attribute take default colours in turn: white, yellow, magenta,
    // green, gray, blue, then white again. D and c carry their own attribute and do not take a
    // turn, which is why the unnamed 7 gets yellow after h's white. A default colour leaves a
    // trailing comma in the entry, and X:5 also becomes the scalar entry x=5.
    ASSERT_TRUE(f.Gs.Compile("X:5;A:C;B:C,LINETHICK2;D:C,COLORSTICK;E:C;F:C;G:C;H:C;C,COLORRED;7"));
    EXPECT_THAT(f.Gs.Outputs(),
        ElementsAre("syline=x::colorwhite,", "syline=a::coloryellow,", "syline=b::colormagenta,linethick2",
            "syline=d::colorstick", "syline=e::colorgreen,", "syline=f::colorgray,", "syline=g::colorblue,",
            "syline=h::colorwhite,", "syline=c::colorred", "syline=7::coloryellow,"));
    EXPECT_THAT(f.Gs.Scalars(), ElementsAre("x=5"));
    f.Gs.Run(); // the colours start again with every run
    EXPECT_EQ(f.Gs.Outputs().front(), "syline=x::colorwhite,");
}

TEST(FormulaEval, UnnamedStatementsGetTheirNameAtTheFirstRun)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    f.setSeries("open", { 2, 1 });
    // The unnamed statement is rewritten as an assignment to @TT_1 and computed: C>O over close
    // {1, 2} and open {2, 1} gives {0, 1}. As a := assignment it adds no output entry, and the
    // next Run does not rename it again.
    ASSERT_TRUE(f.Gs.Compile("X:=C;\r\nC>O,COLORRED"));
    EXPECT_THAT(f.Gs.Program(), ElementsAre("X:=C", "@TT_1:=C>O,COLORRED"));
    expectNear(seriesValues(f.Gs, "@tt_1"), { 0, 1 });
    EXPECT_TRUE(f.Gs.Outputs().empty());
    f.Gs.Run();
    EXPECT_THAT(f.Gs.Program(), ElementsAre("X:=C", "@TT_1:=C>O,COLORRED"));
}

TEST(FormulaEval, NamesAndDerivedSeries)
{
    zeb::test::TCloseFixture f;
    f.setSeries("date", { 20240305, 19901219 });
    f.setSeries("time", { 1015, 930 });
    f.setClose({ 3, 4 });
    ASSERT_TRUE(
        f.Gs.Compile("A:=H+L;Y:=YEAR;M:=MONTH;D:=DAY;W:=WEEK;T:=DATETODAY;HH:=HOUR;MI:=MINUTE;FO:=FROMOPEN"));
    // DATE is read as YYYYMMDD and TIME as HHMM. So 1015 splits into hour 10 and minute 15, and
    // FROMOPEN gives 45 for it and 0 for 930.
    expectNear(seriesValues(f.Gs, "a"), { 6, 8 }); // high and low fall back to close
    expectNear(seriesValues(f.Gs, "y"), { 2024, 1990 });
    expectNear(seriesValues(f.Gs, "m"), { 3, 12 });
    expectNear(seriesValues(f.Gs, "d"), { 5, 19 });
    expectNear(seriesValues(f.Gs, "w"), { 3, 4 }); // a Tuesday, a Wednesday
    expectNear(seriesValues(f.Gs, "t"), { 12130, 0 });
    expectNear(seriesValues(f.Gs, "hh"), { 10, 9 });
    expectNear(seriesValues(f.Gs, "mi"), { 15, 30 });
    expectNear(seriesValues(f.Gs, "fo"), { 45, 0 });
}

TEST(FormulaEval, WeekAndDayCountOfDatesThatDoNotExist)
{
    zeb::test::TCloseFixture f;
    // 29 February of a leap year, of a year that is not, 31 April, month 13.
    f.setSeries("date", { 20000229, 19000229, 20230431, 20231301 });
    f.setClose({ 1, 2, 3, 4 });
    ASSERT_TRUE(f.Gs.Compile("W:=WEEK;T:=DATETODAY"));
    // Among these dates only the real leap day gets a WEEK and a DATETODAY value. The dates that
    // do not exist give 0 for both, rather than rolling over into the next month.
    expectNear(seriesValues(f.Gs, "w"), { 3, 0, 0, 0 });
    expectNear(seriesValues(f.Gs, "t"), { 3359, 0, 0, 0 });
}

TEST(FormulaEval, ScalarByName)
{
    TGS gs;
    double v = 0;
    // Only plain decimals are parsed as numbers: "-1.5" is accepted, while a lone minus, exponent
    // notation and the empty string are refused.
    EXPECT_TRUE(gs.ScalarByName("-1.5", v));
    EXPECT_EQ(v, -1.5);
    EXPECT_FALSE(gs.ScalarByName("-", v));
    EXPECT_FALSE(gs.ScalarByName("1e5", v));
    EXPECT_FALSE(gs.ScalarByName("", v));
    // ADVANCE reads entry 1 (7) and INDEXV the last entry (9). An entry of 0 counts as not given,
    // so INDEXC fails.
    gs.SetIndexData({ 100, 7, 3, 0, 0, 0, 0, 9 });
    EXPECT_TRUE(gs.ScalarByName("ADVANCE", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(gs.ScalarByName("indexv", v));
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(gs.ScalarByName("indexc", v)); // 0: not given
    // CAPITAL takes a finance entry divided by 100: 250 gives 2.5.
    gs.SetFinance(std::vector<float>(10, 250.0f));
    EXPECT_TRUE(gs.ScalarByName("capital", v));
    EXPECT_EQ(v, 2.5);
}

TEST(FormulaEval, BinaryOperatorFailureIsReported)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    // Compile still returns true when its run fails. The failing statement is only reported
    // through the message sink and the return value of Run.
    ASSERT_TRUE(f.Gs.Compile("Y:=C;X:=-5;Z:=C"));
    f.Messages.Texts.clear();
    f.Gs.SymbolName = "EURUSD"; // compiling clears it
    EXPECT_EQ(f.Gs.Run(), 1);
    // The message starts with the symbol name and then quotes the failing statement with its
    // 1-based line number (2 for index 1). Statements before it keep their series, as y shows.
    EXPECT_THAT(f.Messages.Texts, ElementsAre("EURUSD:\r\n" + G("第2行发现错误:X:=-5")));
    EXPECT_NE(f.Gs.FindSeries("y"), nullptr);
    // Each of these forms compiles but its run sends exactly one message.
    for (const char* bad : { "X:=A<>B", "X:=A==B", "X:=A*-B", "X:=C+FOO" }) {
        f.Messages.Texts.clear();
        ASSERT_TRUE(f.Gs.Compile(bad));
        EXPECT_EQ(f.Messages.Texts.size(), 1u) << bad;
    }
}

TEST(FormulaEval, UnresolvedPlainAssignmentIsIgnored)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1 });
    // A plain assignment whose right side cannot be resolved is skipped without stopping the run.
    // LastRunResult is 2, the number of statements, yet no x series exists.
    ASSERT_TRUE(f.Gs.Compile("X:=FOO;Y:=C"));
    EXPECT_EQ(f.Gs.LastRunResult(), 2);
    EXPECT_EQ(f.Gs.FindSeries("x"), nullptr);
}

TEST(FormulaEval, ResetCompiledAndResetAll)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 2 });
    ASSERT_TRUE(f.Gs.Compile("TECHNAME:=T;DRAWK:=TRUE;X:C"));
    f.Gs.SymbolName = "S";
    // ResetCompiled drops the program, the computed series, DRAWK (back to -1), TECHNAME and
    // SymbolName, but keeps the input series. ResetAll then clears those too, and Run returns -1
    // with no program.
    f.Gs.ResetCompiled();
    EXPECT_TRUE(f.Gs.Program().empty());
    EXPECT_EQ(f.Gs.FindSeries("x"), nullptr);
    EXPECT_EQ(f.Gs.DrawK(), -1);
    EXPECT_EQ(f.Gs.TechName(), "");
    EXPECT_EQ(f.Gs.SymbolName, "");
    EXPECT_EQ(f.Gs.BarCount(), 2);
    f.Gs.ResetAll();
    EXPECT_EQ(f.Gs.BarCount(), 0);
    EXPECT_EQ(f.Gs.Run(), -1);
}

TEST(FormulaEval, ChildrenShareTheInputSeries)
{
    TGS parent;
    // The child reads the parent's input series but keeps its computed series to itself. A bar
    // appended on the parent shows up in the child's next Run: MA(C,2) over {1, 2, 3, 5} ends in
    // 4. The child's ResetAll also clears the parent's inputs.
    TGS child(&parent);
    const double c[] = { 1, 2, 3 };
    parent.SetSeries("close", c, 3);
    ASSERT_TRUE(child.Compile("X:MA(C,2)"));
    expectNear(seriesValues(child, "x"), { 1, 1.5, 2.5 });
    EXPECT_EQ(parent.FindSeries("x"), nullptr);
    parent.SetValue("close", 5, true);
    child.Run();
    expectNear(seriesValues(child, "x"), { 1, 1.5, 2.5, 4 });
    child.ResetAll();
    EXPECT_EQ(parent.BarCount(), 0);
}

TEST(FormulaFiles, SaveAndLoadData)
{
    zeb::test::TCloseFixture f;
    const std::string path = tempPath("formula-data.bin");
    // The file is removed first so that an empty read proves the failed SaveData wrote nothing.
    std::remove(path.c_str());
    EXPECT_FALSE(f.Gs.SaveData(path));
    EXPECT_TRUE(readFile(path).empty());

    f.setSeries("date", { 20200101, 20200102 });
    f.setClose({ 1, 3 });
    f.Gs.SetPrevClose(0.5);
    ASSERT_TRUE(f.Gs.Compile("X:MA(C,2)\r\n* note"));
    // The file starts with the KLINEDATA tag. Loading it restores the source text (including the
    // comment line), the bars and the previous close, and then runs the program, which creates x.
    ASSERT_TRUE(f.Gs.SaveData(path));
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.substr(0, 9), "KLINEDATA");

    TGS other;
    ASSERT_TRUE(other.LoadData(path));
    EXPECT_EQ(other.SourceText(), "X:MA(C,2)\r\n* note");
    EXPECT_EQ(other.BarCount(), 2);
    EXPECT_EQ(other.PrevClose(), 0.5);
    expectNear(seriesValues(other, "x"), { 1, 2 });

    // This drops the last eight bytes and lowercases the tag. It still loads, which shows the tag
    // is matched without regard to case and the previous close is optional (it then reads as
    // FormulaMissingValue).
    std::string lower = "klinedata" + bytes.substr(9, bytes.size() - 9 - 8); // no previous close
    TGS third;
    ASSERT_TRUE(third.LoadDataBytes(lower));
    EXPECT_EQ(third.PrevClose(), FormulaMissingValue);
    EXPECT_EQ(third.BarCount(), 2);

    // A short tag and a truncated file both fail, and the earlier load stays intact with 2 bars.
    EXPECT_FALSE(third.LoadDataBytes("KLINEDAT"));
    EXPECT_FALSE(third.LoadDataBytes(bytes.substr(0, 30))); // truncated: left as it was
    EXPECT_EQ(third.BarCount(), 2);
    EXPECT_FALSE(third.LoadData(tempPath("no-such.bin")));
}

TEST(FormulaFiles, LoadDataWithAnEmptySeries)
{
    // Found by fuzz_formula: a series of no values.
    std::string bytes("KLINEDATA\x03\x00\x00\x00X:C\x01\x00\x00\x00\x01\x00\x00\x00"
                      "c\x00\x00\x00\x00",
        29);
    // A series with no values loads without error, which gives a bar count of 0, and the source
    // text is still restored.
    TGS gs;
    ASSERT_TRUE(gs.LoadDataBytes(bytes));
    EXPECT_EQ(gs.BarCount(), 0);
    EXPECT_EQ(gs.SourceText(), "X:C");
}

TEST(FormulaFiles, DumpTable)
{
    zeb::test::TCloseFixture f;
    f.setClose({ 1, 3 });
    ASSERT_TRUE(f.Gs.Compile("X:=C*2"));
    const std::string path = tempPath("formula-dump.txt");
    ASSERT_TRUE(f.Gs.DumpTable(path));
    // The first column title is kept as raw bytes in the interpreter's encoding. The dump writes
    // the source text, a dashed rule as wide as the header, and the header. It then writes one row
    // per bar with a 1-based bar number and every series right-aligned with six decimals, the
    // input series before the computed ones.
    const std::string header = "\xD0\xF2\xBA\xC5  |               close|                   x|";
    EXPECT_EQ(readFile(path),
        "X:=C*2\r\n" + std::string(header.size(), '-') + "\r\n" + header
            + "\r\n1     |            1.000000|            2.000000|\r\n"
              "2     |            3.000000|            6.000000|\r\n");
}

// One case of the table: an attribute text and the colour ColorOf should give for it.
struct TColorRow {
    const char* Attribute;
    TFormulaColor Color;
};

class FormulaColours : public ::testing::TestWithParam<TColorRow> { };

TEST_P(FormulaColours, ColorOf)
{
    TGS gs;
    EXPECT_EQ(gs.ColorOf(GetParam().Attribute), GetParam().Color);
}

// Colour names are matched without regard to case. The hex form is read in blue, green, red order,
// so COLOR00FFFF gives FormulaRgb(255, 255, 0). A five-digit hex form and attributes that name no
// colour give white.
INSTANTIATE_TEST_SUITE_P(Rows, FormulaColours,
    ::testing::Values(TColorRow { "COLORRED", FormulaRgb(255, 0, 0) },
        TColorRow { "colorblue", FormulaRgb(0, 0, 255) },
        TColorRow { "COLORLIGHTBLUE", FormulaRgb(0, 0, 128) },
        TColorRow { "COLORBROWN", FormulaRgb(128, 0, 0) },
        TColorRow { "COLORLIGHTRED", FormulaRgb(128, 0, 0) },
        TColorRow { "COLORLIGHTGRAY", FormulaRgb(192, 192, 192) },
        TColorRow { "COLORYELLOW", FormulaRgb(255, 255, 0) },
        TColorRow { "COLOR00FFFF", FormulaRgb(255, 255, 0) },
        TColorRow { "COLORFF0000", FormulaRgb(0, 0, 255) },
        TColorRow { "COLOR00FFF", FormulaRgb(255, 255, 255) },
        TColorRow { "COLORSTICK", FormulaRgb(255, 255, 255) },
        TColorRow { "LINETHICK2", FormulaRgb(255, 255, 255) }));

// Records every canvas call as text, so the test can check both the calls and their order.
struct TFakeCanvas : TLineCanvas {
    std::vector<std::string> Calls;
    void SetPenStyle(TPenStyle S) override { Calls.push_back("style" + std::to_string(static_cast<int>(S))); }
    void SetPenColor(TFormulaColor C) override { Calls.push_back("pen" + std::to_string(C)); }
    void SetPenWidth(int W) override { Calls.push_back("width" + std::to_string(W)); }
    void SetBrushClear() override { Calls.push_back("clear"); }
    void SetFontColor(TFormulaColor C) override { Calls.push_back("font" + std::to_string(C)); }
};

TEST(FormulaColours, ApplyLineAttributes)
{
    TGS gs;
    TFakeCanvas canvas;
    // Before the attributes are applied the canvas is reset to style 0, a white pen (16777215),
    // width 1 and a clear brush. Then colorred sets pen and font to 255, linethick3 sets width 3
    // and linedashdot sets style 3, while linethick0 adds no call.
    gs.ApplyLineAttributes(canvas, "colorred,linethick3,linedashdot,linethick0");
    EXPECT_THAT(canvas.Calls,
        ElementsAre("style0", "pen16777215", "width1", "clear", "pen255", "font255", "width3", "style3"));
}

TEST(FormulaAdjustment, ForwardAdjustmentScalesEarlierBars)
{
    zeb::test::TCloseFixture f;
    f.setSeries("date", { 20200101, 20200102, 20200103 });
    for (const char* p : { "high", "low", "open" })
        f.setSeries(p, { 10, 10, 10 });
    f.setClose({ 10, 10, 5 });
    TAdjustRecord r;
    r.Flag = 1;
    r.Date = 20200103;
    r.Bonus = 10; // one bonus share per share: prices halve
    f.Gs.SetAdjustRecords({ r });
    ASSERT_TRUE(f.Gs.Compile("X:C"));
    // In mode 2, which the test name calls forward adjustment, close is scaled for the bars before
    // the record date ({10, 10, 5} becomes {5, 5, 5}), and the unadjusted values are kept in
    // q_close. Mode 0 restores the original close.
    EXPECT_TRUE(f.Gs.SetAdjustment(2));
    expectNear(seriesValues(f.Gs, "close"), { 5, 5, 5 });
    expectNear(seriesValues(f.Gs, "q_close"), { 10, 10, 5 });
    ASSERT_TRUE(f.Gs.Compile("X:C")); // a recompile does not adjust twice
    expectNear(seriesValues(f.Gs, "close"), { 5, 5, 5 });
    EXPECT_TRUE(f.Gs.SetAdjustment(0));
    expectNear(seriesValues(f.Gs, "close"), { 10, 10, 5 });
}

} // namespace
