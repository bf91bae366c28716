// The chart control under the mouse and the keyboard: hit areas, scrolling,
// border dragging, zoom, window counts, the cross-hair in both modes, the
// placing of drawing objects, the popup menu and the add-text dialog. Events
// go through QTest to a shown chart on the offscreen platform; the results
// are read as numbers.

#include "ChartTestUtil.h"

#include "Public/Codec.h"
#include "chart/AddStr.h"
#include "chart/ChartCanvas.h"
#include "chart/DrawObjects.h"
#include "chart/GP.h"
#include "support/EventPump.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace zeb::test {
namespace {

using TOp = TRecordingCanvas::TOp;

// A chart of 1000 rising bars at pitch 7 in a shown, active window, with an
// edit under it to take the focus away; the view at the newest bars.
class ChartInteraction : public ::testing::Test {
protected:
    ChartInteraction() { app(); }

    TGP& chart(int W = 805, int H = 400, int Windows = 3)
    {
        m_form = std::make_unique<QWidget>();
        m_form->resize(W, H + 30);
        m_gp = new TGP(m_form.get());
        m_gp->setGeometry(0, 0, W, H);
        m_edit = new QLineEdit(m_form.get());
        m_edit->setGeometry(0, H, W, 30);
        m_gp->SetShowBar3d(false);
        m_gp->SetScale(7);
        m_bars = TBarsData::Rising(1000);
        Feed(*m_gp, m_bars);
        m_gp->SetTechWindows(Windows);
        m_form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        m_gp->setFocus();
        EXPECT_TRUE(m_gp->hasFocus());
        liveQuote();
        return *m_gp;
    }
    void liveQuote() { m_gp->SetDataValue("close", false, m_bars.Close.back(), true); }
    // A move with no button down.
    void hover(QPoint Pos)
    {
        QMouseEvent e(QEvent::MouseMove, Pos, m_gp->mapToGlobal(Pos), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(m_gp, &e);
    }
    void doubleClick(QPoint Pos)
    {
        QTest::mouseClick(m_gp, Qt::LeftButton, {}, Pos);
        QTest::mouseDClick(m_gp, Qt::LeftButton, {}, Pos);
        QTest::mouseRelease(m_gp, Qt::LeftButton, {}, Pos);
    }
    void drag(QPoint From, QPoint To)
    {
        QTest::mousePress(m_gp, Qt::LeftButton, {}, From);
        QTest::mouseMove(m_gp, To);
        QTest::mouseRelease(m_gp, Qt::LeftButton, {}, To);
    }
    std::vector<int> heights() const
    {
        std::vector<int> out;
        for (int i = 0; i < m_gp->TechWindows(); ++i)
            out.push_back(m_gp->WindowHeight(i));
        return out;
    }

    std::unique_ptr<QWidget> m_form;
    TGP* m_gp = nullptr;
    QLineEdit* m_edit = nullptr;
    TBarsData m_bars;
};

TEST_F(ChartInteraction, HitAreas)
{
    TGP& gp = chart(); // windows 0..199, 200..299, 300..399
    struct TRow {
        int Windows;
        QPoint At;
        TWeiStyle Area;
        int Window;
        Qt::CursorShape Shape;
    };
    const TRow rows[] = {
        { 3, { 100, 100 }, TWeiStyle::wsGS1, 0, Qt::ArrowCursor },
        { 3, { 100, 250 }, TWeiStyle::wsGS2, 1, Qt::ArrowCursor },
        { 3, { 100, 200 }, TWeiStyle::wsKSize, -1, Qt::SplitVCursor },
        { 3, { 30, 200 }, TWeiStyle::wsNone, -1, Qt::ArrowCursor }, // borders start right of 55
        { 3, { 780, 100 }, TWeiStyle::wsNone, -1, Qt::ArrowCursor }, // the value axis
        { 3, { 100, 390 }, TWeiStyle::wsTab, -1, Qt::ArrowCursor },
        { 1, { 780, 100 }, TWeiStyle::wsGS1, 0, Qt::ArrowCursor },
        { 1, { 100, 390 }, TWeiStyle::wsTab, -1, Qt::ArrowCursor },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Windows << " windows at " << r.At.x() << "," << r.At.y());
        gp.SetTechWindows(r.Windows);
        gp.HitTest(r.At.x(), r.At.y());
        EXPECT_EQ(gp.WeiStyle(), r.Area);
        EXPECT_EQ(gp.HitWindow(), r.Window);
        EXPECT_EQ(gp.cursor().shape(), r.Shape);
    }
}

TEST_F(ChartInteraction, DraggingScrollsOneBarAPixel)
{
    TGP& gp = chart();
    struct TRow {
        int Y; // in window 0 or 2
        int Dx;
        int LeftBar;
    };
    for (const TRow& r : { TRow { 100, -30, 530 }, TRow { 350, -30, 530 }, TRow { 100, 20, 480 } }) {
        SCOPED_TRACE(testing::Message() << r.Y << " by " << r.Dx);
        gp.SetLeftBar(500);
        ASSERT_EQ(gp.LeftBar(), 500);
        QTest::mousePress(&gp, Qt::LeftButton, {}, QPoint(400, r.Y));
        QTest::mouseMove(&gp, QPoint(400 + r.Dx, r.Y));
        EXPECT_EQ(gp.LeftBar(), r.LeftBar);
        QTest::mouseRelease(&gp, Qt::LeftButton, {}, QPoint(400 + r.Dx, r.Y));
        EXPECT_EQ(gp.LeftBar(), r.LeftBar);
        // The next live quote goes back to the newest bars.
        liveQuote();
        EXPECT_EQ(gp.LeftBar(), 900);
    }
    // Not before the first bar.
    gp.SetLeftBar(10);
    drag({ 400, 100 }, { 430, 100 });
    EXPECT_EQ(gp.LeftBar(), 0);
    // A click selects the window.
    QTest::mouseClick(&gp, Qt::LeftButton, {}, QPoint(100, 350));
    EXPECT_EQ(gp.CurrentWindow(), 2);
}

TEST_F(ChartInteraction, BorderDragStopsAbove20Pixels)
{
    struct TRow {
        int Step;
        std::vector<int> Heights;
    };
    // Heights 200, 100, 100; the border between windows 0 and 1 at y 200.
    for (const TRow& r : { TRow { 1, { 279, 21, 100 } }, TRow { -1, { 21, 279, 100 } } }) {
        SCOPED_TRACE(r.Step);
        TGP& gp = chart();
        ASSERT_EQ(heights(), (std::vector<int> { 200, 100, 100 }));
        QTest::mousePress(&gp, Qt::LeftButton, {}, QPoint(300, 200));
        ASSERT_EQ(gp.WeiStyle(), TWeiStyle::wsKSize);
        for (int y = 200 + r.Step; y > 0 && y < 330; y += r.Step)
            QTest::mouseMove(&gp, QPoint(300, y));
        QTest::mouseRelease(&gp, Qt::LeftButton, {}, QPoint(300, r.Step > 0 ? 329 : 1));
        EXPECT_EQ(heights(), r.Heights);
        EXPECT_EQ(gp.LeftBar(), 900); // no scrolling on the way
    }
}

TEST_F(ChartInteraction, ZoomKeys)
{
    struct TRow {
        int Width;
        int Scale;
        std::vector<Qt::Key> Keys;
        int Result;
    };
    const TRow rows[] = {
        { 384, 64, { Qt::Key_Up }, 64 }, // 64 x 6 is not below 384
        { 384, 32, { Qt::Key_Up }, 64 }, { 800, 64, { Qt::Key_Up }, 128 }, { 800, 7, { Qt::Key_Down }, 3 },
        { 800, 2, { Qt::Key_Down, Qt::Key_Down }, 1 }, // and no lower
        { 800, 7, { Qt::Key_F5, Qt::Key_Up, Qt::Key_Down }, 7 }, // not in the intraday view
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.Width << " wide at " << r.Scale);
        TGP& gp = chart(r.Width, 300);
        gp.SetScale(r.Scale);
        ASSERT_EQ(gp.Scale(), r.Scale);
        for (Qt::Key k : r.Keys)
            QTest::keyClick(&gp, k);
        EXPECT_EQ(gp.Scale(), r.Result);
    }
}

TEST_F(ChartInteraction, AltDigitsSetTheWindowCount)
{
    struct TRow {
        Qt::Key Key;
        std::vector<int> Heights;
    };
    // 403 px: u = 403 div (n + 1); the main window 2u, the last the rest.
    const TRow rows[] = {
        { Qt::Key_4, { 160, 80, 80, 83 } },
        { Qt::Key_1, { 403 } },
        { Qt::Key_0, { 72, 36, 36, 36, 36, 36, 36, 36, 36, 43 } },
        { Qt::Key_2, { 268, 135 } },
    };
    TGP& gp = chart(805, 403);
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Key);
        QTest::keyClick(&gp, r.Key, Qt::AltModifier);
        EXPECT_EQ(heights(), r.Heights);
    }
}

TEST_F(ChartInteraction, KeyboardCrossHair)
{
    struct TRow {
        const char* What;
        int LeftBar; // -1: the newest bars (900)
        int Bar; // -1: no cross-hair
        Qt::Key Key;
        int NewBar;
        int NewLeftBar;
    };
    const TRow rows[] = {
        { "left starts at the newest bar", -1, -1, Qt::Key_Left, 998, 900 },
        { "right starts at the first bar shown", -1, -1, Qt::Key_Right, 901, 900 },
        { "not past the newest bar", -1, 999, Qt::Key_Right, 999, 900 },
        { "past the right edge scrolls", 500, 606, Qt::Key_Right, 607, 501 },
        { "inside the view", 500, 550, Qt::Key_Right, 551, 500 },
        { "past the left edge scrolls", 500, 500, Qt::Key_Left, 499, 499 },
        { "not before the first bar", 0, 0, Qt::Key_Left, 0, 0 },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.What);
        TGP& gp = chart();
        if (r.LeftBar >= 0)
            gp.SetLeftBar(r.LeftBar);
        if (r.Bar >= 0) {
            gp.SetCursor(QPoint(r.Bar, -2));
            gp.RedrawCursor();
            ASSERT_EQ(gp.Window(0).CursorBar, r.Bar);
        }
        QTest::keyClick(&gp, r.Key);
        EXPECT_EQ(gp.Cursor(), QPoint(r.NewBar, -2));
        EXPECT_EQ(gp.LeftBar(), r.NewLeftBar);
        EXPECT_EQ(gp.Window(0).CursorBar, r.NewBar);
    }
    // Without ShowHint the arrows leave the cross-hair alone.
    TGP& gp = chart();
    gp.ShowHint = false;
    QTest::keyClick(&gp, Qt::Key_Left);
    EXPECT_EQ(gp.Cursor(), QPoint(-1, -1));
}

TEST_F(ChartInteraction, MouseCrossHairRepaintsOverTheKeptPicture)
{
    TGP& gp = chart();
    const int pictures = gp.PictureCount();
    // Off: a move changes nothing on the screen.
    const qint64 image = gp.Image().cacheKey();
    hover({ 300, 100 });
    EXPECT_EQ(gp.Image().cacheKey(), image);

    // A double click in the main window turns it on; moves then repaint the
    // cross-hair alone.
    TWeiStyle clicked = TWeiStyle::wsNone;
    gp.OnGPDBClick = [&](TGP*, TWeiStyle Area) { clicked = Area; };
    doubleClick({ 300, 100 });
    EXPECT_TRUE(gp.ShowCursor());
    EXPECT_EQ(clicked, TWeiStyle::wsGS1);
    const int afterClick = gp.PictureCount();
    EXPECT_GE(afterClick, pictures);
    for (int x : { 70, 71, 140 }) {
        hover({ x, 120 });
        EXPECT_EQ(gp.Cursor(), QPoint(x, 120));
        EXPECT_EQ(gp.Window(0).CursorBar, 900 + x / 7);
    }
    EXPECT_EQ(gp.PictureCount(), afterClick);
    EXPECT_NE(gp.Image().cacheKey(), image);
    // The kept picture has no title lines and no cross-hair; the layer over
    // it has them.
    TRecordingCanvas picture, layer;
    gp.PaintPicture(picture);
    gp.PaintCursor(layer);
    EXPECT_EQ(picture.FindText(QStringLiteral("000001")), nullptr);
    EXPECT_NE(layer.FindText(QStringLiteral("000001")), nullptr);
    int vertical = 0;
    for (const auto* c : layer.Of(TOp::Line))
        vertical += c->Points[0].x() == 140 && c->Points[1].x() == 140;
    EXPECT_EQ(vertical, 3); // through every window

    // Scrolling draws the picture afresh.
    drag({ 300, 100 }, { 290, 100 });
    EXPECT_GT(gp.PictureCount(), afterClick);

    // Enter hands on the bar under the cross-hair.
    hover({ 70, 120 });
    double close = 0;
    gp.OnGPDate = [&](TGP*, double, double Close) { close = Close; };
    QTest::keyClick(&gp, Qt::Key_Return);
    EXPECT_EQ(close, m_bars.Close[static_cast<std::size_t>(gp.Window(0).CursorBar)]);

    // Losing the focus clears the point; the cross-hair stays on.
    m_edit->setFocus();
    EXPECT_EQ(gp.Cursor(), QPoint(-1, -1));
    EXPECT_TRUE(gp.ShowCursor());

    // A double click outside the main window leaves it as it is.
    doubleClick({ 300, 250 });
    EXPECT_TRUE(gp.ShowCursor());
    doubleClick({ 300, 100 });
    EXPECT_FALSE(gp.ShowCursor());
}

// Live quotes come faster than frames: each one only marks the chart, and the
// next paint runs the windows' formulas and draws the picture once, on the
// newest bar.
TEST_F(ChartInteraction, ABurstOfQuotesIsDrawnOnceAtTheNextPaint)
{
    TGP& gp = chart(805, 400, 2);
    ASSERT_TRUE(gp.Gs(1).Compile("M:MA(CLOSE,5);"));
    gp.RunWindows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gp.PictureCount() > 0; }));
    QCoreApplication::processEvents();
    TPaintCounter paints;
    gp.installEventFilter(&paints);
    const int pictures = gp.PictureCount();
    const double last = m_bars.Close.back();
    for (int i = 1; i <= 40; ++i)
        gp.SetDataValue("close", false, last + i, true);
    EXPECT_EQ(paints.Count, 0);
    EXPECT_EQ(gp.PictureCount(), pictures);

    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }));
    EXPECT_EQ(gp.PictureCount(), pictures + 1);
    const Tbian* m = gp.Gs(1).FindSeries("m");
    ASSERT_NE(m, nullptr);
    const std::size_t n = m_bars.Close.size();
    const double ma
        = (m_bars.Close[n - 5] + m_bars.Close[n - 4] + m_bars.Close[n - 3] + m_bars.Close[n - 2] + last + 40)
        / 5;
    EXPECT_DOUBLE_EQ(m->at(m->count - 1), ma);
    EXPECT_EQ(gp.LeftBar(), 900);
    EXPECT_EQ(gp.PictureCount(), pictures + 1);
    gp.removeEventFilter(&paints);
}

TEST_F(ChartInteraction, WheelEvents)
{
    TGP& gp = chart();
    int up = 0, down = 0;
    gp.OnMouseWheelUp = [&](TGP*) { ++up; };
    gp.OnMouseWheelDown = [&](TGP*) { ++down; };
    for (int delta : { 120, -120, 120, 15 }) {
        QWheelEvent e(QPointF(100, 100), gp.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
            Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&gp, &e);
    }
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 1);
}

TEST_F(ChartInteraction, PlacingATrendLine)
{
    TGP& gp = chart();
    gp.StartDrawing(okTrendLine, kObjectColor);
    ASSERT_TRUE(gp.Drawing());

    // A click outside the main window starts nothing.
    QTest::mouseClick(&gp, Qt::LeftButton, {}, QPoint(100, 250));
    EXPECT_TRUE(gp.Drawing());
    EXPECT_TRUE(gp.Window(0).Objects.empty());
    EXPECT_EQ(gp.LeftBar(), 900);

    QTest::mousePress(&gp, Qt::LeftButton, {}, QPoint(100, 150));
    const int pictures = gp.PictureCount();
    QTest::mouseMove(&gp, QPoint(300, 60));
    // The rubber band is drawn over the kept picture, in the object's colour.
    EXPECT_EQ(gp.PictureCount(), pictures);
    EXPECT_EQ(gp.LeftBar(), 900);
    TRecordingCanvas band;
    gp.PaintCursor(band);
    bool drawn = false;
    for (const auto* c : band.Of(TOp::Line))
        drawn = drawn || c->Color == kObjectColor;
    EXPECT_TRUE(drawn);

    // Released past the plot (on the value axis, in the window below): the
    // point stays in the plot's last column and row.
    QTest::mouseRelease(&gp, Qt::LeftButton, {}, QPoint(790, 260));
    EXPECT_FALSE(gp.Drawing());
    ASSERT_EQ(gp.Window(0).Objects.size(), 1u);
    const XXLine& o = gp.Window(0).Objects[0];
    const TChartWindow& w = gp.Window(0);
    const QRect plot = w.PlotRect; // (0, 15) - (751, 194)
    auto price = [&](float Y) {
        return w.TopValue - (Y - plot.top()) * (w.TopValue - w.BottomValue) / (plot.bottom() - plot.top());
    };
    EXPECT_EQ(o.Kind, okTrendLine);
    EXPECT_EQ(o.Color, kObjectColor);
    EXPECT_EQ(o.Bar[0], 900 + 100 / 7);
    EXPECT_FLOAT_EQ(o.Price[0], price(150));
    EXPECT_EQ(o.Bar[1], 900 + (plot.right() - 2) / 7);
    EXPECT_FLOAT_EQ(o.Price[1], price(static_cast<float>(plot.bottom() - 1)));
    EXPECT_EQ(o.Bar[2], 900); // the unused third point, pixel (0, 0)
    EXPECT_FLOAT_EQ(o.Price[2], price(0));

    // It is drawn with the window, and stays through live quotes.
    liveQuote();
    TRecordingCanvas rec;
    gp.PaintPicture(rec);
    int objectLines = 0;
    for (const auto* c : rec.Of(TOp::Line))
        objectLines += c->Color == kObjectColor && c->Window == 0;
    EXPECT_EQ(objectLines, 1);
    gp.ResetChart();
    EXPECT_EQ(gp.Window(0).Objects.size(), 1u);
}

TEST_F(ChartInteraction, PlacingTextAsksForIt)
{
    struct TRow {
        bool Confirm;
        const char* Typed;
        const char* Text;
        TFormulaColor Color;
        int Size;
    };
    // A cancelled dialog still places the object, with the text before.
    const TRow rows[] = {
        { false, "x", "", kObjectColor, 0 },
        { true, "支撑", "支撑", FormulaRgb(255, 0, 0), 12 },
        { false, "y", "支撑", kObjectColor, 12 },
    };
    TGP& gp = chart();
    int asked = 0;
    const TRow* row = nullptr;
    gp.AskText = [&](std::string& Text, TFormulaColor& Color, int& Size) {
        ++asked;
        EXPECT_EQ(Size, 8);
        Text = Utf8ToGbk(row->Typed);
        Color = FormulaRgb(255, 0, 0);
        Size = 12;
        return row->Confirm;
    };
    for (const TRow& r : rows) {
        row = &r;
        gp.StartDrawing(okText, kObjectColor);
        QTest::mouseClick(&gp, Qt::LeftButton, {}, QPoint(200, 100));
        const XXLine& o = gp.Window(0).Objects.back();
        EXPECT_EQ(GbkToUtf8(o.Text), r.Text);
        EXPECT_EQ(o.Color, r.Color);
        EXPECT_EQ(o.FontSize, r.Size);
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(gp.Window(0).Objects.size(), 3u);
    TRecordingCanvas rec;
    gp.PaintPicture(rec);
    EXPECT_NE(rec.FindText(QStringLiteral("支撑")), nullptr);

    gp.Window(2).Objects.push_back(gp.Window(0).Objects.front());
    gp.ClearDrawings();
    for (int i = 0; i < TGP::kWindows; ++i)
        EXPECT_TRUE(gp.Window(i).Objects.empty());
}

TEST_F(ChartInteraction, PopupMenu)
{
    TGP& gp = chart();
    QMenu* menu = gp.PopupMenu();
    const char* texts[] = { "删除指标", "删除画线", "", "缩进", "", "放大", "缩小", "", "蜡烛图", "美国线",
        "", "画线", "", "常用指标", "趋向类指标", "反趋向类指标", "能量类指标", "压力支撑指标", "其他指标",
        "", "保存模板", "", "编辑公式", "指标用法" };
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 24);
    auto find = [&](const char* Text) -> QAction* {
        for (QAction* a : actions)
            if (a->text() == QString::fromUtf8(Text))
                return a;
        return nullptr;
    };
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->data().toInt(), i + 1);
        EXPECT_EQ(actions[i]->isSeparator(), texts[i][0] == 0);
        if (texts[i][0]) {
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i]));
        }
    }
    EXPECT_FALSE(find("缩进")->isEnabled());

    // The indicator submenus are emptied before the hook fills them.
    int filled = 0;
    gp.OnFillIndicatorMenus = [&](QMenu* Menu) {
        EXPECT_EQ(Menu, menu);
        QMenu* common = find("常用指标")->menu();
        EXPECT_TRUE(common->actions().isEmpty());
        common->addAction(QStringLiteral("MACD"));
        ++filled;
    };
    emit menu->aboutToShow();
    emit menu->aboutToShow();
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(find("常用指标")->menu()->actions().size(), 1);

    // The K-line style, with its tick.
    EXPECT_TRUE(find("蜡烛图")->isChecked());
    find("美国线")->trigger();
    EXPECT_EQ(gp.KStyle(), TKStyle::American);
    emit menu->aboutToShow();
    EXPECT_TRUE(find("美国线")->isChecked());
    EXPECT_FALSE(find("蜡烛图")->isChecked());

    find("放大")->trigger();
    EXPECT_EQ(gp.Scale(), 14);
    find("缩小")->trigger();
    EXPECT_EQ(gp.Scale(), 7);

    // The drawing tools.
    const QList<QAction*> tools = find("画线")->menu()->actions();
    ASSERT_EQ(tools.size(), 5);
    tools[3]->trigger(); // 黄金分割线
    EXPECT_TRUE(gp.Drawing());
    QTest::mouseClick(&gp, Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_EQ(gp.Window(0).Objects.size(), 1u);
    EXPECT_EQ(gp.Window(0).Objects[0].Kind, okGoldenSection);
    EXPECT_EQ(gp.Window(0).Objects[0].Color, kObjectColor);
    find("删除画线")->trigger();
    EXPECT_TRUE(gp.Window(0).Objects.empty());

    int list = 0, saved = 0;
    gp.OnShowIndicatorList = [&] { ++list; };
    gp.OnSaveTemplate = [&] { ++saved; };
    find("删除指标")->trigger();
    find("保存模板")->trigger();
    EXPECT_EQ(list, 1);
    EXPECT_EQ(saved, 1);
}

TEST_F(ChartInteraction, AddTextDialog)
{
    TAddStr dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("添加文字"));
    EXPECT_EQ(dialog.FontSize(), 8);
    dialog.PickColor = [](QColor& C) {
        C = QColor(0, 128, 255);
        return true;
    };
    dialog.open();
    dialog.Memo->setPlainText(QStringLiteral("压力"));
    dialog.SizeEdit->setValue(10);
    QTest::mouseClick(dialog.ColorButton, Qt::LeftButton);
    EXPECT_EQ(dialog.Color(), FormulaRgb(0, 128, 255));
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), QStringLiteral("压力"));
    EXPECT_EQ(dialog.FontSize(), 10);
}

} // namespace
} // namespace zeb::test
