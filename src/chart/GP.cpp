/*
 * A chart widget with a fixed set of formula windows stacked top to bottom. Window 0 holds the bar
 * series, and the others are built on it and read its series. The drawing has two layers: the
 * picture (bars, indicators, axes) is rendered into m_picture and kept until Redraw marks it
 * stale, while the cursor layer (cross-hair, title lines, an object being drawn) is painted over
 * the picture on every paint. Quotes from SetDataValue only mark the formulas to run; they run at
 * the next paint or input event. Mouse events are sorted by HitTest into window, border and tab
 * areas, and drive selection, border dragging, scrolling and drawing of objects. The context menu
 * is built on first use and kept.
 */
#include "chart/GP.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/AddStr.h"
#include "chart/ChartCanvas.h"
#include "chart/ChartIcons.h"
#include "chart/EditFunc.h"
#include "chart/Notes.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleOptionMenuItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zeb {

namespace {

// One row of the period table: the period style, its length in minutes, and the caption shown as
// the chart's period text.
struct TPeriodRow {
    TWeekStyle Style;
    int Minutes;
    const char* Text;
};

// Tick lines are listed with 0 minutes; the other rows are in order of length.
constexpr TPeriodRow kPeriods[] = {
    { TWeekStyle::wsMin1, 1, "1分钟" },
    { TWeekStyle::wsMin5, 5, "5分钟" },
    { TWeekStyle::wsMin10, 10, "10分钟" },
    { TWeekStyle::wsMin15, 15, "15分钟" },
    { TWeekStyle::wsMin30, 30, "30分钟" },
    { TWeekStyle::wsH1, 60, "1小时" },
    { TWeekStyle::wsH4, 240, "4小时" },
    { TWeekStyle::wsDay, 1440, "日线" },
    { TWeekStyle::wsWeek, 10080, "周线" },
    { TWeekStyle::wsMonth, 43200, "月线" },
    { TWeekStyle::wsFenBi, 0, "分笔线" },
};

} // namespace

TWeekStyle WeekStyleOfMinutes(int Minutes)
{
    // Tick lines and the 10-minute row are never returned, so 60 gives wsH1 while 10 and 0 give
    // wsNone.
    for (const TPeriodRow& r : kPeriods)
        if (r.Minutes == Minutes && r.Style != TWeekStyle::wsFenBi && r.Style != TWeekStyle::wsMin10)
            return r.Style;
    return TWeekStyle::wsNone;
}

int MinutesOfWeekStyle(TWeekStyle Style)
{
    // A style missing from the table, and the tick style, both give 0 minutes.
    for (const TPeriodRow& r : kPeriods)
        if (r.Style == Style)
            return r.Minutes;
    return 0;
}

TGP::TGP(QWidget* Parent)
    : QWidget(Parent)
{
    m_windows[0] = std::make_unique<TChartWindow>();
    for (int i = 1; i < kWindows; ++i)
        m_windows[static_cast<std::size_t>(i)] = std::make_unique<TChartWindow>(m_windows[0].get());
    m_windows[0]->IsMain = true;
    InitChartIcons();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(10, 10);
}

TGP::~TGP()
{
    // Children read window 0's series: they go first.
    for (int i = kWindows - 1; i >= 0; --i)
        m_windows[static_cast<std::size_t>(i)].reset();
}

int TGP::BarCount() const
{
    return m_windows[0]->Gs.BarCount();
}

// ---- properties -------------------------------------------------------------

void TGP::SetScale(int Value)
{
    // A pitch of 1 or less is refused here, although ZoomOut and computeScale can still bring the
    // pitch down to 1.
    if (Value <= 1 || Value == m_scale)
        return;
    m_scale = Value;
    Redraw();
}

void TGP::SetLeftBar(int Value)
{
    // Only a bar inside [0, BarCount) is taken, so an empty chart refuses every value.
    if (Value < 0 || Value >= BarCount() || Value == m_leftBar)
        return;
    m_leftBar = Value;
    Redraw();
}

void TGP::SetKStyle(TKStyle Value)
{
    m_kStyle = Value;
    Redraw();
}

void TGP::SetShowBar3d(bool Value)
{
    m_bar3d = Value;
    Redraw();
}

void TGP::SetShowBottom(bool Value)
{
    m_showBottom = Value;
    Redraw();
}

void TGP::SetShowTop(bool Value)
{
    m_showTop = Value;
    Redraw();
}

void TGP::SetShowCursor(bool Value)
{
    m_showCursor = Value;
    // Turning the cross-hair off also moves it to (-1, -1), the position PaintCursor and
    // CursorRegion treat as no cursor.
    if (!Value)
        m_cursor = QPoint(-1, -1);
    RedrawCursor();
}

void TGP::SetHigh(bool Value)
{
    m_high = Value;
    Redraw();
}

void TGP::SetLineColor(TFormulaColor Value)
{
    m_lineColor = Value;
    Redraw();
}

void TGP::SetColor(TFormulaColor Value)
{
    m_color = Value;
    Redraw();
}

void TGP::SetZhouQi(TWeekStyle Value)
{
    m_zhouQi = Value;
    Week.clear();
    // The period text is the caption of the matching row, in GBK. A style with no row leaves it
    // empty.
    for (const TPeriodRow& r : kPeriods)
        if (r.Style == Value)
            Week = Utf8ToGbk(r.Text);
    Redraw();
}

void TGP::SetCurrentWindow(int Index)
{
    // The current window always stays among the windows shown.
    m_currentWindow = std::clamp(Index, 0, m_techWindows - 1);
}

void TGP::SetTechWindows(int Count)
{
    if (Count < 1 || Count > kWindows || Count == m_techWindows)
        return;
    const int before = m_techWindows;
    m_techWindows = Count;
    // RunWindows runs only the windows shown, so windows that just became visible run their
    // formulas here; windows that are hidden again keep their old results.
    for (int i = before; i < Count; ++i)
        gs(i).Run();
    SetCurrentWindow(m_currentWindow);
    // A new count lays the heights out afresh, which drops any borders the user dragged.
    layoutWindows();
    Redraw();
}

void TGP::SetCursor(QPoint Value)
{
    // Only the position is stored; nothing is repainted until RedrawCursor or a paint.
    m_cursor = Value;
}

// ---- data -------------------------------------------------------------------

void TGP::RunWindows()
{
    // The flag is cleared first, so runPending does nothing until the next quote.
    m_runPending = false;
    for (int i = 0; i < m_techWindows; ++i)
        gs(i).Run();
}

void TGP::SetData(std::string_view Name, const double* Values, int Count, bool Redraw)
{
    // Only window 0 takes series. With Redraw false the values are stored and nothing runs, so
    // many series can be set before one run.
    gs(0).SetSeries(Name, Values, Count);
    if (!Redraw)
        return;
    if (m_leftBar == 0)
        m_leftBar = BarCount() + 1;
    RunWindows();
    this->Redraw();
}

void TGP::SetDataValue(std::string_view Name, bool Append, double Value, bool Redraw)
{
    // A full series would stop the chart without a word: the oldest bar of
    // every input series makes room for the new one. The first series of a
    // new bar does it for all, so they stay aligned.
    const Tbian* s = gs(0).FindSeries(Name);
    // Dropping count - max + 1 bars leaves room for exactly one more: with count equal to the
    // maximum, one bar goes.
    if (Append && s && s->count >= TbianMaxInput)
        gs(0).DropOldestInputs(s->count - TbianMaxInput + 1);
    gs(0).SetValue(Name, Value, Append);
    if (!Redraw)
        return;
    // Every quote shown moves the view back to the newest bars, even when the user had scrolled
    // away.
    m_leftBar = BarCount() + 1;
    // Quotes come faster than frames: the formulas run and the picture is
    // drawn once, at the next paint, on the newest bars.
    m_runPending = true;
    m_pictureValid = false;
    m_imageValid = false;
    if (isVisible() && m_updateLock == 0 && width() > 9)
        update();
}

void TGP::runPending()
{
    if (m_runPending)
        RunWindows();
}

void TGP::settle()
{
    runPending();
    // Nothing is rendered while hidden, locked or narrower than 10 pixels; the picture then stays
    // stale until a later paint.
    if (m_pictureValid || !isVisible() || m_updateLock > 0 || width() <= 9)
        return;
    render();
    // The region is taken again after rendering, since the cursor band depends on the plot just
    // laid out.
    m_cursorRegion = CursorRegion();
}

void TGP::ResetChart()
{
    // Windows are reset from the last to the first, the same order the destructor uses, so window
    // 0, whose series the others read, goes last.
    for (int i = kWindows - 1; i >= 0; --i)
        gs(i).ResetAll();
    m_runPending = false;
    StkName.clear();
    StkLabel.clear();
    Week.clear();
    m_leftBar = 0;
    // The second window is current when there is more than one window, window 0 otherwise.
    m_currentWindow = std::min(1, m_techWindows - 1);
    // Setting the previous pitch to the current one stops computeScale from taking a pitch change
    // and shifting LeftBar for it.
    m_prevPitch = m_scale;
    Redraw();
}

// ---- layout -----------------------------------------------------------------

void TGP::layoutWindows()
{
    // 18 pixels at the bottom are kept for the tab strip when ShowTab is set.
    const int a = height() - (ShowTab ? 18 : 0);
    const int n = m_techWindows;
    // Window 0 gets two shares and each other window one; the rounding remainder goes to the last
    // window. For 601 pixels and 3 windows, u is 150 and the heights are 300, 150 and 151.
    const int u = a / (n + 1);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        m_heights[static_cast<std::size_t>(i)] = i == 0 ? 2 * u : u;
        sum += m_heights[static_cast<std::size_t>(i)];
    }
    m_heights[static_cast<std::size_t>(n - 1)] += a - sum;
    m_totalHeight = a;
    m_heightsKnown = true;
}

void TGP::resizeWindows()
{
    const int a = height() - (ShowTab ? 18 : 0);
    // With no heights yet, or a total of 0, there is nothing to scale, so the layout starts
    // afresh.
    if (!m_heightsKnown || m_totalHeight <= 0) {
        layoutWindows();
        return;
    }
    if (a == m_totalHeight)
        return;
    const int n = m_techWindows;
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        int& h = m_heights[static_cast<std::size_t>(i)];
        // Each height is scaled by new/old in 64 bits, so the product cannot overflow. For heights
        // 300, 150, 150 of 600 and 500 new pixels, they become 250, 125, 125.
        h = static_cast<int>(static_cast<int64_t>(h) * a / m_totalHeight);
        sum += h;
    }
    const int u = a / (n + 1);
    // Rounding can only lose pixels. The loss is given to the last window while it is below one
    // share; otherwise the layout starts afresh.
    if (sum < a) {
        int& last = m_heights[static_cast<std::size_t>(n - 1)];
        if (last < u)
            last += a - sum;
        else {
            layoutWindows();
            return;
        }
    }
    m_totalHeight = a;
}

void TGP::computeScale(int W)
{
    const int l = 0;
    const int r = kAxisWidth;
    // n is how many bars fit at the current pitch, leaving room for the axis and the right gap.
    int n = (W - l - r - kRightGap) / m_scale;
    // When fewer than 4 bars fit, the pitch is halved once and the gap is no longer counted.
    if (n < 4) {
        m_scale = std::max(m_scale / 2, 1);
        n = (W - l - r) / m_scale;
    }
    // LeftBar moves by the difference in bars that fit, so the right end of the view stays on the
    // same bar. A width change that fitted 100 bars before and fits 80 now moves LeftBar right by
    // 20. At the same width, doubling the pitch from 4 to 8 over 400 pixels moves it right by
    // about 50.
    if (m_prevWidth >= 0 && W != m_prevWidth && m_prevPitch > 0)
        m_leftBar = m_leftBar + (m_prevWidth - l - r) / m_prevPitch - n;
    else if (m_prevPitch > 0 && m_scale != m_prevPitch)
        m_leftBar = m_leftBar + (W - l - r) / m_prevPitch - n;
    // The view may not run past the last bar; this is also what brings the BarCount + 1 from
    // SetData back to the newest bars.
    if (m_leftBar + n > BarCount())
        m_leftBar = std::max(0, BarCount() - n);
    m_leftBar = std::max(0, m_leftBar);
    m_prevWidth = W;
    m_prevPitch = m_scale;
}

void TGP::applyWindowFlags()
{
    const int n = m_techWindows;
    // All kWindows windows take the settings, the hidden ones too, so a window shown later starts
    // with them.
    for (int i = 0; i < kWindows; ++i) {
        TChartWindow& w = win(i);
        w.IsMain = i == 0;
        w.ShowTitle = i == 0 ? m_showTop : true;
        // Only the lowest window shown draws the time axis.
        w.ShowTimeAxis = m_showBottom && i == n - 1;
        w.ShowLeftAxis = false;
        w.ShowRightAxis = true;
        w.KStyle = m_kStyle;
        w.Bar3d = m_bar3d;
        w.LineColor = m_lineColor;
        w.Color = m_color;
        w.Period = MinutesOfWeekStyle(m_zhouQi);
        w.ShowCursor = m_showCursor;
        w.High = m_high;
        w.Selected = i == m_currentWindow;
        w.Focused = i == 0 && hasFocus();
    }
}

// ---- painting ---------------------------------------------------------------

void TGP::PaintTo(TChartCanvas& Canvas)
{
    // The picture goes first and the cursor layer over it: the order paintEvent and Image keep as
    // well.
    PaintPicture(Canvas);
    PaintCursor(Canvas);
}

void TGP::PaintPicture(TChartCanvas& Canvas)
{
    // Formulas left pending by quotes run before anything is drawn, so the picture shows the
    // newest bars.
    runPending();
    const int W = width();
    if (!m_heightsKnown)
        layoutWindows();
    else
        resizeWindows();

    TGS& main = gs(0);
    // The symbol name, label and period text are copied into window 0's interpreter on each paint,
    // so its title shows the current ones.
    main.SymbolName = StkName;
    main.SymbolLabel = StkLabel;
    main.PeriodText = Week;

    // The pitch and LeftBar are settled before the windows draw, and every window draws with the
    // same values.
    computeScale(W);
    applyWindowFlags();

    int top = 0;
    for (int i = 0; i < m_techWindows; ++i) {
        const int h = m_heights[static_cast<std::size_t>(i)];
        Canvas.SetOrigin(top, W, h);
        // With no fill style, each window gets a plain background; otherwise a gradient from
        // FillColor to the chart colour.
        if (FillStyle == TBackStyle::wNone)
            Canvas.FillRect(QRect(0, 0, W, h), m_color);
        else
            Canvas.GradientRect(QRect(0, 0, W, h), FillColor, m_color);
        win(i).DrawPicture(Canvas, W, h, top, m_leftBar, m_scale);
        top += h;
    }
    Canvas.SetOrigin(0, W, height());
}

void TGP::PaintCursor(TChartCanvas& Canvas)
{
    runPending();
    const int W = width();
    TGS& main = gs(0);
    main.SymbolName = StkName;
    main.SymbolLabel = StkLabel;
    main.PeriodText = Week;
    // A y of -2 marks the keyboard cross-hair, whose x is a bar rather than a pixel and so is
    // never checked here. A mouse cursor outside the columns left of the axis is turned off.
    if (m_cursor.y() != -2 && (m_cursor.x() < 0 || m_cursor.x() > W - kAxisWidth || m_cursor.x() > W))
        m_cursor = QPoint(-1, -1);
    applyWindowFlags();

    int top = 0;
    for (int i = 0; i < m_techWindows; ++i) {
        const int h = m_heights[static_cast<std::size_t>(i)];
        Canvas.SetOrigin(top, W, h);
        // Each window gets y relative to its own top; -1 and -2 pass through unchanged so that
        // every window sees "off" or "keyboard".
        const int cy = m_cursor.y() == -2 ? -2 : m_cursor.y() < 0 ? -1 : m_cursor.y() - top;
        win(i).DrawCursor(Canvas, cy, m_cursor.x());
        top += h;
    }
    Canvas.SetOrigin(0, W, height());
    // An object still being placed is drawn on the cursor layer, so dragging never renders the
    // picture again.
    if (m_drawing && m_placed > 0)
        drawPending(Canvas);

    // CursorBar is set by window 0's DrawCursor just above, so it is the bar under the cross-hair
    // in this paint.
    const int bar = win(0).CursorBar;
    if (OnShowKLineEvent && bar >= 0 && bar < BarCount()) {
        auto at = [&](const char* Name) {
            const Tbian* s = main.FindSeries(Name);
            return s && bar < s->count ? s->at(bar) : 0.0;
        };
        const int d = static_cast<int>(at("date"));
        const int t = static_cast<int>(at("time"));
        double when = 0;
        // Dates are read as yyyymmdd and times as hhmm, with month, day, hour and minute clamped
        // into range: a time of 930 gives 9:30. A date of 0 or less gives a time of 0.
        if (d > 0)
            when = EncodeDateTime(d / 10000, std::clamp(d / 100 % 100, 1, 12), std::clamp(d % 100, 1, 31),
                std::clamp(t / 100, 0, 23), std::clamp(t % 100, 0, 59));
        OnShowKLineEvent(this, at("open"), at("high"), at("low"), at("close"), when);
    }
}

QRegion TGP::CursorRegion()
{
    // A pending object or the keyboard's cross-hair can be anywhere.
    if (m_drawing || m_cursor.y() == -2)
        return QRegion(rect());
    const int W = width();
    QRegion r;
    int top = 0;
    for (int i = 0; i < m_techWindows; ++i) {
        // The title line: from the window's top down to its plot.
        r += QRect(0, top, W, std::max(win(i).PlotRect.top() - top, 0) + 1);
        top += m_heights[static_cast<std::size_t>(i)];
    }
    if (m_showCursor && m_cursor.x() >= 0 && m_cursor.y() >= 0) {
        // The line with its value boxes, the column, and the date box under
        // the time axis.
        constexpr int kBand = 24;
        // A 48-pixel band around the cross-hair's row, a 3-pixel column around its x, and
        // everything below the last plot's bottom.
        r += QRect(0, m_cursor.y() - kBand, W, 2 * kBand);
        r += QRect(m_cursor.x() - 1, 0, 3, height());
        const QRect& plot = win(m_techWindows - 1).PlotRect;
        r += QRect(0, plot.bottom() - 1, W, height() - plot.bottom() + 1);
    }
    return r;
}

void TGP::render()
{
    // A new size needs a new image, and a new image must be painted in full.
    if (m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_pictureValid = false;
    }
    if (!m_pictureValid) {
        QPainter painter(&m_picture);
        TPainterCanvas canvas(painter, &m_picture);
        PaintPicture(canvas);
        m_pictureValid = true;
        ++m_pictureCount;
    }
}

const QImage& TGP::Image()
{
    // The screen gets the cursor layer painted straight over the kept
    // picture; an image of both costs a copy of the picture, so it is made
    // only when asked for.
    if (!m_imageValid && width() > 9 && height() > 0) {
        render();
        // Assigning the image shares its data; the painter's first write copies it, so m_picture
        // stays without the cursor layer.
        m_image = m_picture; // shared until the painter below writes to it
        QPainter painter(&m_image);
        TPainterCanvas canvas(painter, &m_image);
        PaintCursor(canvas);
        m_imageValid = true;
    }
    return m_image;
}

const QImage& TGP::RenderImage()
{
    // Both layers are marked stale so the image is made again now, even when nothing has changed.
    m_pictureValid = false;
    m_imageValid = false;
    return Image();
}

void TGP::Redraw()
{
    m_pictureValid = false;
    m_imageValid = false;
    // A hidden, locked or narrow chart keeps only the stale flags; the next paint or EndUpdate
    // renders it.
    if (!isVisible() || m_updateLock > 0 || width() <= 9)
        return;
    // Drawn now rather than at the next paint event, so that what the paint
    // settles (LeftBar, the pitch, the bar under the cross-hair) holds when
    // this returns.
    render();
    m_cursorRegion = CursorRegion();
    // repaint paints at once, not at the next turn of the event loop.
    repaint();
}

void TGP::RedrawCursor()
{
    // Only the combined image goes stale; the kept picture stays valid.
    m_imageValid = false;
    if (!isVisible() || m_updateLock > 0 || width() <= 9)
        return;
    // Only where the layer was and where it is now: the rest of the screen
    // still shows the kept picture.
    // Painted at once, as the picture is: what the layer settles (the bar
    // under the cross-hair, the bar hint) holds when this returns.
    const QRegion now = CursorRegion();
    repaint(m_cursorRegion | now);
    m_cursorRegion = now;
}

void TGP::EndUpdate()
{
    // Each EndUpdate undoes one BeginUpdate-style lock. An extra call at 0 does nothing, and the
    // last one redraws once.
    if (m_updateLock > 0 && --m_updateLock == 0)
        Redraw();
}

void TGP::paintEvent(QPaintEvent* Event)
{
    if (width() <= 9 || height() <= 0)
        return;
    render();
    QPainter p(this);
    // Only the rectangles of the update region are copied from the kept picture.
    for (const QRect& r : Event->region())
        p.drawImage(r.topLeft(), m_picture, r);
    TPainterCanvas canvas(p);
    // The cursor layer is painted over the whole widget; Qt clips the paint to the update region.
    PaintCursor(canvas);
}

void TGP::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    resizeWindows();
    Redraw();
}

// ---- hit test, zoom, objects ------------------------------------------------

int TGP::WindowTop(int Index) const
{
    int top = 0;
    // The sum of the heights above window Index; any Index past kWindows stops at the total.
    for (int i = 0; i < Index && i < kWindows; ++i)
        top += m_heights[static_cast<std::size_t>(i)];
    return top;
}

void TGP::HitTest(int X, int Y)
{
    const int W = width();
    const int H = height();
    m_weiStyle = TWeiStyle::wsNone;
    m_hitWindow = -1;
    m_hitBorder = -1;
    // With a single window, every point above the tab strip belongs to window 0, the axis column
    // included.
    if (m_techWindows == 1) {
        m_weiStyle = TWeiStyle::wsGS1;
        m_hitWindow = 0;
        if (Y >= H - 18) {
            m_weiStyle = TWeiStyle::wsTab;
            m_hitWindow = -1;
        }
    } else if (Y >= H - 18) {
        m_weiStyle = TWeiStyle::wsTab;
    } else {
        for (int i = 0; i < m_techWindows && m_hitWindow < 0; ++i) {
            const int top = WindowTop(i);
            const int bottom = top + m_heights[static_cast<std::size_t>(i)];
            // A window's rows exclude its first and last, and its columns stop at the right axis,
            // so a point on the axis or on a border hits no window.
            if (X >= 0 && X <= W - kAxisWidth && Y >= top + 1 && Y <= bottom - 1) {
                // The area styles after wsGS1 are taken to follow window order: window i gives
                // wsGS1 + i.
                m_weiStyle = static_cast<TWeiStyle>(static_cast<int>(TWeiStyle::wsGS1) + i);
                m_hitWindow = i;
            }
        }
        const int left = ShowLeft ? kAxisWidth : 0;
        // Borders are tried only when no window was hit: 3 rows around the top of each window
        // after the first, between the left axis (when shown) and the right axis.
        for (int i = 1; i < m_techWindows && m_hitWindow < 0 && m_hitBorder < 0; ++i) {
            const int y = WindowTop(i);
            if (X >= left && X <= W - kAxisWidth && Y >= y - 1 && Y <= y + 1) {
                m_weiStyle = TWeiStyle::wsKSize;
                m_hitBorder = i;
            }
        }
    }
    if (m_weiStyle == TWeiStyle::wsKSize)
        setCursor(Qt::SplitVCursor);
    else
        unsetCursor();
}

void TGP::ZoomIn()
{
    // Zooming in is refused once the pitch is a sixth of the width or more: at a width of 600, a
    // pitch of 100 cannot double.
    if (m_scale * 6 >= width() || ShowFs)
        return;
    m_scale *= 2;
    Redraw();
}

void TGP::ZoomOut()
{
    // A pitch of 2 or 3 zooms out to 1, and a pitch of 1 is refused.
    if (m_scale < 2 || ShowFs)
        return;
    m_scale = std::max(m_scale / 2, 1);
    Redraw();
}

void TGP::StartDrawing(int32_t Kind, TFormulaColor Color)
{
    m_drawing = true;
    m_pending.Kind = Kind;
    // A colour of 0 means the chart's line colour.
    m_pending.Color = Color == 0 ? m_lineColor : Color;
    m_pending.Width = 1;
    m_pending.PenStyle = 0;
    // No point is placed until the next press in window 0.
    m_placed = 0;
    m_points = {};
}

void TGP::ClearDrawings()
{
    for (int i = 0; i < kWindows; ++i)
        win(i).Objects.clear();
    Redraw();
}

QPoint TGP::confined(QPoint P) const
{
    const TObjectPlot plot = m_windows[0]->ObjectPlot();
    // std::max stops clamp from getting a lower bound above its upper bound when the plot has no
    // width or height.
    return QPoint(std::clamp(P.x(), plot.Left, std::max(plot.Left, plot.Right)),
        std::clamp(P.y(), plot.Top, std::max(plot.Top, plot.Bottom)));
}

void TGP::drawPending(TChartCanvas& Canvas)
{
    const TObjectPlot plot = m_windows[0]->ObjectPlot();
    std::array<QPoint, 3> pts;
    for (std::size_t k = 0; k < 3; ++k)
        pts[k] = QPoint(m_points[k].X, static_cast<int>(m_points[k].Y));
    Canvas.SetOrigin(0, plot.Right + 1, plot.Bottom + 1);
    DrawObject(Canvas, m_pending, pts, plot);
    // The origin goes back to the whole widget, so the cursor layer painted after this is not
    // limited to the plot.
    Canvas.SetOrigin(0, width(), height());
}

void TGP::finishObject()
{
    m_drawing = false;
    if (m_pending.Kind == okText) {
        std::string text = m_pending.Text;
        TFormulaColor color = m_pending.Color;
        int size = 8;
        bool ok = false;
        // AskText, when set, takes the place of the text dialog. The text object is added either
        // way: when refused, it keeps its earlier text and colour and a font size of 0.
        if (AskText) {
            ok = AskText(text, color, size);
        } else {
            TAddStr dialog(window());
            dialog.SetText(QString::fromStdString(GbkToUtf8(text)));
            dialog.SetColor(color);
            dialog.SetFontSize(size);
            ok = dialog.exec() == QDialog::Accepted;
            text = Utf8ToGbk(dialog.Text().toStdString());
            color = dialog.Color();
            size = dialog.FontSize();
        }
        if (ok) {
            m_pending.Text = text;
            m_pending.Color = color;
            m_pending.FontSize = size;
        }
    }
    XXLine object = m_pending;
    const TChartWindow& main = win(0);
    // Each point becomes a bar and a price through window 0's last paint, so the object stays on
    // its bars when the view later scrolls or zooms.
    for (std::size_t k = 0; k < 3; ++k)
        PixelToBarPrice(m_points[k].X, m_points[k].Y, main.PlotRect, main.TopValue, main.BottomValue, m_scale,
            m_leftBar, object.Bar[k], object.Price[k]);
    // New objects always go into window 0.
    win(0).Objects.push_back(std::move(object));
    Redraw();
}

// ---- mouse ------------------------------------------------------------------

void TGP::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton && Event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(Event);
        return;
    }
    // Clicking gives the chart focus; mouseMoveEvent ignores moves while the chart does not have
    // it.
    if (isVisible() && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = Event->position().toPoint();
    m_press = pos;
    HitTest(pos.x(), pos.y());
    // The area and the border under the press are kept; moves with a button held act on them, not
    // on the area under the pointer.
    m_pressArea = m_weiStyle;
    m_pressBorder = m_hitBorder;
    // An object can only be started in window 0. Both points start at the press, so the object has
    // no length until the pointer moves.
    if (m_drawing && m_weiStyle == TWeiStyle::wsGS1) {
        if (m_placed == 0) {
            // Qt cannot hold the pointer in a rectangle: the points are
            // kept in the plot instead.
            const QPoint p = confined(pos);
            m_points[0] = { p.x(), static_cast<float>(p.y()) };
            m_points[1] = m_points[0];
            m_placed = 1;
        }
    } else if (m_hitWindow >= 0) {
        SetCurrentWindow(m_hitWindow);
        Redraw();
    }
    Event->accept();
}

void TGP::mouseMoveEvent(QMouseEvent* Event)
{
    if (!hasFocus())
        return;
    const QPoint pos = Event->position().toPoint();
    m_cursor = pos;
    // With no button held, or no press recorded, this is hovering: the hit test runs again only
    // when no press is recorded, and the cross-hair follows the pointer.
    if (Event->buttons() == Qt::NoButton || m_press == QPoint(-1, -1)) {
        if (m_press == QPoint(-1, -1))
            HitTest(pos.x(), pos.y());
        if (m_showCursor)
            RedrawCursor();
        return;
    }
    if (m_drawing && m_placed > 0) {
        const QPoint p = confined(pos);
        // The next point follows the pointer, kept inside the plot.
        m_points[static_cast<std::size_t>(m_placed)] = { p.x(), static_cast<float>(p.y()) };
        RedrawCursor();
        return;
    }
    if (m_pressArea == TWeiStyle::wsKSize && m_pressBorder > 0 && m_pressBorder < m_techWindows) {
        const int dy = pos.y() - m_press.y();
        int& upper = m_heights[static_cast<std::size_t>(m_pressBorder - 1)];
        int& lower = m_heights[static_cast<std::size_t>(m_pressBorder)];
        // A step is refused unless both windows stay taller than 20 pixels.
        if (upper + dy > 20 && lower - dy > 20) {
            upper += dy;
            lower -= dy;
            // The press follows the border, so that it stays under the
            // pointer when a refused step is made good later.
            m_press.setY(pos.y());
        }
    } else {
        // Dragging scrolls by one bar per pixel, whatever the pitch. Dragging right shows older
        // bars; LeftBar stops at 0 here, and computeScale limits it at the newest end.
        m_leftBar = std::max(0, m_leftBar + m_press.x() - pos.x());
        m_press.setX(pos.x());
    }
    Redraw();
}

void TGP::mouseReleaseEvent(QMouseEvent* Event)
{
    // Clearing the press ends any drag, so later moves count as hovering.
    m_press = QPoint(-1, -1);
    Event->accept();
    if (!m_drawing)
        return;
    const QPoint pos = Event->position().toPoint();
    m_cursor = pos;
    if (m_placed > 0) {
        const QPoint p = confined(pos);
        m_points[static_cast<std::size_t>(m_placed)] = { p.x(), static_cast<float>(p.y()) };
        ++m_placed;
        RedrawCursor();
        // Points is never set, so an object is complete at its first release.
        if (m_placed > m_pending.Points)
            finishObject();
    }
}

void TGP::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The press handling runs first, so the area tested below is the one under the double-click.
    mousePressEvent(Event);
    const QPoint pos = Event->position().toPoint();
    if (ShowHint && m_weiStyle == TWeiStyle::wsGS1) {
        m_cursor = pos;
        SetShowCursor(!m_showCursor);
    }
    if (OnGPDBClick)
        OnGPDBClick(this, m_weiStyle);
}

void TGP::wheelEvent(QWheelEvent* Event)
{
    // Only the low byte of the vertical delta is compared; any other value does nothing.
    const int low = Event->angleDelta().y() & 0xFF;
    if (low == 120 && OnMouseWheelUp)
        OnMouseWheelUp(this);
    else if (low == 136 && OnMouseWheelDown)
        OnMouseWheelDown(this);
    Event->accept();
}

void TGP::contextMenuEvent(QContextMenuEvent* Event)
{
    if (!ShowMenu) {
        QWidget::contextMenuEvent(Event);
        return;
    }
    // The menu is built on the first right-click and kept for the ones after.
    PopupMenu()->popup(Event->globalPos());
}

// ---- keyboard and focus -----------------------------------------------------

namespace {

bool chartKey(const QKeyEvent* Event)
{
    const int key = Event->key();
    // These are the keys keyPressEvent handles itself: Alt with a digit, the arrows, F5 and Enter.
    if ((Event->modifiers() & Qt::AltModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return true;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_F5:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TGP::event(QEvent* Event)
{
    // Keys and the mouse act on the view the last quotes left, as drawn.
    if (Event->isInputEvent())
        settle();
    // The chart's keys come before the form's shortcuts.
    if (Event->type() == QEvent::ShortcutOverride && chartKey(static_cast<QKeyEvent*>(Event))) {
        Event->accept();
        return true;
    }
    return QWidget::event(Event);
}

bool TGP::cursorOn() const
{
    // On means the keyboard cross-hair is up, or the mouse cross-hair is enabled and lies over the
    // plot.
    return m_cursor.y() == -2 || (m_showCursor && m_cursor.x() >= 0);
}

void TGP::keyboardCursor(int Step)
{
    const int count = BarCount();
    if (count <= 0)
        return;
    const int cursorBar = win(0).CursorBar;
    const bool on = cursorOn() && cursorBar >= 0;
    // A cross-hair already on moves from its bar. Otherwise Left starts from the last bar and
    // Right from LeftBar, and either is stepped once.
    int bar = on ? cursorBar : Step < 0 ? count - 1 : m_leftBar;
    const int leftBar = m_leftBar;
    if (Step < 0) {
        bar = std::max(0, bar - 1);
        if (bar < m_leftBar)
            m_leftBar = std::max(0, m_leftBar - 1);
    } else {
        bar = std::min(count - 1, bar + 1);
        // Past the right edge the view moves one bar to the right. With pitch 8, LeftBar 100 and
        // the cursor on bar 150, the bar ends 408 pixels (plus the left axis, when shown) from the
        // left, and the view scrolls when that is wider than the widget.
        if (static_cast<int>(m_scale * (bar - m_leftBar + 1)) + (ShowLeft ? kAxisWidth : 0) > width())
            ++m_leftBar;
    }
    // y = -2 marks the keyboard cross-hair; x holds the bar, not a pixel.
    m_cursor = QPoint(bar, -2);
    // A full redraw is needed only when the view scrolled; otherwise repainting the cursor layer
    // is enough.
    if (m_leftBar != leftBar)
        Redraw();
    else
        RedrawCursor();
}

void TGP::keyPressEvent(QKeyEvent* Event)
{
    const int key = Event->key();
    if ((Event->modifiers() & Qt::AltModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Alt+0 asks for 10 windows; SetTechWindows refuses any count above kWindows.
        SetTechWindows(key == Qt::Key_0 ? 10 : key - Qt::Key_0);
        return;
    }
    switch (key) {
    case Qt::Key_Up:
        ZoomIn();
        return;
    case Qt::Key_Down:
        ZoomOut();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ShowHint)
            keyboardCursor(key == Qt::Key_Left ? -1 : 1);
        return;
    case Qt::Key_F5:
        ShowFs = !ShowFs;
        Redraw();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int bar = win(0).CursorBar;
        // Enter reports the bar under the cross-hair, with its time and close, the date and time
        // read as in PaintCursor.
        if (cursorOn() && OnGPDate && bar >= 0 && bar < BarCount()) {
            auto at = [&](const char* Name) {
                const Tbian* s = gs(0).FindSeries(Name);
                return s && bar < s->count ? s->at(bar) : 0.0;
            };
            const int d = static_cast<int>(at("date"));
            const int t = static_cast<int>(at("time"));
            const double when = d > 0
                ? EncodeDateTime(d / 10000, std::clamp(d / 100 % 100, 1, 12), std::clamp(d % 100, 1, 31),
                    std::clamp(t / 100, 0, 23), std::clamp(t % 100, 0, 59))
                : 0.0;
            OnGPDate(this, when, at("close"));
        }
        return;
    }
    default:
        QWidget::keyPressEvent(Event);
    }
}

void TGP::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    RedrawCursor(); // the title's focus mark
}

void TGP::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    // Losing focus turns the cross-hair off, and the title's focus mark is painted again without
    // it.
    m_cursor = QPoint(-1, -1);
    RedrawCursor();
}

// ---- popup menu ---------------------------------------------------------------

namespace {

// The chart menu's own look: a grey strip on the left for the ticks, a white
// body, a blue-framed highlight.
class TChartMenuStyle : public QProxyStyle {
public:
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
        const QWidget* Widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
        // Only menu items are drawn here; everything else keeps the base style's look.
        if (Element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(Element, Option, Painter, Widget);
            return;
        }
        const QRect r = item->rect;
        Painter->save();
        // Every item gets a 20-pixel grey strip for the tick and a white body. A separator is a
        // grey line across the body only.
        Painter->fillRect(QRect(r.left(), r.top(), 20, r.height()), QColor(240, 240, 240));
        Painter->fillRect(QRect(r.left() + 20, r.top(), r.width() - 20, r.height()), Qt::white);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            Painter->setPen(QColor(160, 160, 160));
            const int y = r.center().y();
            Painter->drawLine(r.left() + 20, y, r.right(), y);
            Painter->restore();
            return;
        }
        const bool enabled = item->state & State_Enabled;
        // The highlight is drawn only on enabled items.
        if ((item->state & State_Selected) && enabled) {
            Painter->setPen(QColor(49, 105, 198));
            Painter->setBrush(QColor(198, 211, 239));
            Painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (item->checked) {
            QPen pen(Qt::red);
            pen.setWidth(1);
            Painter->setPen(pen);
            const int cx = r.left() + 6;
            const int cy = r.center().y();
            // The tick is two strokes drawn three times, one pixel lower each time, which makes it
            // 3 pixels thick.
            for (int d = 0; d < 3; ++d) {
                Painter->drawLine(cx, cy - 1 + d, cx + 3, cy + 2 + d);
                Painter->drawLine(cx + 3, cy + 2 + d, cx + 9, cy - 4 + d);
            }
        }
        Painter->setPen(enabled ? Qt::black : QColor(160, 160, 160));
        QString text = item->text;
        QString shortcut;
        // Text after a tab is the shortcut, aligned right; the rest is aligned left with its
        // mnemonic shown.
        if (const int tab = text.indexOf('\t'); tab >= 0) {
            shortcut = text.mid(tab + 1);
            text = text.left(tab);
        }
        const QRect body(r.left() + 26, r.top(), r.width() - 26 - 11, r.height());
        Painter->drawText(body, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);
        if (!shortcut.isEmpty())
            Painter->drawText(body, Qt::AlignVCenter | Qt::AlignRight, shortcut);
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            const int x = r.right() - 8;
            const int y = r.center().y();
            const QPoint arrow[] = { { x, y - 4 }, { x + 4, y }, { x, y + 4 } };
            Painter->setBrush(Painter->pen().color());
            Painter->drawPolygon(arrow, 3);
        }
        Painter->restore();
    }
};

} // namespace

void TGP::SetIndicatorSet(TIndicators* Set)
{
    // Only the first non-null set is taken. Later calls, and calls with null, change nothing,
    // callbacks included.
    if (!Set || IndicatorList.IndicatorSet())
        return;
    IndicatorList.SetIndicatorSet(Set);
    OnFillIndicatorMenus = [this](QMenu* Menu) {
        if (TIndicators* set = IndicatorList.IndicatorSet())
            FillIndicatorMenus(Menu, *set, [this](const std::string& Name) { AddIndicator(Name, true); });
    };
    OnShowIndicatorList = [this] { ShowIndicatorList(); };
    OnSaveTemplate = [this] {
        if (!TemplateFile.empty())
            IndicatorList.SaveTemplate(TemplateFile);
    };
}

QMenu* TGP::PopupMenu()
{
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    auto* style = new TChartMenuStyle;
    style->setParent(m_menu);
    m_menu->setStyle(style);
    int tag = 0;
    auto add = [&](const char* Text, std::function<void()> Action) {
        QAction* a = m_menu->addAction(QString::fromUtf8(Text));
        // Each item, separator and submenu gets the next number as its data, in the order it was
        // added.
        a->setData(++tag);
        if (Action)
            connect(a, &QAction::triggered, this, std::move(Action));
        return a;
    };
    auto separator = [&] { m_menu->addSeparator()->setData(++tag); };
    auto submenu = [&](const char* Text) {
        QMenu* sub = m_menu->addMenu(QString::fromUtf8(Text));
        sub->setStyle(style);
        sub->menuAction()->setData(++tag);
        return sub;
    };

    add("删除指标", [this] {
        if (OnShowIndicatorList)
            OnShowIndicatorList();
    });
    add("删除画线", [this] { ClearDrawings(); });
    separator();
    // Indenting has nothing behind it: shown, never offered.
    add("缩进", nullptr)->setEnabled(false);
    separator();
    add("放大", [this] { ZoomIn(); });
    add("缩小", [this] { ZoomOut(); });
    separator();
    QAction* candles = add("蜡烛图", [this] { SetKStyle(TKStyle::Bar); });
    QAction* american = add("美国线", [this] { SetKStyle(TKStyle::American); });
    candles->setCheckable(true);
    american->setCheckable(true);
    separator();
    QMenu* draw = submenu("画线");
    struct TTool {
        const char* Text;
        int32_t Kind;
    };
    for (const TTool& t : { TTool { "趋势线", okTrendLine }, TTool { "阻速线", okSpeedLines },
             TTool { "江恩角度线", okGannFan }, TTool { "黄金分割线", okGoldenSection },
             TTool { "文字", okText } }) {
        const int32_t kind = t.Kind;
        connect(draw->addAction(QString::fromUtf8(t.Text)), &QAction::triggered, this,
            [this, kind] { StartDrawing(kind, kObjectColor); });
    }
    separator();
    std::vector<QMenu*> indicatorMenus;
    for (const char* text :
        { "常用指标", "趋向类指标", "反趋向类指标", "能量类指标", "压力支撑指标", "其他指标" })
        indicatorMenus.push_back(submenu(text));
    separator();
    add("保存模板", [this] {
        if (OnSaveTemplate)
            OnSaveTemplate();
    });
    separator();
    add("编辑公式", [this] { EditWindowFormula(*this, m_currentWindow); });
    add("指标用法", [this] { EditWindowNotes(*this, m_currentWindow, GetExeDir()); });

    // Each time the menu opens, the two style items are ticked again and the indicator submenus
    // are cleared and refilled, so the menu shows the current style and indicator set.
    connect(m_menu, &QMenu::aboutToShow, this, [this, candles, american, indicatorMenus] {
        candles->setChecked(m_kStyle == TKStyle::Bar);
        american->setChecked(m_kStyle == TKStyle::American);
        for (QMenu* m : indicatorMenus)
            m->clear();
        if (OnFillIndicatorMenus)
            OnFillIndicatorMenus(m_menu);
    });
    return m_menu;
}

} // namespace zeb
