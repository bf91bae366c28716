// The formula editor and the notes dialog from the chart: the window
// recompiled, the indicator set saved and applied, the notes written back
// into the formula file.

#include "EditFuncTestUtil.h"

#include "chart/GP.h"
#include "chart/Indicators.h"
#include "chart/Notes.h"

#include "formula/GS.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zeb::test {
namespace {

// The base fixture constructs the QApplication before this constructor runs, so the chart widget
// can be built.
class EditFuncChart : public EditFunc {
protected:
    EditFuncChart()
    {
        // Thirty rising bars let the formulas compute values when they are compiled.
        Feed(Chart, TBarsData::Rising(30));
        Set.FileName = Dir.filePath(QStringLiteral("Chart.ind")).toStdString();
        auto add = [&](const char* Name, bool Main, const char* Program) {
            TIndicator* ind = Set.Add();
            ind->SName = Name;
            ind->STitle = gbk("标题");
            ind->GroupName = gbk("趋向类指标");
            ind->MainWin = Main;
            ind->SProgram = Program;
            TIndPara* p = ind->Parameters.Add();
            // Each indicator has one parameter N in the range 1 to 100, with default and value 5.
            p->SName = p->STitle = "N";
            p->VRangeS = "1";
            p->VRangeE = "100";
            p->VDefault = p->Value = "5";
        };
        add("M1", true, "M1A:MA(C,N);\r\n");
        // W1's program carries the note line "*first note".
        add("W1", false, "W1A:MA(C,N);\r\n*first note\r\n");
        add("W2", false, "W2A:C-1;\r\n");
        Chart.SetIndicatorSet(&Set);
        // Window 0 gets M1 and windows 1 and 2 get W1 and W2; the tests read them through Gs(1)
        // and Gs(2).
        Chart.IndicatorNames() = { "M1", "W1", "W2" };
        Chart.ApplyIndicators();
    }

    // Runs Action on the modal dialog of type D that Open opens.
    template <class D> bool drive(std::function<bool()> Open, std::function<void(D&)> Action)
    {
        bool seen = false;
        // The queued call runs only once Open's modal dialog is spinning its event loop. It must
        // close the dialog itself, or Open would not return.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return;
            seen = true;
            Action(*dlg);
        });
        const bool result = Open();
        EXPECT_TRUE(seen);
        return result;
    }

    QAction* menuItem(const char* Text)
    {
        // Matches the action's whole text, given as UTF-8; returns nullptr when no action has that
        // text.
        for (QAction* a : Chart.PopupMenu()->actions())
            if (a->text() == QString::fromUtf8(Text))
                return a;
        return nullptr;
    }

    QTemporaryDir Dir;
    TIndicators Set;
    TGP Chart;
};

TEST_F(EditFuncChart, EditorOpensOnTheCurrentWindowAndOkRecompilesIt)
{
    Chart.SetCurrentWindow(1);
    // The first pass leaves through FlatGP1 and must keep W1's series; the second leaves through
    // FlatGP2 and must recompile window 1.
    for (bool ok : { false, true }) {
        SCOPED_TRACE(ok);
        drive<TEditFunc1>(
            [&] {
                menuItem("编辑公式")->trigger();
                return true;
            },
            [&](TEditFunc1& D) {
                EXPECT_EQ(D.windowTitle(), "公式编辑器 - W1.WFC");
                // The memo is built from the indicator: the name, the title, N as INPUT(range,
                // default, value), the program, then the note in capitals.
                EXPECT_EQ(memo(D.Memo1),
                    "TECHNAME:=W1;\nTECHTITLE:=标题;\nN:=INPUT(1,100,5,5);\nW1A:MA(C,N);\n*FIRST NOTE");
                EXPECT_EQ(D.Name->text(), "W1");
                EXPECT_FALSE(D.SaveAsButton->isHidden());
                D.Memo1->setPlainText(QStringLiteral("TECHNAME:=W1;\n\nNEWX:C*3;\n\n"));
                QTest::mouseClick(ok ? D.FlatGP2 : D.FlatGP1, Qt::LeftButton);
            });
        EXPECT_EQ(Chart.Gs(1).FindSeries("newx") != nullptr, ok);
        EXPECT_EQ(Chart.Gs(1).FindSeries("w1a") == nullptr, ok);
    }
    // Blank lines are dropped and the lines are joined with "\r\n", with nothing after the last
    // one.
    EXPECT_EQ(Chart.Gs(1).SourceText(), "TECHNAME:=W1;\r\nNEWX:C*3;");
}

TEST_F(EditFuncChart, SaveAsIndicatorRoundTripsThroughChartInd)
{
    int applied = 0;
    // Applying the set from the callback is what puts the saved indicator on the chart.
    Chart.OnIndicatorSetChanged = [&] {
        ++applied;
        Chart.ApplyIndicators();
    };
    Chart.SetCurrentWindow(1);
    drive<TEditFunc1>([&] { return EditWindowFormula(Chart, 1); },
        [&](TEditFunc1& D) {
            // A parameter changed, tested, saved under a new name.
            QString text = D.Memo1->toPlainText();
            // The fourth INPUT argument becomes 9, and the saved parameter's Value is 9.
            text.replace(QStringLiteral("INPUT(1,100,5,5)"), QStringLiteral("INPUT(1,100,5,9)"));
            D.Memo1->setPlainText(text + QStringLiteral("\n*用法"));
            D.Name->selectAll();
            // The name typed in lowercase is saved as W9.
            QTest::keyClicks(D.Name, QStringLiteral("w9"));
            // FlatGP4 checks the formula, and a passed check must be reported before the save.
            QTest::mouseClick(D.FlatGP4, Qt::LeftButton);
            EXPECT_EQ(memo(D.Memo2), "测试通过");
            QTest::mouseClick(D.SaveAsButton, Qt::LeftButton);
            EXPECT_EQ(memo(D.Memo2), "已另存为指标 W9");
            QTest::mouseClick(D.FlatGP1, Qt::LeftButton);
        });
    EXPECT_EQ(applied, 1);

    TIndicators loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Set.FileName));
    // The new indicator is added to W1, M1 and W2; W1 itself is left as it was.
    ASSERT_EQ(loaded.Count(), 4);
    const TIndicator* w9 = loaded.FindByName("W9");
    ASSERT_NE(w9, nullptr);
    EXPECT_FALSE(w9->MainWin);
    EXPECT_EQ(w9->STitle, gbk("标题"));
    // The copy takes the group "其他指标", not W1's group. Its notes go to Remark, and SProgram keeps
    // only the body.
    EXPECT_EQ(w9->GroupName, gbk("其他指标"));
    EXPECT_EQ(w9->SProgram, "W1A:MA(C,N);\r\n");
    EXPECT_EQ(w9->Remark, gbk("*FIRST NOTE\r\n*用法\r\n"));
    ASSERT_EQ(w9->Parameters.Count(), 1);
    EXPECT_EQ(w9->Parameters.Items(0)->Value, "9");
    EXPECT_EQ(loaded.FindByName("W1")->SProgram, "W1A:MA(C,N);\r\n*first note\r\n");

    // The chart shows the new indicator in place of the one edited.
    EXPECT_EQ(Chart.IndicatorNames(), (std::vector<std::string> { "M1", "W9", "W2" }));
    EXPECT_EQ(Chart.Gs(1).TechName(), "w9");
    double n = 0;
    EXPECT_TRUE(Chart.Gs(1).ScalarByName("n", n));
    EXPECT_EQ(n, 9);

    // Saved again under the same name: replaced, not added.
    std::string name;
    // The name comes from TECHNAME; an existing name is replaced in place and the callback fires
    // again.
    EXPECT_TRUE(SaveWindowAsIndicator(Chart, 1, "TECHNAME:=W9;\r\nZ:C;\r\n", name));
    ASSERT_TRUE(loaded.LoadFromFile(Set.FileName));
    EXPECT_EQ(loaded.Count(), 4);
    EXPECT_EQ(loaded.FindByName("W9")->SProgram, "Z:C;\r\n");
    EXPECT_EQ(applied, 2);

    // The main window's formula replaces the main-window indicators.
    EXPECT_TRUE(SaveWindowAsIndicator(Chart, 0, "TECHNAME:=M2;\r\nM2A:C;\r\n", name));
    EXPECT_TRUE(Set.FindByName("M2")->MainWin);
    EXPECT_EQ(Chart.IndicatorNames(), (std::vector<std::string> { "M2", "W9", "W2" }));

    // Without a name nothing is saved.
    EXPECT_FALSE(SaveWindowAsIndicator(Chart, 1, "X:C;\r\n", name));
    EXPECT_TRUE(name.empty());
}

TEST(FormulaNotes, TakenOutAndPutBack)
{
    // Leading and trailing spaces go before the star is checked, so "* two" keeps " two"; a lone
    // "*" is not a note.
    const std::vector<std::string> source = { "A:=1;", "  *note one  ", "*", "B:=2;", "* two", "#x" };
    EXPECT_EQ(FormulaNotes(source), (std::vector<std::string> { "note one", " two" }));
    // Old note lines are removed, but the lone "*" stays. New notes are trimmed, blank ones
    // dropped, and appended with a star.
    EXPECT_EQ(WithFormulaNotes(source, { " new ", "", "  ", "second" }),
        (std::vector<std::string> { "A:=1;", "*", "B:=2;", "#x", "*new", "*second" }));
}

TEST_F(EditFuncChart, NotesSavedIntoTheFormulaFileAndRecompiled)
{
    // The notes are saved into this folder as KD.WFC, not over the source in src.
    const std::string folder = Dir.path().toStdString();
    const std::string source = Dir.filePath(QStringLiteral("src/KD.WFC")).toStdString();
    QDir().mkpath(Dir.filePath(QStringLiteral("src")));
    WriteFileAtomic(source, gbk("TECHNAME:=KD;\r\n*旧用法\r\nK1:C+1;\r\n* second\r\n"));
    ASSERT_TRUE(Chart.Gs(2).CompileFile(source));
    const std::string saved = folder + "/KD.WFC";

    struct Case {
        const char* Name;
        std::function<void(TNotes&)> Act;
        bool Saved;
    };
    const Case cases[] = {
        { "close keeps the file", [](TNotes& D) { QTest::mouseClick(D.CloseButton, Qt::LeftButton); },
            false },
        { "save writes the notes back",
            [](TNotes& D) {
                D.Memo->appendPlainText(QStringLiteral("\n  新的一行  "));
                QTest::mouseClick(D.SaveButton, Qt::LeftButton);
            },
            true },
    };
    // Order matters: the close case runs first, while KD.WFC does not exist yet in the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Chart.SetCurrentWindow(2);
        const bool result = drive<TNotes>([&] { return EditWindowNotes(Chart, 2, folder); },
            [&](TNotes& D) {
                EXPECT_EQ(D.windowTitle(), "KD.WFC指标用法");
                // The memo keeps the space in " second"; the save trims it to "second".
                EXPECT_EQ(memo(D.Memo), "旧用法\n second");
                c.Act(D);
            });
        EXPECT_EQ(result, c.Saved);
        EXPECT_EQ(QFile::exists(QString::fromStdString(saved)), c.Saved);
    }
    // The saved file puts the notes after the formula lines, and window 2 is recompiled from it.
    EXPECT_EQ(readFile(saved), gbk("TECHNAME:=KD;\r\nK1:C+1;\r\n*旧用法\r\n*second\r\n*新的一行\r\n"));
    EXPECT_EQ(Chart.Gs(2).FileName(), saved);
    EXPECT_NE(Chart.Gs(2).FindSeries("k1"), nullptr);
    EXPECT_EQ(FormulaNotes(Chart.Gs(2).SourceLines()),
        (std::vector<std::string> { gbk("旧用法"), "second", gbk("新的一行") }));

    // "清除" empties the memo; saved so, the notes are gone.
    drive<TNotes>([&] { return EditWindowNotes(Chart, 2, folder); },
        [&](TNotes& D) {
            // Saved with an empty memo, only the formula lines are left, which needs no GBK.
            QTest::mouseClick(D.ClearButton, Qt::LeftButton);
            EXPECT_TRUE(D.Memo->toPlainText().isEmpty());
            QTest::mouseClick(D.SaveButton, Qt::LeftButton);
        });
    EXPECT_EQ(readFile(saved), "TECHNAME:=KD;\r\nK1:C+1;\r\n");
}

} // namespace
} // namespace zeb::test
