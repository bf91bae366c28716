#include "chart/GP.h"

#include "Public/Codec.h"
#include "Public/Utils.h"
#include "chart/ChartCanvas.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace zeb {

namespace {

struct TPeriodRow {
    TWeekStyle Style;
    int Minutes;
    const char* Text;
};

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
    for (const TPeriodRow& r : kPeriods)
        if (r.Minutes == Minutes && r.Style != TWeekStyle::wsFenBi && r.Style != TWeekStyle::wsMin10)
            return r.Style;
    return TWeekStyle::wsNone;
}

int MinutesOfWeekStyle(TWeekStyle Style)
{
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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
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
    if (Value <= 1 || Value == m_scale)
        return;
    m_scale = Value;
    Redraw();
}

void TGP::SetLeftBar(int Value)
{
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
    Redraw();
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
    for (const TPeriodRow& r : kPeriods)
        if (r.Style == Value)
            Week = Utf8ToGbk(r.Text);
    Redraw();
}

void TGP::SetCurrentWindow(int Index)
{
    m_currentWindow = std::clamp(Index, 0, m_techWindows - 1);
}

void TGP::SetTechWindows(int Count)
{
    if (Count < 1 || Count > kWindows || Count == m_techWindows)
        return;
    const int before = m_techWindows;
    m_techWindows = Count;
    for (int i = before; i < Count; ++i)
        Gs(i).Run();
    SetCurrentWindow(m_currentWindow);
    layoutWindows();
    Redraw();
}

void TGP::SetCursor(QPoint Value)
{
    m_cursor = Value;
}

// ---- data -------------------------------------------------------------------

void TGP::RunWindows()
{
    for (int i = 0; i < m_techWindows; ++i)
        Gs(i).Run();
}

void TGP::SetData(std::string_view Name, const double* Values, int Count, bool Redraw)
{
    Gs(0).SetSeries(Name, Values, Count);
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
    const Tbian* s = Gs(0).FindSeries(Name);
    if (Append && s && s->count >= TbianMaxInput)
        Gs(0).DropOldestInputs(s->count - TbianMaxInput + 1);
    Gs(0).SetValue(Name, Value, Append);
    if (!Redraw)
        return;
    m_leftBar = BarCount() + 1;
    RunWindows();
    this->Redraw();
}

void TGP::ResetChart()
{
    for (int i = kWindows - 1; i >= 0; --i)
        Gs(i).ResetAll();
    StkName.clear();
    StkLabel.clear();
    Week.clear();
    m_leftBar = 0;
    m_currentWindow = std::min(1, m_techWindows - 1);
    m_prevPitch = m_scale;
    Redraw();
}

// ---- layout -----------------------------------------------------------------

void TGP::layoutWindows()
{
    const int a = height() - (ShowTab ? 18 : 0);
    const int n = m_techWindows;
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
        h = static_cast<int>(static_cast<int64_t>(h) * a / m_totalHeight);
        sum += h;
    }
    const int u = a / (n + 1);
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
    int n = (W - l - r - kRightGap) / m_scale;
    if (n < 4) {
        m_scale = std::max(m_scale / 2, 1);
        n = (W - l - r) / m_scale;
    }
    if (m_prevWidth >= 0 && W != m_prevWidth && m_prevPitch > 0)
        m_leftBar = m_leftBar + (m_prevWidth - l - r) / m_prevPitch - n;
    else if (m_prevPitch > 0 && m_scale != m_prevPitch)
        m_leftBar = m_leftBar + (W - l - r) / m_prevPitch - n;
    if (m_leftBar + n > BarCount())
        m_leftBar = std::max(0, BarCount() - n);
    m_leftBar = std::max(0, m_leftBar);
    m_prevWidth = W;
    m_prevPitch = m_scale;
}

void TGP::applyWindowFlags()
{
    const int n = m_techWindows;
    for (int i = 0; i < kWindows; ++i) {
        TChartWindow& w = Window(i);
        w.IsMain = i == 0;
        w.ShowTitle = i == 0 ? m_showTop : true;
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
    const int W = width();
    if (!m_heightsKnown)
        layoutWindows();
    else
        resizeWindows();

    TGS& main = Gs(0);
    main.SymbolName = StkName;
    main.SymbolLabel = StkLabel;
    main.PeriodText = Week;
    if (m_cursor.y() != -2 && (m_cursor.x() < 0 || m_cursor.x() > W - kAxisWidth || m_cursor.x() > W))
        m_cursor = QPoint(-1, -1);

    computeScale(W);
    applyWindowFlags();

    int top = 0;
    for (int i = 0; i < m_techWindows; ++i) {
        const int h = m_heights[static_cast<std::size_t>(i)];
        Canvas.SetOrigin(top, W, h);
        if (FillStyle == TBackStyle::wNone)
            Canvas.FillRect(QRect(0, 0, W, h), m_color);
        else
            Canvas.GradientRect(QRect(0, 0, W, h), FillColor, m_color);
        const int cy = m_cursor.y() == -2 ? -2 : m_cursor.y() < 0 ? -1 : m_cursor.y() - top;
        Window(i).DrawWindow(Canvas, W, h, top, m_leftBar, cy, m_cursor.x(), m_scale);
        top += h;
    }
    Canvas.SetOrigin(0, W, height());

    const int bar = Window(0).CursorBar;
    if (OnShowKLineEvent && bar >= 0 && bar < BarCount()) {
        auto at = [&](const char* Name) {
            const Tbian* s = main.FindSeries(Name);
            return s && bar < s->count ? s->at(bar) : 0.0;
        };
        const int d = static_cast<int>(at("date"));
        const int t = static_cast<int>(at("time"));
        double when = 0;
        if (d > 0)
            when = EncodeDateTime(d / 10000, std::clamp(d / 100 % 100, 1, 12), std::clamp(d % 100, 1, 31),
                std::clamp(t / 100, 0, 23), std::clamp(t % 100, 0, 59));
        OnShowKLineEvent(this, at("open"), at("high"), at("low"), at("close"), when);
    }
}

void TGP::render()
{
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&m_image);
    TPainterCanvas canvas(painter);
    PaintTo(canvas);
}

const QImage& TGP::RenderImage()
{
    if (width() > 9 && height() > 0)
        render();
    return m_image;
}

void TGP::Redraw()
{
    if (!isVisible() || m_updateLock > 0 || width() <= 9)
        return;
    render();
    update();
}

void TGP::EndUpdate()
{
    if (m_updateLock > 0 && --m_updateLock == 0)
        Redraw();
}

void TGP::paintEvent(QPaintEvent*)
{
    if (m_image.size() != size())
        render();
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void TGP::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    resizeWindows();
    Redraw();
}

} // namespace zeb
