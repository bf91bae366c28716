// The formula editor: the header lines kept in step with the edit fields, the
// test compile, the help catalogue and its lookup, colouring.

#include "EditFuncTestUtil.h"

#include "formula/GS.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace zeb::test {
namespace {

// Drives the formula editor dialog TEditFunc1 with Qt test events and checks its memos, fields and
// status panels afterwards. Most tests are tables of cases. Each case builds a fresh dialog, loads
// a formula through setFormula and acts on one widget. It then compares the formula memo Memo1,
// the result memo Memo2 and the number of texts collected in the fixture's Boxes. The free helpers
// are checked beside the dialog: FormulaErrorLine, FormulaHelpLines with FormulaHelpEntry, and
// FormulaSpans with the highlighter's formats. The last test saves a screenshot of the dialog
// under the build directory.
TEST_F(EditFunc, EdgeCases)
{
    // One scenario. After is the whole Memo1 text expected afterwards. Result, when not null, is
    // the whole Memo2 text. Boxes is how many texts Boxes.Texts must hold, and defaults to zero.
    struct Case {
        const char* Name;
        const char* Formula;
        std::function<void(TEditFunc1&)> Act;
        const char* After; // the formula afterwards
        const char* Result = nullptr; // the second memo, when checked
        size_t Boxes = 0;
    };
    // Builds an action that selects everything in the Name field and then types Text as key
    // events. The old name is replaced rather than extended, and the field reacts as it would to
    // typing.
    auto typeName = [](const char* Text) {
        return [Text](TEditFunc1& D) {
            D.Name->selectAll();
            QTest::keyClicks(D.Name, QString::fromUtf8(Text));
        };
    };
    // The header cases show the rules. A typed name or title is written in upper case as a
    // "TECHNAME:=" or "TECHTITLE:=" line. That line is appended at the end when no header line
    // with ":=" exists. A header found case-insensitively, as in "techname:=old;", is rewritten in
    // place on its own line. A "TECHNAME:" line without "=" is left as it is.
    const Case cases[] = {
        { "name without a TECHNAME line is appended", "X:C;", typeName("abc"), "X:C;\nTECHNAME:=ABC;" },
        { "TECHNAME: without = is not a header", "TECHNAME:OLD;\nX:C;", typeName("n"),
            "TECHNAME:OLD;\nX:C;\nTECHNAME:=N;" },
        { "a TECHNAME line is replaced in place", "techname:=old;\nX:C;", typeName("NEW"),
            "TECHNAME:=NEW;\nX:C;" },
        { "title typed", "X:C;", [](TEditFunc1& D) { QTest::keyClicks(D.Title, QStringLiteral("t")); },
            "X:C;\nTECHTITLE:=T;" },
        { "DRAWK TRUE and the box checked: a click changes nothing", "DRAWK:=TRUE;\nX:C;",
            [](TEditFunc1& D) {
                // The box is set checked in code and the handler is then called directly. This
                // checks that DrawKClicked leaves an existing DRAWK:=TRUE line untouched when the
                // state already agrees.
                D.drawk->setChecked(true);
                D.DrawKClicked();
            },
            "DRAWK:=TRUE;\nX:C;" },
        { "unchecking writes FALSE", "DRAWK:=TRUE;\nX:C;",
            [](TEditFunc1& D) {
                // The click aims at the box's left edge at mid height, so it toggles the state.
                // Loading DRAWK:=TRUE had checked the box, so the click unchecks it and the line
                // is rewritten in place as FALSE.
                QTest::mouseClick(D.drawk, Qt::LeftButton, {}, QPoint(5, D.drawk->height() / 2));
            },
            "DRAWK:=FALSE;\nX:C;" },
        { "checking appends TRUE", "X:C;",
            [](TEditFunc1& D) {
                // This is the same click from an unchecked box. The formula has no DRAWK line, so
                // a TRUE line is appended after the last line.
                QTest::mouseClick(D.drawk, Qt::LeftButton, {}, QPoint(5, D.drawk->height() / 2));
            },
            "X:C;\nDRAWK:=TRUE;" },
        { "upper case takes DRAWTEXT texts too", "drawtext(c>o,h,'up 上涨');\n*note",
            [](TEditFunc1& D) { QTest::mouseClick(D.FlatGP3, Qt::LeftButton); },
            "DRAWTEXT(C>O,H,'UP 上涨');\n*NOTE" },
        { "X:=-5 passes the test after the run's message", "X:=-5;",
            [](TEditFunc1& D) { QTest::mouseClick(D.FlatGP4, Qt::LeftButton); }, "X:=-5;", "测试通过", 1 },
        { "a volume formula passes", "V1:MA(VOL,3)+SUM(C,2);",
            [](TEditFunc1& D) { QTest::mouseClick(D.FlatGP4, Qt::LeftButton); }, "V1:MA(VOL,3)+SUM(C,2);",
            "测试通过" },
        { "an unknown function fails with its message", "A:=1;\nX:NOSUCH(C);",
            [](TEditFunc1& D) { QTest::mouseClick(D.FlatGP4, Qt::LeftButton); }, "A:=1;\nX:NOSUCH(C);",
            "代码错误\n第2行 函数:NOSUCH 尚不支持!", 1 },
        { "OK deletes empty lines but the last", "A:=1;\n\n  \nB:=2;\n",
            [](TEditFunc1& D) { QTest::mouseClick(D.FlatGP2, Qt::LeftButton); }, "A:=1;\nB:=2;\n" },
    };
    // Each case gets a fresh dialog and an emptied Boxes, so texts raised in one case are never
    // counted in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Texts.clear();
        TEditFunc1 dlg;
        setFormula(dlg, c.Formula);
        // The dialog is shown before the action, so the widgets have their geometry when the mouse
        // clicks land.
        dlg.show();
        // In the button cases, FlatGP3 upper-cases the whole memo, quoted DRAWTEXT texts and the
        // "*" line included. FlatGP4 runs the test compile and puts its outcome in Memo2; two of
        // those cases also add one text to Boxes. FlatGP2 drops empty and whitespace-only lines
        // but keeps the final line break.
        c.Act(dlg);
        EXPECT_EQ(memo(dlg.Memo1), c.After);
        // Memo2 is compared only where Result is set; the other cases leave it unchecked.
        if (c.Result) {
            EXPECT_EQ(memo(dlg.Memo2), c.Result);
        }
        // Boxes defaults to 0, so every case without a count also asserts that no text was raised.
        EXPECT_EQ(Boxes.Texts.size(), c.Boxes);
    }
}

TEST_F(EditFunc, FieldsFollowTheHeaderLines)
{
    // The field contents expected after loading Formula: the Name field, the Title field and
    // whether the drawk box is checked.
    struct Case {
        const char* Formula;
        const char* Name;
        const char* Title;
        bool DrawK;
    };
    // Lower-case names come out upper-cased, and a header missing from the formula leaves its
    // field empty. In the third case no line ends in ";", so "MACD" loses its D and becomes "MAC",
    // while "DRAWK:=ISTRUE" still checks the box. "TECHNAME:MACD;" has no "=", so it fills
    // nothing.
    const Case cases[] = {
        { "TECHNAME:=macd;\nTECHTITLE:=指数平滑;\nDRAWK:=true;", "MACD", "指数平滑", true },
        { "techname:=KDJ;\nDRAWK:=FALSE;", "KDJ", "", false },
        // The value's last character is taken for the ";".
        { "TECHNAME:=MACD\nDRAWK:=ISTRUE", "MAC", "", true },
        { "TECHNAME:MACD;\nX:C;", "", "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        TEditFunc1 dlg;
        setFormula(dlg, c.Formula);
        EXPECT_EQ(dlg.Name->text().toStdString(), c.Name);
        EXPECT_EQ(dlg.Title->text().toStdString(), c.Title);
        EXPECT_EQ(dlg.drawk->isChecked(), c.DrawK);
    }

    // Typing a header into the formula fills the field at each key.
    TEditFunc1 dlg;
    dlg.show();
    // The keys reach Memo1 one at a time. After the last key the Name field holds the upper-cased
    // value while the memo keeps the typed lower case. Filling the field from the memo therefore
    // never rewrites the memo.
    QTest::keyClicks(dlg.Memo1, QStringLiteral("techname:=ab;"));
    EXPECT_EQ(dlg.Name->text(), "AB");
    EXPECT_EQ(memo(dlg.Memo1), "techname:=ab;");
}

// Panels[0] shows the caret's line and Panels[1] its column, both counted from 1.
TEST_F(EditFunc, CaretLineAndColumnInTheStatusBar)
{
    TEditFunc1 dlg;
    setFormula(dlg, "AB\nCDEF\nG");
    dlg.show();
    dlg.Memo1->setFocus();
    QTest::keyClick(dlg.Memo1, Qt::Key_Down);
    QTest::keyClick(dlg.Memo1, Qt::Key_End);
    EXPECT_EQ(dlg.Panels[0]->text(), "2");
    EXPECT_EQ(dlg.Panels[1]->text(), "5");
    QTest::keyClicks(dlg.Memo1, QStringLiteral("xy"));
    EXPECT_EQ(dlg.Panels[1]->text(), "7");
}

// A failing TestCompile returns false and moves the caret to the start of the reported line. It
// also updates the line panel and fills Memo2 with a first line followed by the message.
TEST_F(EditFunc, CompileErrorMovesTheCaretToItsLine)
{
    struct Case {
        const char* Formula;
        int Line; // 1-based
        const char* Message;
    };
    const Case cases[] = {
        { "A:=1;\n\nB:=(C+1;\nD:=2;", 3, "第 3 行:括号不配匹" },
        { "* note\nX:NOSUCH(C);", 2, "第2行 函数:NOSUCH 尚不支持!" },
        { "A:=1;\nB:=2;\nX:=A+B+;", 3, "第 3 行:运算符不配匹!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Formula);
        TEditFunc1 dlg;
        setFormula(dlg, c.Formula);
        EXPECT_FALSE(dlg.TestCompile());
        // blockNumber counts from 0, so 1 is added to compare with the 1-based line.
        EXPECT_EQ(dlg.Memo1->textCursor().blockNumber() + 1, c.Line);
        EXPECT_EQ(dlg.Memo1->textCursor().positionInBlock(), 0);
        EXPECT_EQ(dlg.Panels[0]->text().toInt(), c.Line);
        EXPECT_EQ(memo(dlg.Memo2), std::string("代码错误\n") + c.Message);
    }
    // A message that names no line gives 0.
    EXPECT_EQ(FormulaErrorLine(gbk("程序长度不能为空!")), 0);
}

// FuncList is filled when the dialog is built: 113 names in sorted order, including header words
// such as TECHNAME.
TEST_F(EditFunc, FunctionListAndHelp)
{
    TEditFunc1 dlg;
    QStringList names;
    for (int i = 0; i < dlg.FuncList->count(); ++i)
        names.push_back(dlg.FuncList->item(i)->text());
    EXPECT_EQ(names.size(), 113);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    for (const char* n : { "MA", "EMA", "CLOSE", "INDEXADV", "TECHNAME", "FORECAST" })
        EXPECT_TRUE(names.contains(QString::fromUtf8(n))) << n;

    // EMA shows the entry that starts "EMA ", not the one that starts "EMA(".
    dlg.show();
    // The item is scrolled into view and clicked at the centre of its rectangle through the
    // viewport. It is selected the way a user's click would select it.
    QListWidgetItem* ema = dlg.FuncList->findItems(QStringLiteral("EMA"), Qt::MatchExactly).value(0);
    ASSERT_NE(ema, nullptr);
    dlg.FuncList->scrollToItem(ema);
    QTest::mouseClick(
        dlg.FuncList->viewport(), Qt::LeftButton, {}, dlg.FuncList->visualItemRect(ema).center());
    const QStringList shown = dlg.Memo2->toPlainText().split(QLatin1Char('\n'));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("EMA "))) << shown[0].toStdString();
    // Memo2 holds exactly the lines FormulaHelpEntry returns for the name, joined with line
    // breaks.
    EXPECT_EQ(shown, FormulaHelpEntry(FormulaHelpLines(), QStringLiteral("EMA")));
    // A name without an entry empties the memo.
    dlg.ShowHelp(QStringLiteral("NOSUCH"));
    EXPECT_TRUE(dlg.Memo2->toPlainText().isEmpty());
}

// The cases fix the lookup. An entry starts at the first line whose trimmed text is Name followed
// by a space. For "MA", "MA(X) other" is skipped because "(" follows, and "MAX 最大值" is skipped
// because "X" follows. "M" and the empty name find nothing. The entry's lines are trimmed ("  用法
// " becomes "用法") and end at the first empty line or at the end of the catalogue.
TEST(FormulaHelp, LookupRule)
{
    QStringList catalogue = { "MA(X) other", "  MAX 最大值", "  用法  ", "", "MA 均线", "x" };
    struct Case {
        const char* Name;
        QStringList Entry;
    };
    const Case cases[] = {
        { "MAX", { "MAX 最大值", "用法" } },
        { "MA", { "MA 均线", "x" } }, // to the end of the catalogue
        { "M", {} },
        { "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FormulaHelpEntry(catalogue, QString::fromUtf8(c.Name)), c.Entry);
    }
    QStringList longEntry = { "LONG entry" };
    for (int i = 0; i < 200; ++i)
        longEntry.push_back(QString::number(i));
    // The catalogue holds a title followed by 200 lines, but the entry comes back as 101 lines,
    // that is the title plus 100.
    EXPECT_EQ(FormulaHelpEntry(longEntry, QStringLiteral("LONG")).size(), 101);
}

// Walks the real catalogue in blocks separated by blank lines. It records each block's first word
// and the size of the smallest block, then compares the heads with topics in order.
TEST_F(EditFunc, CatalogueHasOneEntryPerTopicInOrder)
{
    const char* topics[] = { "INPUT", "MOD", "PARTLINE", "BTX", "HIGH", "H", "LOW", "L", "CLOSE", "C", "VOL",
        "V", "OPEN", "O", "ADVANCE", "DECLINE", "AMOUNT", "ASKPRICE", "ASKVOL", "BIDPRICE", "BIDVOL",
        "BUYVOL", "SELLVOL", "ISBUYORDER", "ISSELLORDER", "SGN", "REVRRSE", "ATE", "TIME", "YEAR", "MONTH",
        "WEEK", "DAY", "HOUR", "MINUTE", "FROMOPEN", "DRAWNULL", "BACKSET", "BARSCOUNT", "CURRBARSCOUNT",
        "TOTALBARSCOUNT", "BARSLAST", "BARSSINCE", "COUNT", "HHV", "HHVBARS", "LLV", "LLVBARS", "REVERSE",
        "REF", "REFDATE", "SUM", "FILTER", "SUMBARS", "SMA", "MA", "DMA", "EMA(或EXPMA)", "MEMA", "EXPMEMA",
        "CONST", "CROSS", "LONGCROSS", "UPNDAY", "DOWNNDAY", "NDAY", "EXIST", "EVERY", "LAST", "NOT", "IF",
        "IFF", "IFN", "MAX", "MIN", "ACOS", "ASIN", "ATAN", "COS", "SIN", "TAN", "EXP", "LN", "LOG", "SQRT",
        "ABS", "POW", "CEILING", "FLOOR", "INTPART", "BETWEEN", "AVEDEV", "DEVSQ", "FORCAST", "SLOPE", "STD",
        "STDP", "VAR", "VARP", "BLOCKSETNUM", "HORCALC", "COST", "PEAK", "PEAKBARS", "SAR", "SARTURN",
        "TROUGH", "TROUGHBARS", "WINNER", "LWINNER", "PWINNER", "COSTEX", "PPART", "ZIG", "PLOYLINE",
        "DRAWLINE", "DRAWKLINE", "STICKLINE", "DRAWICON", "DRAWTEXT", "COLOR", "LINETHICK", "STICK",
        "COLORSTICK", "VOLSTICK", "LINESTICK", "CROSSDOT", "CIRCLEDOT", "POINTDOT", "BETWEEN", "EMA", "EXPMA",
        "FORCAST", "TWR", "WMA", "XMA" };
    const QStringList& lines = FormulaHelpLines();
    std::vector<std::string> heads;
    // start is true at the beginning and after every blank line, so the next non-blank line is
    // taken as a block's head.
    bool start = true;
    // Starts above any block size, so the first finished block sets it.
    qsizetype shortest = 1000;
    qsizetype size = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            if (!start)
                shortest = std::min(shortest, size);
            start = true;
            continue;
        }
        if (start)
            heads.push_back(line.section(QLatin1Char(' '), 0, 0).toStdString());
        // size counts the lines of the current block. It is reset to 1 at each head.
        size = start ? 1 : size + 1;
        start = false;
    }
    // Folds in the final block, which may have no blank line after it to update shortest inside
    // the loop. When it does, taking the minimum again changes nothing.
    shortest = std::min(shortest, size);
    EXPECT_EQ(heads, std::vector<std::string>(std::begin(topics), std::end(topics)));
    EXPECT_GE(shortest, 3); // title, usage, example

    // Every name of the list finds its entry's title line, never a line inside
    // an entry.
    TEditFunc1 dlg;
    for (int i = 0; i < dlg.FuncList->count(); ++i) {
        const QString name = dlg.FuncList->item(i)->text();
        const QStringList entry = FormulaHelpEntry(lines, name);
        if (entry.isEmpty())
            continue;
        // The entry's title is looked up in the catalogue. It must sit at the very start or right
        // after a blank line, never inside another entry.
        const qsizetype at = lines.indexOf(entry[0]);
        EXPECT_TRUE(at == 0 || lines[at - 1].trimmed().isEmpty()) << name.toStdString();
    }

    // The INPUT entry's Bollinger example is a working formula.
    const QStringList input = FormulaHelpEntry(lines, QStringLiteral("INPUT"));
    // The example starts at the exact line "TECHNAME=BOLL" inside the INPUT entry. from > 0 means
    // the title line itself was not matched.
    const qsizetype from = input.indexOf(QStringLiteral("TECHNAME=BOLL"));
    ASSERT_GT(from, 0);
    TCollectedMessages messages;
    // A bare TGS with a message collector, given a close series of 1 to 25, is enough to compile
    // the example.
    TGS gs(nullptr, &messages);
    const std::vector<double> close
        = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 };
    gs.SetSeries("close", close.data(), static_cast<int>(close.size()));
    // The entry's lines from the example on are joined with CRLF into one program text.
    ASSERT_TRUE(gs.Compile(input.mid(from).join(QStringLiteral("\r\n")).toStdString()));
    EXPECT_TRUE(messages.Texts.empty());
    // The text says TECHNAME=BOLL, but TechName reports "boll", and the outputs are found under
    // the lower-case names "upper" and "lower".
    EXPECT_EQ(gs.TechName(), "boll");
    EXPECT_EQ(gs.Outputs().size(), 4u);
    EXPECT_NE(gs.FindSeries("upper"), nullptr);
    EXPECT_NE(gs.FindSeries("lower"), nullptr);
}

// Checks FormulaSpans against small name sets and then the highlighter on the real memo. A span is
// (start, length, kind).
TEST_F(EditFunc, ColouringSpans)
{
    const QSet<QString> functions = { "MA", "DRAWTEXT" };
    const QSet<QString> data = { "C", "CLOSE" };
    using K = TFormulaToken;
    struct Case {
        const char* Line;
        std::vector<std::tuple<int, int, K>> Spans;
    };
    // Traced on "X:ma(C,5.5),COLORRED;": ":" at 1, "ma" at 2 as a function (matched
    // case-insensitively), "C" at 5, and "5.5" at 7 with length 3. Brackets, commas, ";" and the
    // unknown COLORRED get no span. In the DRAWTEXT line the text span runs from 13 for 5
    // characters, both quotes included, so the ":" inside it is not an operator.
    const Case cases[] = {
        { "X:ma(C,5.5),COLORRED;",
            { { 1, 1, K::Operator }, { 2, 2, K::Function }, { 5, 1, K::DataName }, { 7, 3, K::Number } } },
        { "N:=2;", { { 1, 2, K::Operator }, { 3, 1, K::Number } } },
        { "DRAWTEXT(C,1,'A:1');",
            { { 0, 8, K::Function }, { 9, 1, K::DataName }, { 11, 1, K::Number }, { 13, 5, K::Text } } },
        { "  * MA:1", { { 0, 8, K::Comment } } }, { "#x", { { 0, 2, K::Comment } } },
        { "{ whole line }", { { 0, 14, K::Comment } } },
        { "MA5:C2", { { 3, 1, K::Operator } } }, // names that merely contain a function or data name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        std::vector<std::tuple<int, int, K>> got;
        for (const TFormulaSpan& s : FormulaSpans(QString::fromUtf8(c.Line), functions, data))
            got.emplace_back(s.Start, s.Length, s.Kind);
        EXPECT_EQ(got, c.Spans);
    }

    // The editor's memo carries the formats.
    TEditFunc1 dlg;
    dlg.SetFormula("X:MA(C,5);");
    // rehighlight forces formatting now, so the block's layout carries the ranges to inspect.
    dlg.Highlighter->rehighlight();
    const QList<QTextLayout::FormatRange> formats = dlg.Memo1->document()->firstBlock().layout()->formats();
    bool function = false;
    // The range at 2 with length 2 is "MA" in "X:MA(C,5);". Its foreground must equal the function
    // format's.
    for (const QTextLayout::FormatRange& r : formats)
        if (r.start == 2 && r.length == 2)
            function = r.format.foreground() == TFormulaHighlighter::FormatOf(K::Function).foreground();
    EXPECT_TRUE(function);
}

TEST_F(EditFunc, ScreenshotOfTheEditorWithHelp)
{
    TEditFunc1 dlg;
    // The file name is set before the formula is loaded, so it is part of the grabbed image.
    dlg.SetFileName("MACD.WFC");
    setFormula(dlg,
        "TECHNAME:=MACD;\nTECHTITLE:=指数平滑异同平均线;\nSHORT:=INPUT(1,100,12,12);\nLONG:=INPUT(1,100,26,"
        "26);\n"
        "MID:=INPUT(1,100,9,9);\nDIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:EMA(DIF,MID);\n"
        "MACD:(DIF-DEA)*2,COLORSTICK;");
    dlg.show();
    const QList<QListWidgetItem*> ema = dlg.FuncList->findItems(QStringLiteral("EMA"), Qt::MatchExactly);
    ASSERT_EQ(ema.size(), 1);
    // setCurrentItem alone, without a click, is enough for the help to follow the current item.
    dlg.FuncList->setCurrentItem(ema[0]);
    EXPECT_TRUE(dlg.Memo2->toPlainText().startsWith(QStringLiteral("EMA ")));
    // The screenshots directory is created first, or saving the image into it would fail.
    QDir().mkpath(ZEB_BINARY_DIR "/screenshots");
    const QString path = QStringLiteral(ZEB_BINARY_DIR "/screenshots/formula_editor_help.png");
    EXPECT_TRUE(dlg.grab().save(path));
}

} // namespace
} // namespace zeb::test
