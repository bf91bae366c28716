#include "chart/ChartCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace zeb {

namespace {

QColor qcolor(TFormulaColor C)
{
    return QColor(ColorRed(C), ColorGreen(C), ColorBlue(C));
}

Qt::PenStyle qstyle(TPenStyle S)
{
    switch (S) {
    case TPenStyle::Dash:
        return Qt::DashLine;
    case TPenStyle::Dot:
        return Qt::DotLine;
    case TPenStyle::DashDot:
        return Qt::DashDotLine;
    case TPenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case TPenStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

} // namespace

// ---- QPainter ----------------------------------------------------------------

TPainterCanvas::TPainterCanvas(QPainter& Painter)
    : m_painter(Painter)
{
}

void TPainterCanvas::SetOrigin(int Top, int Width, int Height)
{
    m_painter.resetTransform();
    m_painter.setClipRect(QRect(0, Top, Width, Height));
    m_painter.translate(0, Top);
}

void TPainterCanvas::SetAntialiasing(bool On)
{
    m_painter.setRenderHint(QPainter::Antialiasing, On);
}

void TPainterCanvas::SetPenStyle(TPenStyle Style)
{
    m_penStyle = Style;
    m_penDirty = true;
}

void TPainterCanvas::SetPenColor(TFormulaColor Color)
{
    m_penColor = Color;
    m_penDirty = true;
}

void TPainterCanvas::SetPenWidth(int Width)
{
    m_penWidth = Width < 1 ? 1 : Width;
    m_penDirty = true;
}

void TPainterCanvas::SetBrushClear()
{
    m_brushClear = true;
}

void TPainterCanvas::SetBrushColor(TFormulaColor Color)
{
    m_brushClear = false;
    m_brushColor = Color;
}

void TPainterCanvas::SetFontColor(TFormulaColor Color)
{
    m_fontColor = Color;
}

void TPainterCanvas::SetFont(const char* Name, int Size)
{
    QFont f(QString::fromLatin1(Name));
    f.setPointSize(Size);
    m_painter.setFont(f);
}

void TPainterCanvas::SetTextBackground(bool Opaque, TFormulaColor Color)
{
    m_textOpaque = Opaque;
    m_textBack = Color;
}

void TPainterCanvas::applyPen()
{
    if (!m_penDirty)
        return;
    // Width 1 is the cosmetic pen: one pixel whatever the transformation,
    // and the fast path of the raster engine.
    QPen pen(qcolor(m_penColor), m_penWidth == 1 ? 0 : m_penWidth, qstyle(m_penStyle));
    m_painter.setPen(pen);
    m_penDirty = false;
}

void TPainterCanvas::FillRect(const QRect& R, TFormulaColor Color)
{
    m_painter.fillRect(R, qcolor(Color));
}

void TPainterCanvas::FrameRect(const QRect& R, TFormulaColor Color)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    const QColor c = qcolor(Color);
    m_painter.fillRect(QRect(R.left(), R.top(), R.width(), 1), c);
    m_painter.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), c);
    m_painter.fillRect(QRect(R.left(), R.top(), 1, R.height()), c);
    m_painter.fillRect(QRect(R.right(), R.top(), 1, R.height()), c);
}

void TPainterCanvas::Line(int X1, int Y1, int X2, int Y2)
{
    applyPen();
    m_painter.drawLine(X1, Y1, X2, Y2);
}

void TPainterCanvas::Polyline(const QPoint* Points, int Count)
{
    if (Count < 2)
        return;
    applyPen();
    m_painter.drawPolyline(Points, Count);
}

void TPainterCanvas::Rectangle(const QRect& R)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    if (!m_brushClear)
        m_painter.fillRect(R, qcolor(m_brushColor));
    if (m_penWidth == 1 && m_penStyle == TPenStyle::Solid) {
        FrameRect(R, m_penColor);
        return;
    }
    applyPen();
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(R.adjusted(0, 0, -1, -1));
}

void TPainterCanvas::Ellipse(const QRect& R)
{
    applyPen();
    m_painter.setBrush(m_brushClear ? QBrush(Qt::NoBrush) : QBrush(qcolor(m_brushColor)));
    m_painter.drawEllipse(R.adjusted(0, 0, -1, -1));
    m_painter.setBrush(Qt::NoBrush);
}

void TPainterCanvas::GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    QLinearGradient g(R.left(), 0, R.right() + 1, 0);
    g.setColorAt(0, qcolor(From));
    g.setColorAt(1, qcolor(To));
    m_painter.fillRect(R, g);
}

void TPainterCanvas::Text(int X, int Y, const QString& Text)
{
    const QFontMetrics fm = m_painter.fontMetrics();
    if (m_textOpaque)
        m_painter.fillRect(QRect(X, Y, fm.horizontalAdvance(Text), fm.height()), qcolor(m_textBack));
    m_painter.setPen(qcolor(m_fontColor));
    m_painter.drawText(X, Y + fm.ascent(), Text);
    m_penDirty = true;
}

QSize TPainterCanvas::TextExtent(const QString& Text)
{
    const QFontMetrics fm = m_painter.fontMetrics();
    return QSize(fm.horizontalAdvance(Text), fm.height());
}

void TPainterCanvas::Image(int X, int Y, const QImage& Image)
{
    m_painter.drawImage(X, Y, Image);
}

// ---- recording -----------------------------------------------------------------

TRecordingCanvas::TCall& TRecordingCanvas::add(TOp Op)
{
    TCall& c = Calls.emplace_back();
    c.Op = Op;
    c.Color = m_penColor;
    c.PenWidth = m_penWidth;
    c.PenStyle = m_penStyle;
    c.Color2 = m_brushColor;
    c.Filled = !m_brushClear;
    c.Window = m_top;
    return c;
}

void TRecordingCanvas::SetOrigin(int Top, int Width, int Height)
{
    m_top = Top;
    add(TOp::Origin).Rect = QRect(0, Top, Width, Height);
}

void TRecordingCanvas::SetFont(const char* Name, int Size)
{
    m_font = QStringLiteral("%1/%2").arg(QString::fromLatin1(Name)).arg(Size);
}

void TRecordingCanvas::FillRect(const QRect& R, TFormulaColor Color)
{
    TCall& c = add(TOp::Fill);
    c.Rect = R;
    c.Color = Color;
}

void TRecordingCanvas::FrameRect(const QRect& R, TFormulaColor Color)
{
    TCall& c = add(TOp::Frame);
    c.Rect = R;
    c.Color = Color;
}

void TRecordingCanvas::Line(int X1, int Y1, int X2, int Y2)
{
    add(TOp::Line).Points = { QPoint(X1, Y1), QPoint(X2, Y2) };
}

void TRecordingCanvas::Polyline(const QPoint* Points, int Count)
{
    if (Count < 2)
        return;
    add(TOp::Polyline).Points.assign(Points, Points + Count);
}

void TRecordingCanvas::Rectangle(const QRect& R)
{
    add(TOp::Rectangle).Rect = R;
}

void TRecordingCanvas::Ellipse(const QRect& R)
{
    add(TOp::Ellipse).Rect = R;
}

void TRecordingCanvas::GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To)
{
    TCall& c = add(TOp::Gradient);
    c.Rect = R;
    c.Color = From;
    c.Color2 = To;
}

void TRecordingCanvas::Text(int X, int Y, const QString& Text)
{
    TCall& c = add(TOp::Text);
    c.Points = { QPoint(X, Y) };
    c.Text = Text;
    c.Color = m_fontColor;
    c.Color2 = m_textBack;
    c.Filled = m_textOpaque;
    c.Font = m_font;
}

QSize TRecordingCanvas::TextExtent(const QString& Text)
{
    return QSize(CharWidth * static_cast<int>(Text.size()), CharHeight);
}

void TRecordingCanvas::Image(int X, int Y, const QImage& Image)
{
    add(TOp::Image).Rect = QRect(QPoint(X, Y), Image.size());
}

std::vector<const TRecordingCanvas::TCall*> TRecordingCanvas::Of(TOp Op) const
{
    std::vector<const TCall*> out;
    for (const TCall& c : Calls)
        if (c.Op == Op)
            out.push_back(&c);
    return out;
}

std::vector<QString> TRecordingCanvas::Texts() const
{
    std::vector<QString> out;
    for (const TCall& c : Calls)
        if (c.Op == TOp::Text)
            out.push_back(c.Text);
    return out;
}

const TRecordingCanvas::TCall* TRecordingCanvas::FindText(const QString& Text) const
{
    for (const TCall& c : Calls)
        if (c.Op == TOp::Text && c.Text == Text)
            return &c;
    return nullptr;
}

} // namespace zeb
