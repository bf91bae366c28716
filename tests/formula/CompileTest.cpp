// The compiler: statement forms, normalisation, temporaries and their reuse,
// compile errors with their line numbers.

#include "FormulaTestUtil.h"

#include "formula/FormulaText.h"

#include <gmock/gmock.h>

using namespace zeb;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using zeb::test::G;

namespace {

// Compiles with a null first argument and a message collector, and records a non-fatal failure
// carrying the error text when compiling fails. It still returns whatever program the compiler
// then holds, so a failed row shows up as both a failure and a program mismatch.
std::vector<std::string> compiled(const std::string& Text)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    EXPECT_TRUE(gs.Compile(Text)) << gs.ErrorText();
    return gs.Program();
}

TEST(FormulaCompile, BollWorkedExample)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    std::vector<double> close;
    // Forty closes cycling through 10, 10.5, … 13, so that the run has enough bars for EMA and STD
    // with N=20.
    for (int i = 0; i < 40; ++i)
        close.push_back(10 + (i % 7) * 0.5);
    gs.SetSeries("Close", close.data(), static_cast<int>(close.size()));
    const std::string text
        = "TECHNAME=BOLL\r\nDRAWK=TRUE\r\nN:=INPUT(1,100,20,20)\r\nP:=INPUT(1,100,2,2)\r\n"
          "BOLL:EMA(CLOSE,N);\r\nUPPER:BOLL+2*STD(CLOSE,N);\r\nLOWER:BOLL-2*STD(CLOSE,N);\r\n"
          "CLOSE,COLORRED;\r\nDRAWK:=TRUE";
    ASSERT_TRUE(gs.Compile(text));
    // The program keeps header statements unchanged and strips the trailing semicolons.
    EXPECT_THAT(gs.Program(),
        ElementsAre("TECHNAME=BOLL", "DRAWK=TRUE", "N:=INPUT(1,100,20,20)", "P:=INPUT(1,100,2,2)",
            "BOLL:EMA(CLOSE,N)", "@_5_5:=STD(CLOSE,N)", "@_5_6:=2*@_5_5", "UPPER:BOLL+@_5_6",
            "@_6_8:=2*@_5_5", "LOWER:BOLL-@_6_8", "CLOSE,COLORRED", "DRAWK:=TRUE"));
    // Lines with a ":" output and no colour take white, yellow and magenta in turn; an explicit
    // COLORRED is kept. Names come out in lower case.
    EXPECT_THAT(gs.Outputs(),
        ElementsAre("syline=boll::colorwhite,", "syline=upper::coloryellow,", "syline=lower::colormagenta,",
            "syline=close::colorred"));
    EXPECT_EQ(gs.TechName(), "boll");
    EXPECT_EQ(gs.DrawK(), 1);
    EXPECT_THAT(gs.Scalars(), ElementsAre("n=20", "p=2"));
    // Named outputs and temporaries both become series the run can find, under their lower-case
    // names.
    for (const char* name : { "boll", "@_5_5", "@_5_6", "upper", "@_6_8", "lower" })
        EXPECT_NE(gs.FindSeries(name), nullptr) << name;
    EXPECT_EQ(gs.SourceText(), text);
    // Compile also runs the program against the series set above; here the result equals the 12
    // program lines.
    EXPECT_EQ(gs.LastRunResult(), 12);
}

// One table row: the source text and the exact program it must compile to.
struct TCompileRow {
    const char* Source;
    std::vector<std::string> Program;
};

class FormulaCompileForms : public ::testing::TestWithParam<TCompileRow> { };

TEST_P(FormulaCompileForms, CompilesTo)
{
    EXPECT_THAT(compiled(GetParam().Source), ElementsAreArray(GetParam().Program));
}

// Rows worth noting: "Y:=MA(C,5)*2" reuses X only because X's whole value is that same call,
// whereas MA(C,50) does not match. "<>" and "==" are split as two single-character operators. "*"
// and "/" are reduced before "+" and "-", taken left to right. An empty statement (";;") ends the
// line. Statements without a name get "L_" temporaries instead of "@_".
INSTANTIATE_TEST_SUITE_P(Rows, FormulaCompileForms,
    ::testing::Values(
        // statement forms
        TCompileRow { "MA5:MA(CLOSE,5),COLORRED,LINETHICK2;", { "MA5:MA(CLOSE,5),COLORRED,LINETHICK2" } },
        TCompileRow { "CLOSE,COLORRED", { "CLOSE,COLORRED" } }, TCompileRow { "X=C", { "X=C" } },
        TCompileRow { "X:=C", { "X:=C" } }, TCompileRow { "X=MA(C,5)", { "X=MA(C,5)" } },
        TCompileRow { "X=A>B", { "X=A>B" } }, TCompileRow { "C=O", { "C=O" } },
        // normalisation: AND/OR rewrites, blanks, case, quotes
        TCompileRow { "a:=c and o", { "A:=C&O" } }, TCompileRow { "a:=c or o", { "A:=C|O" } },
        TCompileRow { "a:=(c>o)and (c>1)", { "@_0_0:=C>O", "@_0_1:=C>1", "A:=@_0_0&@_0_1" } },
        TCompileRow { "a:=(c>o)or(c>1)", { "@_0_0:=C>O", "@_0_1:=C>1", "A:=@_0_0|@_0_1" } },
        TCompileRow { "x : ma( c , 5 )", { "X:MA(C,5)" } },
        TCompileRow { "drawtext(c>o,l,'Buy it; now')", { "L_0_0:=C>O", "DRAWTEXT(L_0_0,L,'Buy it; now')" } },
        // the two worked results
        TCompileRow { "X:MA(C,5)*2+1,COLORRED\r\nY:MA(MA(C,5),10)",
            { "@_0_0:=MA(C,5)", "@_0_1:=@_0_0*2", "X:@_0_1+1,COLORRED", "Y:MA(@_0_0,10)" } },
        TCompileRow { "X:=MA(C,5);Y:=MA(C,5)*2", { "X:=MA(C,5)", "Y:=X*2" } },
        TCompileRow { "X:=MA(C,50);Y:=MA(C,5)*2", { "X:=MA(C,50)", "@_0_1:=MA(C,5)", "Y:=@_0_1*2" } },
        // signs and operators
        TCompileRow { "X:=-5", { "X:=-5" } }, TCompileRow { "X:MA(C,-5)", { "X:MA(C,-5)" } },
        TCompileRow { "X:=A*-B", { "X:=A*-B" } }, TCompileRow { "X:=A+", { "X:=A+" } },
        TCompileRow { "X:=+A", { "X:=+A" } }, TCompileRow { "X:=A<>B", { "@_0_0:=A<", "X:=@_0_0>B" } },
        TCompileRow { "X:=A==B", { "@_0_0:=A=", "X:=@_0_0=B" } },
        TCompileRow { "X:=A+B*C-D/E", { "@_0_0:=B*C", "@_0_1:=D/E", "@_0_2:=A+@_0_0", "X:=@_0_2-@_0_1" } },
        // "<" is reduced before ">", "<=" before ">=", whatever their place
        TCompileRow { "X:=A>B&C<D", { "@_0_0:=C<D", "@_0_1:=A>B", "X:=@_0_1&@_0_0" } },
        TCompileRow { "X:=A>=B|C<=D", { "@_0_0:=C<=D", "@_0_1:=A>=B", "X:=@_0_1|@_0_0" } },
        // nested arguments get temporaries named after their own defining line
        TCompileRow { "X:MA(C+O*2,5)", { "@_0_0:=O*2", "@_0_1:=C+@_0_0", "X:MA(@_0_1,5)" } },
        TCompileRow {
            "X:MA(C+O*2,5)/2", { "@_0_0:=O*2", "@_0_1:=C+@_0_0", "@_0_2:=MA(@_0_1,5)", "X:@_0_2/2" } },
        // "L_" temporaries in statements without a name
        TCompileRow {
            "STICKLINE(C>O,C,O,2,0),COLORRED", { "L_0_0:=C>O", "STICKLINE(L_0_0,C,O,2,0),COLORRED" } },
        TCompileRow { "DRAWTEXT(CROSS(C,O),L,'X')", { "L_0_0:=CROSS(C,O)", "DRAWTEXT(L_0_0,L,'X')" } },
        TCompileRow { "MA(C,5)+1", { "L_0_0:=MA(C,5)", "L_0_0+1" } },
        // header statements pass through
        TCompileRow {
            "TECHNAME:=W&R;TECHTITLE:=WILLIAMS(14)", { "TECHNAME:=W&R", "TECHTITLE:=WILLIAMS(14)" } },
        // comments, "{" lines, statement limits
        TCompileRow { "* usage note\r\n# comment\r\n\r\nX:=C", { "X:=C" } },
        TCompileRow { "A:=1;;B:=2", { "A:=1" } },
        TCompileRow { "X:=(A)+(B)", { "@_0_0:=A", "@_0_1:=B", "X:=@_0_0+@_0_1" } },
        // a left side with brackets is not taken for the value of a later
        // call (putting it in for the call looped for ever)
        TCompileRow { "MA(C,0):=MA(C,0);MA(C,0)+", { "MA(C,0):=MA(C,0)", "L_0_1:=MA(C,0)", "L_0_1+" } },
        TCompileRow { "X:(MA(C,0))X:=MA(C,0);Y:MA(C,0)+1",
            { "X:(MA(C,0))X:=MA(C,0)", "@_0_1:=MA(C,0)", "Y:@_0_1+1" } }));

// 101 statements on one line: only the first 100 are kept, so the last one compiled is A99.
TEST(FormulaCompile, HundredStatementsPerLine)
{
    std::string line;
    for (int i = 0; i < 101; ++i)
        line += "A" + std::to_string(i) + ":=" + std::to_string(i) + ";";
    auto program = compiled(line);
    ASSERT_EQ(program.size(), 100u);
    EXPECT_EQ(program.back(), "A99:=99");
}

// MessageBox tells whether the error text must also reach the message collector. Bracket and
// operator errors only set ErrorText.
struct TErrorRow {
    const char* Source;
    const char* Error;
    bool MessageBox;
};

class FormulaCompileErrors : public ::testing::TestWithParam<TErrorRow> { };

// A good program is compiled first, so that each failing compile can be checked to leave it in
// place.
TEST_P(FormulaCompileErrors, FailWithText)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    ASSERT_TRUE(gs.Compile("OLD:=C"));
    EXPECT_FALSE(gs.Compile(GetParam().Source));
    EXPECT_EQ(gs.ErrorText(), G(GetParam().Error));
    if (GetParam().MessageBox)
        EXPECT_THAT(messages.Texts, ElementsAre(G(GetParam().Error)));
    else
        EXPECT_TRUE(messages.Texts.empty());
    EXPECT_THAT(gs.Program(), ElementsAre("OLD:=C")); // the previous program stays
}

INSTANTIATE_TEST_SUITE_P(Rows, FormulaCompileErrors,
    ::testing::Values(TErrorRow { "", "程序长度不能为空!", true },
        TErrorRow { "X:=C\r\n\r\nY:=MA(C,5", "第 3 行:括号不配匹", false },
        TErrorRow { "* note\r\nX:=FOO(C)", "第2行 函数:FOO 尚不支持!", true },
        TErrorRow { "X:=HIGH(C)", "第1行 函数:HIGH 尚不支持!", true },
        TErrorRow { "X:=C\r\nX:=A+B+", "第 2 行:运算符不配匹!", false },
        TErrorRow { "X:=A)+(B", "第 1 行:括号不配匹", false }));

// WINNER passes the compiler's name check but fails when run. The run result of 1 is the index of
// Y, and the error text is set without any message-box text.
TEST(FormulaCompile, UnsupportedFunctionsCompileAndFailWhenRun)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    const double c[] = { 1, 2, 3 };
    gs.SetSeries("close", c, 3);
    ASSERT_TRUE(gs.Compile("X:=C;Y:=WINNER(C)"));
    EXPECT_EQ(gs.LastRunResult(), 1);
    EXPECT_EQ(gs.ErrorText(), G("尚不支持: winner函数 !"));
    EXPECT_TRUE(messages.Texts.empty());
}

// A source with only comments compiles successfully yet produces no statements, so the earlier
// program is kept.
TEST(FormulaCompile, OnlyCommentsKeepThePreviousProgram)
{
    TGS gs;
    ASSERT_TRUE(gs.Compile("X:=C"));
    EXPECT_TRUE(gs.Compile("* nothing\r\n# here"));
    EXPECT_THAT(gs.Program(), ElementsAre("X:=C"));
}

TEST(FormulaCompile, CompileFile)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    // ZEB_BINARY_DIR names a writable build directory, used both for the missing path and for the
    // file written below.
    const std::string missing = std::string(ZEB_BINARY_DIR) + "/no-such-formula.WFC";
    EXPECT_FALSE(gs.CompileFile(missing));
    EXPECT_THAT(messages.Texts, ElementsAre(G("公式文件: ") + missing + G(" 不存在!")));

    const std::string path = std::string(ZEB_BINARY_DIR) + "/formula-test.WFC";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("TECHNAME:=T\r\nX:MA(C,2)\r\n", f);
        std::fclose(f);
    }
    // A successful CompileFile records the path; a later Compile from plain text clears it back to
    // empty.
    ASSERT_TRUE(gs.CompileFile(path));
    EXPECT_EQ(gs.FileName(), path);
    EXPECT_TRUE(gs.Compile("X:=C"));
    EXPECT_EQ(gs.FileName(), "");
}

TEST(FormulaText, FieldSplitterProtectsTheFirstQuote)
{
    using formula::FormulaField;
    // Fields are counted from one and the separator may be several characters. Commas inside the
    // first quoted text do not split it; a field past the end gives an empty string.
    EXPECT_EQ(FormulaField("A,'B,C',D", ",", 2), "'B,C'");
    EXPECT_EQ(FormulaField("A,'B,C',D", ",", 3), "D");
    EXPECT_EQ(FormulaField("A,B", ",", 3), "");
    EXPECT_EQ(FormulaField("'X,Y',Z,'P,Q'", ",", 3), "'P"); // only the first quoted text is protected
    EXPECT_EQ(FormulaField("A:=B", ":=", 2), "B");
}

// Signs right after "(" or "," are not counted as operators, and neither is anything inside
// quotes. A leading "-" counts as one unless the second argument is true.
TEST(FormulaText, OperatorCount)
{
    using formula::OperatorCount;
    EXPECT_EQ(OperatorCount("A+B*C"), 2);
    EXPECT_EQ(OperatorCount("A<=B"), 1);
    EXPECT_EQ(OperatorCount("MA(C,-5)"), 0);
    EXPECT_EQ(OperatorCount("(-5)"), 0);
    EXPECT_EQ(OperatorCount("'A+B'"), 0);
    EXPECT_EQ(OperatorCount("-5"), 1);
    EXPECT_EQ(OperatorCount("-5", true), 0);
}

TEST(FormulaText, CaseChangesSkipGbkCharacters)
{
    // "\x81\x61" is one GBK character whose second byte is the letter a.
    EXPECT_EQ(formula::UpperText("ab\x81\x61z"), "AB\x81\x61Z");
    EXPECT_EQ(formula::LowerText("AB\x81\x41Z"), "ab\x81\x41z");
}

// The reference converter walks one byte at a time. A lead byte 0x81–0xFE followed by a trail byte
// 0x40–0xFE other than 0x7F forms a pair and is skipped whole. Any other byte inside the 26-letter
// range starting at First has its case bit flipped, so 'a' (0x61) ^ 0x20 gives 'A' (0x41).
TEST(FormulaText, CaseChangesOfLongTextsGoCharacterByCharacter)
{
    // One byte at a time: a GBK pair is stepped over as a whole.
    auto byByte = [](std::string S, char First) {
        for (size_t i = 0; i < S.size(); ++i) {
            const auto c = static_cast<unsigned char>(S[i]);
            if (c >= 0x81 && c <= 0xFE && i + 1 < S.size()) {
                const auto t = static_cast<unsigned char>(S[i + 1]);
                if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
                    ++i;
                    continue;
                }
            }
            if (S[i] >= First && S[i] < First + 26)
                S[i] = static_cast<char>(S[i] ^ 0x20);
        }
        return S;
    };
    // The pieces include a lone 0x80 and 0xFF, which are not lead bytes, and a trailing 0x81. The
    // 7×7×7 = 343 joined texts put each piece before every other, so lead bytes meet letters,
    // pairs and the end of the text.
    const std::string pieces[]
        = { "abcXYZ@[`{", "\x81\x61", "\xB0\x41\x5A", "\x80", "\xFF", "mixedCASE09_z", "\x81" };
    for (const auto& a : pieces)
        for (const auto& b : pieces)
            for (const auto& c : pieces) {
                const std::string text = a + b + c + a;
                EXPECT_EQ(formula::UpperText(text), byByte(text, 'a')) << text;
                EXPECT_EQ(formula::LowerText(text), byByte(text, 'A')) << text;
            }
}

} // namespace

namespace {

// The table holds 113 names, of which 80 carry a function; the rest, such as CLOSE, are names
// only. Find ignores case and returns null for an empty name.
TEST(FormulaNameTable, HoldsTheLanguagesNames)
{
    TCollectedMessages messages;
    TGS gs(nullptr, &messages);
    TFunclist& table = gs.FunctionTable();
    ASSERT_EQ(table.Count(), 113);
    int functions = 0;
    for (const auto& e : table.Entries())
        functions += e.Func != nullptr;
    EXPECT_EQ(functions, 80);
    EXPECT_EQ(table.Entries().front().Name, "drawk");
    EXPECT_EQ(table.Entries()[3].Name, "indexa");
    EXPECT_EQ(table.Entries().back().Name, "trough");
    ASSERT_NE(table.Find("Ma"), nullptr);
    EXPECT_EQ(table.Find("CLOSE")->Func, nullptr);
    EXPECT_EQ(table.Find(""), nullptr);

    // Adding a duplicate fails and reports the name in lower case. The loop then fills the table
    // up to MaxNames, after which Add refuses, leaving the count at 396.
    EXPECT_FALSE(table.Add("MA", nullptr));
    EXPECT_THAT(messages.Texts, ElementsAre(G("函数表已存在:ma")));
    for (int i = 0; table.Count() < TFunclist::MaxNames; ++i)
        EXPECT_TRUE(table.Add("extra" + std::to_string(i), nullptr));
    EXPECT_FALSE(table.Add("onemore", nullptr));
    EXPECT_EQ(table.Count(), 396);
}

} // namespace
