// The indicator set: formula text in and out, the file "Chart.ind", what a
// chart does with its list of names, the template file, the menus and the
// three dialogs (through their widgets).

#include "ChartTestUtil.h"

#include "chart/GP.h"
#include "chart/IndicatorDialogs.h"
#include "chart/Indicators.h"

#include "Public/Codec.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace zeb::test {
namespace {

// Tests the indicator set TIndicators and its TIndicator entries. It covers reading and writing
// formula text, the XML file "Chart.ind", lookups and copies, and a chart's name list
// TChartIndicatorList applied to a TGP chart. It also covers the template file, the group menus,
// and the dialogs TfrmIndContent, TfrmIndicatorsCfg and TfrmChartObjs driven through their
// widgets. Model strings are held as GBK, so expected field values go through gbk, while widget
// texts and the file's bytes are compared as UTF-8. Small helpers read and write raw files and add
// indicators with a default group. fillSample builds the two-entry set that most file and dialog
// tests start from.
std::string gbk(const char* Utf8)
{
    return Utf8ToGbk(Utf8);
}

std::string readFile(const std::string& Path)
{
    // Binary mode keeps CRLF bytes as they are. A missing file yields an empty string.
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& Path, const std::string& Bytes)
{
    // A temporary stream, in binary mode so no line ends are translated. A failed write is not
    // reported.
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Fills one new entry of Set. The title is GBK "标题" followed by the name, and the group is
// converted to GBK. Tests later match these titles in menus and grids.
TIndicator* addIndicator(TIndicators& Set, const char* Name, bool MainWin, const std::string& Program,
    const char* Group = "趋向类指标")
{
    TIndicator* ind = Set.Add();
    ind->SName = Name;
    ind->STitle = gbk("标题") + Name;
    ind->GroupName = gbk(Group);
    ind->MainWin = MainWin;
    ind->SProgram = Program;
    return ind;
}

// ---- formula text -------------------------------------------------------------

TEST(IndicatorText, SixLineExampleReadsAndWritesBack)
{
    // After reading, header lines and INPUT lines become fields rather than program text. The one
    // program line is trimmed and keeps its CRLF. The "*" line goes to Remark. TECHWIN:=0 marks
    // the main window. INPUT(1,100,5,10) is read in order as range start, range end, default and
    // value, and the parameter's title defaults to its name.
    const std::string text = gbk("TECHNAME:=MA;\r\n"
                                 "TECHTITLE:=均线;\r\n"
                                 "TECHWIN:=0;\r\n"
                                 "N1:=INPUT(1,100,5,10);\r\n"
                                 "  MA1:MA(CLOSE,N1);  \r\n"
                                 "*收盘价的N1周期均线\r\n");
    TIndicator ind;
    // A stale series added beforehand shows that FromFormulaText empties the series list.
    ind.Serieses.Add()->SName = "OLD";
    ind.FromFormulaText(text);
    EXPECT_EQ(ind.SName, "MA");
    EXPECT_EQ(ind.STitle, gbk("均线"));
    EXPECT_TRUE(ind.MainWin);
    ASSERT_EQ(ind.Parameters.Count(), 1);
    const TIndPara& p = *ind.Parameters.Items(0);
    EXPECT_EQ(p.SName, "N1");
    EXPECT_EQ(p.STitle, "N1");
    EXPECT_EQ(p.VRangeS, "1");
    EXPECT_EQ(p.VRangeE, "100");
    EXPECT_EQ(p.VDefault, "5");
    EXPECT_EQ(p.Value, "10");
    EXPECT_EQ(ind.SProgram, "MA1:MA(CLOSE,N1);\r\n");
    EXPECT_EQ(ind.Remark, gbk("*收盘价的N1周期均线\r\n"));
    EXPECT_EQ(ind.Serieses.Count(), 0);

    // ToFormulaText writes the name, title, parameter and program lines only. The TECHWIN line and
    // the remark read in above are left out.
    EXPECT_EQ(ind.ToFormulaText(),
        gbk("TECHNAME:=MA;\r\nTECHTITLE:=均线;\r\n"
            "N1:=INPUT(1,100,5,10);\r\nMA1:MA(CLOSE,N1);\r\n"));

    // The editing text carries group, window and notes, and reads back to the same.
    ind.GroupName = gbk("趋向类指标");
    ind.MainWin = false;
    TIndicator back;
    // ToFullText also carries group, window and remark, so reading it back restores those fields
    // and the parameter value.
    back.FromFormulaText(ind.ToFullText());
    EXPECT_EQ(back.GroupName, ind.GroupName);
    EXPECT_EQ(back.SName, ind.SName);
    EXPECT_EQ(back.STitle, ind.STitle);
    EXPECT_FALSE(back.MainWin);
    EXPECT_EQ(back.SProgram, ind.SProgram);
    EXPECT_EQ(back.Remark, ind.Remark);
    ASSERT_EQ(back.Parameters.Count(), 1);
    EXPECT_EQ(back.Parameters.Items(0)->Value, "10");
}

TEST(IndicatorText, HeaderAndParameterLines)
{
    struct Case {
        const char* Line;
        bool MainWin;
        const char* Name;
        const char* Fields[4];
    };
    // TECHWIN counts as the main window when its value is 0 or is not wholly a number ("abc", "1x"
    // and empty all read as 0). Any other number gives an own window. INPUT takes at most four
    // trimmed fields, leaves missing fields empty and still reads the first field of an unclosed
    // "INPUT(7".
    const Case cases[] = {
        { "TECHWIN:=0;", true, "", {} },
        { "TECHWIN:=1;", false, "", {} },
        { "TECHWIN:=2;", false, "", {} },
        { "TECHWIN:=abc;", true, "", {} }, // not a number: read as 0, the main window
        { "TECHWIN:=1x;", true, "", {} },
        { "TECHWIN:=;", true, "", {} },
        { "techwin:=1;", false, "", {} },
        { "N:=INPUT(2,120);", false, "N", { "2", "120", "", "" } },
        { "P := input( 1 , 10 , 2 , 3 );", false, "P", { "1", "10", "2", "3" } },
        { "M:=INPUT(1,2,3,4,5);", false, "M", { "1", "2", "3", "4" } },
        { "Q:=INPUT(7", false, "Q", { "7", "", "", "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        TIndicator ind;
        // MainWin starts false, so a case that expects true proves the line set it.
        ind.MainWin = false;
        ind.FromFormulaText(c.Line);
        EXPECT_EQ(ind.MainWin, c.MainWin);
        EXPECT_TRUE(ind.SProgram.empty());
        // An empty Name marks a case whose line is not a parameter, and the parameters are not
        // checked for it.
        if (*c.Name) {
            ASSERT_EQ(ind.Parameters.Count(), 1);
            const TIndPara& p = *ind.Parameters.Items(0);
            EXPECT_EQ(p.SName, c.Name);
            EXPECT_EQ(p.VRangeS, c.Fields[0]);
            EXPECT_EQ(p.VRangeE, c.Fields[1]);
            EXPECT_EQ(p.VDefault, c.Fields[2]);
            EXPECT_EQ(p.Value, c.Fields[3]);
        }
    }

    // Headers end at the ";"; a hand-written ":" works as well; any line that
    // mentions a header word is that header.
    TIndicator ind;
    // Each header line is consumed whole, so the "X:=1;" after "TECHNAME:KDJ;" is dropped.
    // "TECHTITLE=Stoch" works with "=" alone and no ";". The last line, "X:TECHNAME;", mentions
    // TECHNAME, so its value after ":" up to ";" replaces "KDJ". Blank lines are skipped, so no
    // program text remains.
    ind.FromFormulaText("TECHNAME:KDJ; X:=1;\nTECHTITLE=Stoch\n\n   \nTECHGROUP:=Osc;\nX:TECHNAME;\n");
    EXPECT_EQ(ind.SName, "TECHNAME");
    EXPECT_EQ(ind.STitle, "Stoch");
    EXPECT_EQ(ind.GroupName, "Osc");
    EXPECT_TRUE(ind.SProgram.empty());
}

// ---- the file -----------------------------------------------------------------

void fillSample(TIndicators& Set)
{
    // The sample set. MA is in the main window with parameters N1 and N2 (range 1 to 250, default
    // 5, value 10) and one series. MACD is in its own window under "其他指标".
    TIndicator* a = addIndicator(Set, "MA", true, "MA1:MA(CLOSE,N1);\r\nMA2:MA(CLOSE,N2);\r\n");
    // The remark holds "<", "&" and ">", so a set round-tripped through XML proves they are
    // escaped and read back intact.
    a->Remark = gbk("*均线 <a&b>\r\n");
    for (const char* n : { "N1", "N2" }) {
        TIndPara* p = a->Parameters.Add();
        p->SName = n;
        p->STitle = gbk("周期") + n;
        p->VRangeS = "1";
        p->VRangeE = "250";
        p->VDefault = "5";
        p->Value = "10";
    }
    TIndSerie* s = a->Serieses.Add();
    s->SName = "MA1";
    s->SProgram = "MA(CLOSE,N1)";
    TIndicator* b = addIndicator(Set, "MACD", false, "DIF:EMA(C,12)-EMA(C,26);\r\n", "其他指标");
    // MACD keeps an empty title. The dialogs later show it as "MACD - " and as an empty list cell.
    b->STitle.clear();
}

// Compares two sets entry by entry and in order: all indicator fields, then every parameter and
// series field.
void expectSameSet(const TIndicators& A, const TIndicators& B)
{
    ASSERT_EQ(A.Count(), B.Count());
    for (int i = 0; i < A.Count(); ++i) {
        const TIndicator& x = *A.Items(i);
        const TIndicator& y = *B.Items(i);
        EXPECT_EQ(x.GroupName, y.GroupName);
        EXPECT_EQ(x.SName, y.SName);
        EXPECT_EQ(x.STitle, y.STitle);
        EXPECT_EQ(x.MainWin, y.MainWin);
        EXPECT_EQ(x.SProgram, y.SProgram);
        EXPECT_EQ(x.Remark, y.Remark);
        ASSERT_EQ(x.Parameters.Count(), y.Parameters.Count());
        for (int k = 0; k < x.Parameters.Count(); ++k) {
            const TIndPara& p = *x.Parameters.Items(k);
            const TIndPara& q = *y.Parameters.Items(k);
            EXPECT_EQ(std::tie(p.SName, p.STitle, p.VRangeS, p.VRangeE, p.Value, p.VDefault, p.Remark),
                std::tie(q.SName, q.STitle, q.VRangeS, q.VRangeE, q.Value, q.VDefault, q.Remark));
        }
        ASSERT_EQ(x.Serieses.Count(), y.Serieses.Count());
        for (int k = 0; k < x.Serieses.Count(); ++k) {
            const TIndSerie& p = *x.Serieses.Items(k);
            const TIndSerie& q = *y.Serieses.Items(k);
            EXPECT_EQ(std::tie(p.SName, p.STitle, p.SProgram, p.Remark),
                std::tie(q.SName, q.STitle, q.SProgram, q.Remark));
        }
    }
}

TEST(IndicatorFile, WrittenAndReadBackEqual)
{
    QTemporaryDir dir;
    // The file lives in a temporary directory that is removed when dir goes out of scope.
    const std::string path = dir.filePath("Chart.ind").toStdString();
    TIndicators set;
    fillSample(set);
    ASSERT_TRUE(set.SaveToFile(path));

    TIndicators back;
    ASSERT_TRUE(back.LoadFromFile(path));
    // A successful load remembers the path in FileName.
    EXPECT_EQ(back.FileName, path);
    expectSameSet(set, back);

    // UTF-8 on disk.
    const std::string bytes = readFile(path);
    // The UTF-8 bytes are found in the file and the GBK bytes are not, so saving converts the GBK
    // model strings.
    EXPECT_NE(bytes.find("均线"), std::string::npos);
    EXPECT_EQ(bytes.find(gbk("均线")), std::string::npos);

    // The remembered path is used when none is given; a load replaces the set.
    back.Items(0)->STitle = "changed";
    // An empty path falls back to the remembered FileName.
    ASSERT_TRUE(back.SaveToFile(""));
    // set already holds two entries. Still holding two afterwards, with the changed title, shows
    // that a load replaces the entries rather than appending to them.
    ASSERT_TRUE(set.LoadFromFile(path));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Items(0)->STitle, "changed");
}

// Walks the XML written by ToXml while keeping the path of open elements. The root chain must be
// StyleSheets, ChartIndicators, TIndicator. For the first TIndicator only, it records each
// element's path below it and the marker text of the two lists.
TEST(IndicatorFile, ElementStructure)
{
    TIndicators set;
    fillSample(set);
    QXmlStreamReader r(QByteArray::fromStdString(set.ToXml()));
    std::vector<std::string> path;
    std::vector<std::string> seen; // element paths below the first TIndicator, and texts of the lists
    std::string version;
    int indicators = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartDocument())
            version = r.documentVersion().toString().toStdString();
        if (r.isStartElement()) {
            path.push_back(r.name().toString().toStdString());
            // Depth 3 is a TIndicator element, so this counts the entries.
            if (path.size() == 3)
                ++indicators;
            // Only elements of the first entry are recorded, as a path from depth 4 joined with
            // "/", for example "Parameters/TIndPara/SName".
            if (indicators == 1 && path.size() >= 4) {
                std::string p;
                for (size_t i = 3; i < path.size(); ++i)
                    p += (i > 3 ? "/" : "") + path[i];
                seen.push_back(p);
            }
        } else if (r.isEndElement()) {
            path.pop_back();
        } else if (r.isCharacters() && !r.isWhitespace() && indicators == 1 && path.size() == 4
            && (path[3] == "Parameters" || path[3] == "Serieses")) {
            seen.push_back(path[3] + "=" + r.text().toString().trimmed().toStdString());
        }
        // Every start element at depth 1 to 3 is checked against the fixed chain, so each of the
        // two TIndicator elements is checked.
        if (r.isStartElement() && path.size() <= 3) {
            static const char* const expected[] = { "StyleSheets", "ChartIndicators", "TIndicator" };
            EXPECT_EQ(path.back(), expected[path.size() - 1]);
        }
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(version, "1.0");
    EXPECT_EQ(indicators, 2);
    // Only non-empty fields are written. Each parameter has no Remark element, and the series has
    // only SName and SProgram because its title and remark are empty.
    const std::vector<std::string> want = { "GroupName", "SName", "STitle", "MainWin", "SProgram", "Remark",
        "Parameters", "Parameters=(TIndParas)", "Parameters/TIndPara", "Parameters/TIndPara/SName",
        "Parameters/TIndPara/STitle", "Parameters/TIndPara/VRangeS", "Parameters/TIndPara/VRangeE",
        "Parameters/TIndPara/Value",
        "Parameters/TIndPara/VDefault", // the empty Remark is left out
        "Parameters/TIndPara", "Parameters/TIndPara/SName", "Parameters/TIndPara/STitle",
        "Parameters/TIndPara/VRangeS", "Parameters/TIndPara/VRangeE", "Parameters/TIndPara/Value",
        "Parameters/TIndPara/VDefault", "Serieses", "Serieses=(TIndSeries)", "Serieses/TIndSerie",
        "Serieses/TIndSerie/SName", "Serieses/TIndSerie/SProgram" };
    EXPECT_EQ(seen, want);
    // Booleans are written as "True" or "False".
    EXPECT_NE(set.ToXml().find("<MainWin>True</MainWin>"), std::string::npos);
    EXPECT_NE(set.ToXml().find("<MainWin>False</MainWin>"), std::string::npos);
}

// Loading skips unknown elements, reads MainWin "true" in lower case, and drops parameters and
// series with a missing or empty SName. Only the "N" parameter survives, and no series does.
TEST(IndicatorFile, UnnamedEntriesDroppedAndBadFiles)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Chart.ind").toStdString();
    writeFile(path,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<StyleSheets><ChartIndicators><TIndicator>"
        "<SName>KDJ</SName><MainWin>true</MainWin><Unknown><X>1</X></Unknown>"
        "<Parameters>(TIndParas)"
        "<TIndPara><STitle>no name</STitle><Value>3</Value></TIndPara>"
        "<TIndPara><SName>N</SName><Value>9</Value></TIndPara>"
        "<TIndPara><SName></SName></TIndPara>"
        "</Parameters>"
        "<Serieses>(TIndSeries)<TIndSerie><STitle>x</STitle></TIndSerie></Serieses>"
        "</TIndicator></ChartIndicators></StyleSheets>\n");
    TIndicators set;
    ASSERT_TRUE(set.LoadFromFile(path));
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Items(0)->SName, "KDJ");
    EXPECT_TRUE(set.Items(0)->MainWin);
    ASSERT_EQ(set.Items(0)->Parameters.Count(), 1);
    EXPECT_EQ(set.Items(0)->Parameters.Items(0)->SName, "N");
    EXPECT_EQ(set.Items(0)->Parameters.Items(0)->Value, "9");
    EXPECT_EQ(set.Items(0)->Serieses.Count(), 0);

    struct Case {
        const char* Name;
        const char* Bytes; // nullptr: no file
        bool Ok;
    };
    // A missing file counts as success with an empty set. Empty, wrong-rooted, truncated and
    // non-XML files fail. In every case the entry added beforehand is gone, so the set is emptied
    // even when the load fails.
    const Case cases[] = {
        { "missing", nullptr, true },
        { "empty", "", false },
        { "other root", "<Other><ChartIndicators><TIndicator/></ChartIndicators></Other>", false },
        { "cut short", "<StyleSheets><ChartIndicators><TIndicator><SName>A</SName>", false },
        { "not XML", "\x01\x02garbage", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string p = dir.filePath(c.Name).toStdString();
        if (c.Bytes)
            writeFile(p, c.Bytes);
        TIndicators s;
        s.Add()->SName = "BEFORE";
        EXPECT_EQ(s.LoadFromFile(p), c.Ok);
        EXPECT_EQ(s.Count(), 0);
    }
}

TEST(IndicatorSet, LookupAndCopy)
{
    TIndicators set;
    fillSample(set);
    // Names match case-insensitively but otherwise exactly, so a trailing space finds nothing.
    EXPECT_EQ(set.IndexOf("macd"), 1);
    EXPECT_EQ(set.IndexOf("MACD "), -1);
    EXPECT_EQ(set.FindByName("Ma"), set.Items(0));
    EXPECT_EQ(set.FindByName("KDJ"), nullptr);
    // AddFromText appends a new entry parsed from the text, and the TECHNAME in the text wins over
    // the name passed in.
    TIndicator* added = set.AddFromText("KDJ", "TECHNAME:=KDJX;\r\nK:C;\r\n");
    EXPECT_EQ(added->SName, "KDJX"); // the text's own name wins
    EXPECT_EQ(set.Count(), 3);

    // A copy of the set carries the parameter and series lists.
    TIndicators copy;
    // Assign copies the lists as well. Changing a parameter in the copy leaves the original's
    // value at "10".
    copy.Assign(set);
    expectSameSet(set, copy);
    copy.Items(0)->Parameters.Items(0)->Value = "99";
    EXPECT_EQ(set.Items(0)->Parameters.Items(0)->Value, "10");
}

// ---- one chart ----------------------------------------------------------------

class IndicatorChart : public ::testing::Test {
protected:
    // A chart fed 30 rising bars, and a set with main-window indicators A and B and own-window
    // indicators W1 to W4. BAD refers to an unknown function, so its compile fails. Each formula
    // outputs one series, for example A1 or W1X.
    IndicatorChart()
    {
        Feed(Chart, TBarsData::Rising(30));
        addIndicator(Set, "A", true, "A1:C;\r\n");
        addIndicator(Set, "B", true, "B1:C*2;\r\n");
        for (const char* n : { "W1", "W2", "W3", "W4" })
            addIndicator(Set, n, false, std::string(n) + "X:C-1;\r\n");
        addIndicator(Set, "BAD", false, "X:NOSUCHFUNCTION(C);\r\n");
        List.SetIndicatorSet(&Set);
    }

    // Asks whether a window's formula engine has the series. The tests look series up by their
    // lower-case names.
    bool shows(int Window, const char* Series) { return Chart.Gs(Window).FindSeries(Series) != nullptr; }

    // The widget needs the application first.
    struct TApp {
        TApp() { app(); }
    } App;
    TGP Chart;
    TIndicators Set;
    TChartIndicatorList List;
};

TEST_F(IndicatorChart, MainWindowIndicatorsCompiledTogether)
{
    TIndicators other;
    // Once a set is bound, a second SetIndicatorSet is ignored.
    List.SetIndicatorSet(&other); // only the first set counts
    EXPECT_EQ(List.IndicatorSet(), &Set);

    // AddIndicator finds names case-insensitively and stores the set's spelling ("A", "B"). It
    // refuses a name that is already listed. Main-window indicators are compiled together into
    // window 0, so only one window exists.
    EXPECT_TRUE(List.AddIndicator(Chart, "a", true));
    EXPECT_TRUE(List.AddIndicator(Chart, "b", true));
    EXPECT_FALSE(List.AddIndicator(Chart, "B", true)); // listed already
    EXPECT_EQ(List.IndicatorNames, (std::vector<std::string> { "A", "B" }));
    EXPECT_EQ(Chart.TechWindows(), 1);
    EXPECT_TRUE(shows(0, "a1"));
    EXPECT_TRUE(shows(0, "b1"));

    // Editing IndicatorNames changes nothing on the chart until ApplyIndicators recompiles from
    // the remaining names.
    List.IndicatorNames.erase(List.IndicatorNames.begin() + 1);
    List.ApplyIndicators(Chart);
    EXPECT_TRUE(shows(0, "a1"));
    EXPECT_FALSE(shows(0, "b1"));

    List.IndicatorNames.clear();
    List.ApplyIndicators(Chart);
    // With no names left, window 0 gets an empty program.
    EXPECT_TRUE(Chart.Gs(0).Program().empty());
}

TEST_F(IndicatorChart, WindowIndicatorsInListOrderAndFourthRefused)
{
    // A name missing from the set is accepted but gets no window. A joins window 0. W2, W1 and W3
    // take windows 1 to 3 in the order they were listed, not in set order.
    for (const char* n : { "W2", "UNKNOWN", "A", "W1", "W3" })
        EXPECT_TRUE(List.AddIndicator(Chart, n, true)) << n;
    EXPECT_EQ(Chart.TechWindows(), 4);
    EXPECT_TRUE(shows(0, "a1"));
    EXPECT_TRUE(shows(1, "w2x"));
    EXPECT_TRUE(shows(2, "w1x"));
    EXPECT_TRUE(shows(3, "w3x"));

    const auto before = List.IndicatorNames;
    // With the main window and three own windows showing, any further name is refused, even
    // main-window B, and the list is left as it was.
    EXPECT_FALSE(List.AddIndicator(Chart, "W4", true));
    EXPECT_FALSE(List.AddIndicator(Chart, "B", true)); // any name, once four windows show
    EXPECT_EQ(List.IndicatorNames, before);
    EXPECT_EQ(Chart.TechWindows(), 4);
}

TEST_F(IndicatorChart, FailingFormulaLeavesItsWindowEmpty)
{
    // W1 is compiled first so the next step can show its window being emptied.
    List.IndicatorNames = { "W1" };
    List.ApplyIndicators(Chart);
    ASSERT_TRUE(shows(1, "w1x"));
    List.IndicatorNames = { "BAD" };
    List.ApplyIndicators(Chart);
    // A failing compile keeps the window but leaves it with an empty program, and the previous
    // series are gone.
    EXPECT_EQ(Chart.TechWindows(), 2);
    EXPECT_TRUE(Chart.Gs(1).Program().empty());
    EXPECT_FALSE(shows(1, "w1x"));
}

TEST_F(IndicatorChart, ListDialogRemovesAndRecompiles)
{
    List.IndicatorNames = { "A", "W1", "W2" };
    List.ApplyIndicators(Chart);
    ASSERT_EQ(Chart.TechWindows(), 3);
    for (bool clear : { false, true }) {
        SCOPED_TRACE(clear);
        bool seen = false;
        // ShowIndicatorList runs TfrmChartObjs modally, so this timer, started before the call,
        // fires inside the dialog's event loop. It finds the dialog as the active modal widget and
        // clicks OK. seen proves the timer ran, since a failed ASSERT only leaves the timer's
        // callback.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmChartObjs*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            if (clear)
                dlg->List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        });
        // The first pass leaves every row checked and returns false without changes. The second
        // unchecks W1 and returns true after the list and windows are rebuilt.
        EXPECT_EQ(List.ShowIndicatorList(Chart, nullptr), clear);
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(List.IndicatorNames, (std::vector<std::string> { "A", "W2" }));
    EXPECT_EQ(Chart.TechWindows(), 2);
    EXPECT_TRUE(shows(1, "w2x"));
}

// A template holds one name per line, ended by CRLF or LF. Names are upper-cased and a duplicate
// is dropped. A missing or empty file gives the single name "MA". An empty line yields an empty
// name. A last line without a break is still read.
TEST_F(IndicatorChart, TemplateFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        const char* Bytes; // nullptr: no file
        std::vector<std::string> Names;
    };
    const std::vector<Case> cases = {
        { "missing", nullptr, { "MA" } },
        { "empty", "", { "MA" } },
        { "two", "ma\r\nMACD\r\n", { "MA", "MACD" } },
        { "no last break", "KDJ\nw&r", { "KDJ", "W&R" } },
        { "empty line", "\r\nKDJ\r\nKDJ\r\n", { "", "KDJ" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string p = dir.filePath(c.Name).toStdString();
        if (c.Bytes)
            writeFile(p, c.Bytes);
        TChartIndicatorList list;
        list.LoadTemplate(p);
        EXPECT_EQ(list.IndicatorNames, c.Names);
    }

    // Names added without applying are all accepted, beyond three windows.
    writeFile(dir.filePath("many").toStdString(), "W1\r\nW2\r\nW3\r\nW4\r\nA\r\n");
    // LoadTemplate takes every name without the window limit that AddIndicator keeps. Applying
    // them builds the main window plus four own windows.
    List.LoadTemplate(dir.filePath("many").toStdString());
    EXPECT_EQ(List.IndicatorNames.size(), 5u);
    List.ApplyIndicators(Chart);
    EXPECT_EQ(Chart.TechWindows(), 5);
    EXPECT_TRUE(shows(4, "w4x"));

    const std::string saved = dir.filePath("chartind.dat").toStdString();
    List.IndicatorNames = { "MA", "MACD" };
    // SaveTemplate writes each name followed by CRLF.
    ASSERT_TRUE(List.SaveTemplate(saved));
    EXPECT_EQ(readFile(saved), "MA\r\nMACD\r\n");
}

TEST_F(IndicatorChart, MenusByGroup)
{
    TIndicators set;
    addIndicator(set, "MA", true, "", "趋向类指标");
    addIndicator(set, "ODD", false, "", "no such group");
    addIndicator(set, "KDJ", false, "", "反趋向类指标");
    addIndicator(set, "CR", false, "", "能量类指标");
    addIndicator(set, "W&R", false, "", "反趋向类指标");
    QMenu menu;
    std::vector<std::string> chosen;
    // FillIndicatorMenus builds one submenu per group in a fixed order, with "常用指标" first, and
    // passes the chosen name to the callback.
    FillIndicatorMenus(&menu, set, [&](const std::string& Name) { chosen.push_back(Name); });

    std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> got;
    for (QAction* a : menu.actions()) {
        ASSERT_NE(a->menu(), nullptr);
        std::vector<std::pair<std::string, int>> items;
        for (QAction* i : a->menu()->actions())
            items.emplace_back(i->text().toStdString(), i->data().toInt());
        got.emplace_back(a->text().toStdString(), items);
    }
    using Items = std::vector<std::pair<std::string, int>>;
    // An item shows "name title" with "&" doubled, so Qt shows it literally rather than as a
    // shortcut mark. Its data is 8000 plus the entry's position in the set, for example KDJ at 2
    // gives 8002. The unknown group lands under "其他指标", and an empty group still gets its submenu.
    // The first submenu's order, and its leaving out ODD, are fixed by this expectation.
    const decltype(got) want = {
        { "常用指标",
            Items { { "KDJ 标题KDJ", 8002 }, { "W&&R 标题W&&R", 8004 }, { "CR 标题CR", 8003 },
                { "MA 标题MA", 8000 } } },
        { "趋向类指标", Items { { "MA 标题MA", 8000 } } },
        { "反趋向类指标", Items { { "KDJ 标题KDJ", 8002 }, { "W&&R 标题W&&R", 8004 } } },
        { "能量类指标", Items { { "CR 标题CR", 8003 } } },
        { "压力支撑指标", Items {} },
        { "其他指标", Items { { "ODD 标题ODD", 8001 } } },
    };
    EXPECT_EQ(got, want);
    // The sixth submenu holds ODD and item 1 of the first holds W&R. The callback receives the
    // names with a single "&".
    menu.actions().at(5)->menu()->actions().at(0)->trigger();
    menu.actions().at(0)->menu()->actions().at(1)->trigger();
    EXPECT_EQ(chosen, (std::vector<std::string> { "ODD", "W&R" }));
}

// The set the build makes from the shipped formulas.
TEST_F(IndicatorChart, ShippedSetCompiles)
{
    // The set the build writes into bin has 16 entries. Each needs a title, a remark and a group
    // from IndicatorGroupCaptions. Only MA, BOLL and EXPMA may be in the main window, and each
    // must compile against 40 rising bars.
    TIndicators shipped;
    ASSERT_TRUE(shipped.LoadFromFile(ZEB_BINARY_DIR "/bin/Chart.ind"));
    ASSERT_EQ(shipped.Count(), 16);
    const auto& groups = IndicatorGroupCaptions();
    for (int i = 0; i < shipped.Count(); ++i) {
        const TIndicator& ind = *shipped.Items(i);
        SCOPED_TRACE(ind.SName);
        EXPECT_FALSE(ind.STitle.empty());
        EXPECT_FALSE(ind.Remark.empty());
        // The GBK group name is converted to UTF-8 before it is compared with the UTF-8 captions.
        EXPECT_NE(std::find(groups.begin(), groups.end(), GbkToUtf8(ind.GroupName)), groups.end());
        const bool kLines = ind.SName == "MA" || ind.SName == "BOLL" || ind.SName == "EXPMA";
        EXPECT_EQ(ind.MainWin, kLines);
        TGS gs;
        const TBarsData bars = TBarsData::Rising(40);
        gs.SetSeries("close", bars.Close.data(), bars.Count());
        gs.SetSeries("high", bars.High.data(), bars.Count());
        gs.SetSeries("low", bars.Low.data(), bars.Count());
        // The text compiled is ToFormulaText, which has no TECHWIN line and no remark.
        EXPECT_TRUE(gs.Compile(ind.ToFormulaText())) << gs.ErrorText();
        EXPECT_FALSE(gs.Outputs().empty());
    }
    EXPECT_EQ(GbkToUtf8(shipped.FindByName("MACD")->GroupName), "趋向类指标");
    EXPECT_EQ(GbkToUtf8(shipped.FindByName("KDJ")->GroupName), "反趋向类指标");
    EXPECT_EQ(GbkToUtf8(shipped.FindByName("CR")->GroupName), "能量类指标");
    EXPECT_EQ(GbkToUtf8(shipped.FindByName("BOLL")->GroupName), "压力支撑指标");
}

// ---- dialogs ------------------------------------------------------------------

QString cellText(QTableWidget* Grid, int Row, int Column)
{
    // An empty cell yields a marker text, so a missing item fails the comparison instead of being
    // dereferenced.
    const QTableWidgetItem* item = Grid->item(Row, Column);
    return item ? item->text() : QStringLiteral("<none>");
}

class IndicatorDialogs : public ::testing::Test {
protected:
    // The application exists before any dialog is built. FileName is set so the edit-mode test can
    // check that accepting keeps it.
    IndicatorDialogs()
    {
        app();
        fillSample(Shared);
        Shared.FileName = "/somewhere/Chart.ind";
    }
    TIndicators Shared;
};

TEST_F(IndicatorDialogs, ContentTestCompile)
{
    struct Case {
        const char* Text;
        const char* Result;
    };
    const Case cases[] = {
        { "TECHNAME:=T;\nN:=INPUT(1,10,2,2);\nX:MA(CLOSE,N);\nY:YEAR+TIME;", "编译通过" },
        { "X:NOSUCH(CLOSE);", "代码错误" },
        { "", "代码错误" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The first argument becomes the window title, and the result label reads as passed only
        // after a successful compile. Empty text fails like a bad formula.
        TfrmIndContent dlg("MA", "", nullptr);
        EXPECT_EQ(dlg.windowTitle(), "MA");
        dlg.Memo()->setPlainText(QString::fromUtf8(c.Text));
        QTest::mouseClick(dlg.CompileButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.ResultLabel()->text().toStdString(), c.Result);
    }
    // The memo shows LF line ends, and Text() gives CRLF back.
    TfrmIndContent dlg("MA", "A:=1;\r\nB:=2;\r\n", nullptr);
    EXPECT_EQ(dlg.Memo()->toPlainText(), "A:=1;\nB:=2;\n");
    EXPECT_EQ(dlg.Text(), "A:=1;\r\nB:=2;\r\n");
}

TEST_F(IndicatorDialogs, ConfigParametersOnCopyUntilOk)
{
    for (bool ok : { false, true }) {
        SCOPED_TRACE(ok);
        TIndicators shared;
        fillSample(shared);
        // The dialog edits a working copy, so shared stays untouched until OK. The last argument
        // false leaves edit mode off: Add and Delete are hidden, and the indicator grid takes no
        // edits.
        TfrmIndicatorsCfg dlg(shared, nullptr, false);
        EXPECT_EQ(dlg.size(), QSize(563, 392));
        EXPECT_TRUE(dlg.AddButton()->isHidden());
        EXPECT_TRUE(dlg.DeleteButton()->isHidden());
        QTableWidget* grid = dlg.IndicatorGrid();
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(cellText(grid, 0, 0), "MA");
        EXPECT_EQ(cellText(grid, 0, 1), "标题MA");
        EXPECT_EQ(cellText(grid, 1, 2), "其他指标");
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

        QTableWidget* params = dlg.ParamGrid();
        ASSERT_EQ(params->rowCount(), 2);
        // The parameter grid shows each parameter's title and value, and the remark memo shows the
        // remark converted from GBK.
        EXPECT_EQ(cellText(params, 1, 0), "周期N2");
        EXPECT_EQ(cellText(params, 1, 1), "10");
        EXPECT_EQ(dlg.RemarkMemo()->toPlainText(), "*均线 <a&b>\n");

        // The parameter is found by the row's first column; a title that
        // differs from the name matches nothing.
        params->item(1, 1)->setText("33");
        EXPECT_EQ(dlg.Working().Items(0)->Parameters.Items(1)->Value, "10");
        // With N2 in column 0, the value cell is written to that parameter as "34".
        params->item(1, 0)->setText("N2");
        params->item(1, 1)->setText("34");
        EXPECT_EQ(dlg.Working().Items(0)->Parameters.Items(1)->Value, "34");
        // Typing a name into column 0 only matches; it never rewrites the stored title.
        params->item(0, 0)->setText("N1");
        EXPECT_EQ(dlg.Working().Items(0)->Parameters.Items(0)->STitle, gbk("周期N1")); // not stored
        EXPECT_EQ(shared.Items(0)->Parameters.Items(1)->Value, "10");

        // Selecting another row rebuilds the parameter grid and sets the title to "name - title".
        // MACD has no parameters and an empty title. Coming back shows the edited 34 kept in the
        // working copy.
        grid->setCurrentCell(1, 0);
        EXPECT_EQ(dlg.windowTitle(), "MACD - ");
        EXPECT_EQ(params->rowCount(), 0);
        grid->setCurrentCell(0, 1);
        EXPECT_EQ(dlg.windowTitle(), "MA - 标题MA");
        EXPECT_EQ(cellText(params, 1, 1), "34");

        // OK copies the working set into shared and Cancel discards it. Either way the entry count
        // and the series survive.
        QTest::mouseClick(ok ? dlg.OkButton() : dlg.CancelButton(), Qt::LeftButton);
        EXPECT_EQ(shared.Items(0)->Parameters.Items(1)->Value, ok ? "34" : "10");
        EXPECT_EQ(shared.Count(), 2);
        EXPECT_EQ(shared.Items(0)->Serieses.Count(), 1);
    }
}

TEST_F(IndicatorDialogs, ConfigEditMode)
{
    // Edit mode follows the "Debug" switch unless told.
    for (bool debug : { false, true }) {
        // Without the last argument, edit mode follows ReportDesign. The loop turns it off again
        // so later tests start from false.
        ReportDesign = debug;
        TfrmIndicatorsCfg byDefault(Shared, nullptr);
        EXPECT_EQ(byDefault.AddButton()->isHidden(), !debug);
        EXPECT_EQ(byDefault.IndicatorGrid()->editTriggers() == QAbstractItemView::NoEditTriggers, !debug);
    }
    ReportDesign = false;

    TfrmIndicatorsCfg dlg(Shared, nullptr, true);
    EXPECT_FALSE(dlg.AddButton()->isHidden());
    EXPECT_FALSE(dlg.DeleteButton()->isHidden());
    QTableWidget* grid = dlg.IndicatorGrid();

    // In edit mode, a title or group typed into the grid is stored as GBK. Editing the name cell
    // does not rename the entry.
    grid->item(0, 0)->setText("RENAMED");
    grid->item(0, 1)->setText("新标题");
    grid->item(0, 2)->setText("反趋向类指标");
    EXPECT_EQ(dlg.Working().Items(0)->SName, "MA");
    EXPECT_EQ(dlg.Working().Items(0)->STitle, gbk("新标题"));
    EXPECT_EQ(dlg.Working().Items(0)->GroupName, gbk("反趋向类指标"));

    bool answer = false;
    // AskName stands in for the name prompt. Returning false cancels the add, and returning true
    // appends the entry with that name, selects its row and stores the name as GBK.
    dlg.AskName = [&](std::string& Name) {
        Name = "新指标";
        return answer;
    };
    QTest::mouseClick(dlg.AddButton(), Qt::LeftButton);
    EXPECT_EQ(grid->rowCount(), 2);
    answer = true;
    QTest::mouseClick(dlg.AddButton(), Qt::LeftButton);
    ASSERT_EQ(dlg.Working().Count(), 3);
    EXPECT_EQ(dlg.Working().Items(2)->SName, gbk("新指标"));
    EXPECT_EQ(cellText(grid, 2, 0), "新指标");
    EXPECT_EQ(grid->currentRow(), 2);

    // The formula text, edited and read back into the row.
    const std::string full = dlg.Working().Items(2)->ToFullText();
    std::string shown;
    // RunContent stands in for running the content dialog. It receives the entry's ToFullText, and
    // returning true makes the dialog parse the memo back into the entry. TECHWIN:=1 clears
    // MainWin, the program keeps only "X:C*N;" with CRLF, and the row, the parameter grid and the
    // remark memo are refreshed.
    dlg.RunContent = [&](TfrmIndContent& Content) {
        shown = Content.Text();
        Content.Memo()->setPlainText("TECHNAME:=NEW;\nTECHTITLE:=T;\nTECHGROUP:=能量类指标;\nTECHWIN:=1;\n"
                                     "N:=INPUT(1,9,3,4);\nX:C*N;\n*note");
        return true;
    };
    dlg.EditIndicatorText(2);
    EXPECT_EQ(shown, full);
    const TIndicator& edited = *dlg.Working().Items(2);
    EXPECT_EQ(edited.SName, "NEW");
    EXPECT_EQ(edited.GroupName, gbk("能量类指标"));
    EXPECT_FALSE(edited.MainWin);
    EXPECT_EQ(edited.SProgram, "X:C*N;\r\n");
    EXPECT_EQ(cellText(grid, 2, 0), "NEW");
    EXPECT_EQ(cellText(grid, 2, 2), "能量类指标");
    EXPECT_EQ(cellText(dlg.ParamGrid(), 0, 1), "4");
    EXPECT_EQ(dlg.RemarkMemo()->toPlainText(), "*note\n");

    int asked = 0;
    bool yes = false;
    // ConfirmDelete is asked on every Delete click. Returning false keeps the entry.
    dlg.ConfirmDelete = [&] {
        ++asked;
        return yes;
    };
    // Row 1, MACD, is removed on the second click, which moves NEW up to row 1.
    grid->setCurrentCell(1, 0);
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.Working().Count(), 3);
    yes = true;
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(dlg.Working().Count(), 2);
    EXPECT_EQ(dlg.Working().Items(1)->SName, "NEW");
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 1, 0), "NEW");

    // Shared still shows MACD until accept copies the working entries in. The remembered FileName
    // is kept.
    EXPECT_EQ(Shared.Count(), 2);
    EXPECT_EQ(Shared.Items(1)->SName, "MACD");
    dlg.accept();
    EXPECT_EQ(Shared.Items(1)->SName, "NEW");
    EXPECT_EQ(Shared.Items(1)->Parameters.Count(), 1);
    EXPECT_EQ(Shared.FileName, "/somewhere/Chart.ind");
}

TEST_F(IndicatorDialogs, ChartObjectsList)
{
    const std::vector<std::string> names = { "MA", "NOTINSET", "MACD", "KDJ" };
    struct Case {
        std::vector<int> Cleared;
        std::vector<std::string> Left;
    };
    // Each case lists the rows unchecked and the names that must remain. RemoveUnchecked erases
    // those names from the vector in place and returns whether any were removed.
    const Case cases[] = {
        { {}, names },
        { { 0, 3 }, { "NOTINSET", "MACD" } },
        { { 0, 1, 2, 3 }, {} },
    };
    for (const Case& c : cases) {
        TfrmChartObjs dlg(names, &Shared, nullptr);
        EXPECT_EQ(dlg.windowTitle(), "对象列表");
        QTreeWidget* list = dlg.List();
        ASSERT_EQ(list->topLevelItemCount(), 4);
        // The title comes from the set, and a name missing from the set gets an empty title. The
        // third column names the kind.
        EXPECT_EQ(list->topLevelItem(0)->text(1), "标题MA");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "");
        EXPECT_EQ(list->topLevelItem(2)->text(2), "指标");
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(list->topLevelItem(r)->checkState(0), Qt::Checked);
        for (int r : c.Cleared)
            list->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        std::vector<std::string> left = names;
        EXPECT_EQ(dlg.RemoveUnchecked(left), !c.Cleared.empty());
        EXPECT_EQ(left, c.Left);
    }
}

} // namespace
} // namespace zeb::test
