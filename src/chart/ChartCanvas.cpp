/*
 * Two implementations of the chart drawing interface. TPainterCanvas turns each call into QPainter
 * work. When it is given a suitable 32-bit image, it instead writes solid fills, straight plain
 * lines and simple rectangles directly into that image's pixels. TRecordingCanvas appends each
 * call, with the pen, brush and origin in force at the time, to Calls so that tests can query it.
 * Both keep pen, brush and text state set by the Set calls and read later by the drawing calls, so
 * state must be set before the drawing it is meant for.
 */
#include "chart/ChartCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace zeb {

namespace {

QColor qcolor(TFormulaColor C)
{
    // The argument is 0x00BBGGRR. For example, 0x00FF0000 gives blue 255.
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
    // Solid is also the result for any value the switch does not list.
    return Qt::SolidLine;
}

} // namespace

// ---- QPainter ----------------------------------------------------------------

TPainterCanvas::TPainterCanvas(QPainter& Painter, QImage* Target)
    : m_painter(Painter)
{
    // Direct writes are used only for a 32-bit image in a format other than premultiplied ARGB.
    // Any other target leaves m_bits null, and every fill then goes through the painter.
    if (Target && Target->depth() == 32 && Target->format() != QImage::Format_ARGB32_Premultiplied) {
        m_bits = Target->bits();
        m_stride = Target->bytesPerLine();
        m_clip = Target->rect();
    }
}

void TPainterCanvas::SetOrigin(int Top, int Width, int Height)
{
    // The transform is reset first, so a second SetOrigin does not add its offset to the one
    // before.
    m_painter.resetTransform();
    m_painter.setClipRect(QRect(0, Top, Width, Height));
    m_painter.translate(0, Top);
    if (m_bits) {
        // The clip rectangle is kept in image coordinates and cut to the device's bounds, so that
        // direct writes never leave the image.
        m_clip = QRect(0, Top, Width, Height)
            & QRect(0, 0, m_painter.device()->width(), m_painter.device()->height());
        m_top = Top;
    }
}

void TPainterCanvas::fill(const QRect& R, TFormulaColor Color)
{
    if (!m_bits) {
        m_painter.fillRect(R, qcolor(Color));
        return;
    }
    // This shifts R from origin coordinates to image coordinates. For example, with Top 100, R (0,
    // 5, 10×2) becomes rows 105 and 106 before clipping.
    const QRect r = R.translated(0, m_top) & m_clip;
    if (r.isEmpty())
        return;
    // The pixel is written as opaque 0xAARRGGBB, so the formula colour's red byte moves into bits
    // 16 to 23.
    const uint32_t px = 0xFF000000u | static_cast<uint32_t>(ColorRed(Color)) << 16
        | static_cast<uint32_t>(ColorGreen(Color)) << 8 | static_cast<uint32_t>(ColorBlue(Color));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(m_bits + y * m_stride) + r.left();
        std::fill_n(line, r.width(), px);
    }
}

void TPainterCanvas::SetAntialiasing(bool On)
{
    // Changing the render hint only when it actually differs avoids a state change on the painter
    // for every call.
    if (On == m_antialiasing)
        return;
    m_antialiasing = On;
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
    // Widths of zero or less are treated as 1, which also makes them take the cosmetic pen in
    // applyPen.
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

std::unordered_map<std::string, std::unique_ptr<TPainterCanvas::TFontEntry>>& TPainterCanvas::fonts()
{
    // Shared by every canvas of the GUI thread, where all painting runs.
    static std::unordered_map<std::string, std::unique_ptr<TFontEntry>> cache;
    return cache;
}

void TPainterCanvas::SetFont(const char* Name, int Size)
{
    // A font is keyed by name and size, as in "Tahoma/8". Each key's entry is created once and
    // reused by every later canvas.
    const std::string key = std::string(Name) + '/' + std::to_string(Size);
    auto& slot = fonts()[key];
    if (!slot) {
        QFont f(QString::fromLatin1(Name));
        f.setPointSize(Size);
        slot = std::make_unique<TFontEntry>(TFontEntry { f, QFontMetrics(f), {}, {} });
    }
    // Setting the font that is already current does nothing, so the painter's font is left
    // untouched.
    if (m_font == slot.get())
        return;
    m_font = slot.get();
    m_painter.setFont(m_font->Font);
}

void TPainterCanvas::SetTextBackground(bool Opaque, TFormulaColor Color)
{
    m_textOpaque = Opaque;
    m_textBack = Color;
}

void TPainterCanvas::applyPen()
{
    // The QPen is rebuilt only after a Set call, or Text, has changed the pen since it was last
    // applied.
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
    fill(R, Color);
}

void TPainterCanvas::FrameRect(const QRect& R, TFormulaColor Color)
{
    // The frame is four one-pixel strips lying inside R, so the corners are filled twice and an
    // empty R draws nothing.
    if (R.width() <= 0 || R.height() <= 0)
        return;
    fill(QRect(R.left(), R.top(), R.width(), 1), Color);
    fill(QRect(R.left(), R.bottom(), R.width(), 1), Color);
    fill(QRect(R.left(), R.top(), 1, R.height()), Color);
    fill(QRect(R.right(), R.top(), 1, R.height()), Color);
}

void TPainterCanvas::Line(int X1, int Y1, int X2, int Y2)
{
    // A horizontal or vertical line with a plain pen becomes a filled rectangle that includes both
    // ends. For example, (3, 5)-(0, 5) fills x 0 to 3 on row 5, which is 4 pixels.
    if (plainPen() && (X1 == X2 || Y1 == Y2)) {
        fill(QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2))),
            m_penColor);
        return;
    }
    applyPen();
    m_painter.drawLine(X1, Y1, X2, Y2);
}

void TPainterCanvas::Polyline(const QPoint* Points, int Count)
{
    // A polyline needs at least two points. Fewer draw nothing.
    if (Count < 2)
        return;
    applyPen();
    m_painter.drawPolyline(Points, Count);
}

void TPainterCanvas::Rectangle(const QRect& R)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    if (m_penWidth == 1 && m_penStyle == TPenStyle::Solid) {
        // The outline is the rectangle filled in the pen's colour; a body in
        // another colour goes over its inside.
        if (!m_brushClear && (m_brushColor == m_penColor || R.width() <= 2 || R.height() <= 2)) {
            fill(R, m_penColor);
            return;
        }
        if (!m_brushClear) {
            fill(R, m_penColor);
            fill(R.adjusted(1, 1, -1, -1), m_brushColor);
            return;
        }
        // With a clear brush, only the one-pixel outline is drawn.
        FrameRect(R, m_penColor);
        return;
    }
    // For other pens, the brush fill comes first so the stroke is drawn over it.
    if (!m_brushClear)
        fill(R, m_brushColor);
    applyPen();
    // The painter's brush is cleared so that drawRect does not fill again over the body.
    m_painter.setBrush(Qt::NoBrush);
    // R is shrunk by one on the right and bottom because drawRect covers width + 1 pixels. This
    // keeps the outline on R's own last column and row, as the fills do.
    m_painter.drawRect(R.adjusted(0, 0, -1, -1));
}

void TPainterCanvas::Ellipse(const QRect& R)
{
    applyPen();
    m_painter.setBrush(m_brushClear ? QBrush(Qt::NoBrush) : QBrush(qcolor(m_brushColor)));
    m_painter.drawEllipse(R.adjusted(0, 0, -1, -1));
    // The brush is reset so that it cannot leak into later painter calls.
    m_painter.setBrush(Qt::NoBrush);
}

void TPainterCanvas::GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To)
{
    if (R.width() <= 0 || R.height() <= 0)
        return;
    // The gradient ends at right + 1, which is R's outer edge, so the colours spread over R's full
    // width.
    QLinearGradient g(R.left(), 0, R.right() + 1, 0);
    g.setColorAt(0, qcolor(From));
    g.setColorAt(1, qcolor(To));
    m_painter.fillRect(R, g);
}

// Labels come back paint after paint; a font's cache is dropped whole when it
// has grown past what a chart can show at once.
constexpr qsizetype kTextCacheLimit = 4096;

const QStaticText& TPainterCanvas::laidOut(const QString& Text)
{
    // This needs m_font set, which Text ensures. The result is drawn straight away, before any
    // other text can be added to the cache.
    auto it = m_font->Texts.find(Text);
    if (it != m_font->Texts.end())
        return *it;
    // When the cache reaches 4096 entries it is emptied whole and then holds only the new text.
    if (m_font->Texts.size() >= kTextCacheLimit)
        m_font->Texts.clear();
    QStaticText t(Text);
    t.setTextFormat(Qt::PlainText);
    t.setPerformanceHint(QStaticText::AggressiveCaching);
    // The layout is prepared for the identity transform, so it is drawn at the painter's offset
    // without being laid out again.
    t.prepare(QTransform(), m_font->Font);
    return *m_font->Texts.insert(Text, t);
}

int TPainterCanvas::widthOf(const QString& Text)
{
    auto it = m_font->Widths.find(Text);
    if (it != m_font->Widths.end())
        return *it;
    if (m_font->Widths.size() >= kTextCacheLimit)
        m_font->Widths.clear();
    // Widths follow the same rule: each is measured once per font until the cache is cleared.
    return *m_font->Widths.insert(Text, m_font->Metrics.horizontalAdvance(Text));
}

void TPainterCanvas::Text(int X, int Y, const QString& Text)
{
    // With no font chosen yet, text is drawn in Tahoma at 8 points.
    if (!m_font)
        SetFont("Tahoma", 8);
    // The opaque background is the text's width by the font's line height, starting at (X, Y).
    if (m_textOpaque)
        fill(QRect(X, Y, widthOf(Text), m_font->Metrics.height()), m_textBack);
    m_painter.setPen(qcolor(m_fontColor));
    // A static text's position is the top left of its line.
    m_painter.drawStaticText(X, Y, laidOut(Text));
    // The pen now holds the font colour. Marking it dirty makes the next line or outline restore
    // the drawing pen.
    m_penDirty = true;
}

QSize TPainterCanvas::TextExtent(const QString& Text)
{
    if (!m_font)
        SetFont("Tahoma", 8);
    return QSize(widthOf(Text), m_font->Metrics.height());
}

void TPainterCanvas::Image(int X, int Y, const QImage& Image)
{
    // Images always go through the painter, including on the direct-write path.
    m_painter.drawImage(X, Y, Image);
}

// ---- recording -----------------------------------------------------------------

TRecordingCanvas::TCall& TRecordingCanvas::add(TOp Op)
{
    // Each call records the current pen, brush and origin. Fill, Frame, Gradient and Text then
    // overwrite the colour fields they use differently.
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
    // Later calls carry this Top in their Window field, so a call can be traced to the window it
    // was drawn in.
    m_top = Top;
    add(TOp::Origin).Rect = QRect(0, Top, Width, Height);
}

void TRecordingCanvas::SetFont(const char* Name, int Size)
{
    // Only the name is recorded here. It is attached to the Text calls that follow.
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
    // The extent is a fixed cell per character. For example, "12.5" with the defaults gives 24 ×
    // 13.
    return QSize(CharWidth * static_cast<int>(Text.size()), CharHeight);
}

void TRecordingCanvas::Image(int X, int Y, const QImage& Image)
{
    add(TOp::Image).Rect = QRect(QPoint(X, Y), Image.size());
}

std::vector<const TRecordingCanvas::TCall*> TRecordingCanvas::Of(TOp Op) const
{
    std::vector<const TCall*> out;
    // The pointers point into Calls and stay valid only until more calls are added.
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
