/*
 * TPaintRecorder hands QPainter a TRecordingEngine that appends one TPaintOp per primitive to the
 * recorder's public Ops vector. The engine keeps the pen, brush, font and transform passed to
 * updateState. It maps every shape through that transform, so each op holds device points and
 * their box. Record renders a widget once onto a new recorder and returns the ops in drawing
 * order. LastAt and TextsOf then pick ops from that list by point or by exact string.
 */
#pragma once
// A paint device that records what is drawn on it instead of drawing: each
// primitive with its bounds in device coordinates, the pen and brush colours
// and, for text, the string and the font asked for. Drawing is then tested
// as numbers, whatever fonts the machine has.

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>
#include <QWidget>

#include <vector>

namespace zeb::test {

// Rect, Ellipse and Image ops keep their rectangle as a closed polygon in Points, Path keeps only
// its bounding rectangle, Line its two ends and Text its start point.
enum class TPaintKind { Rect, Polygon, Path, Line, Ellipse, Text, Image };

struct TPaintOp {
    TPaintKind Kind = TPaintKind::Rect;
    // The axis-aligned box around the transformed Points, so a rotated rectangle gets a larger
    // box; for text it is an empty box at the start point.
    QRectF Bounds;
    QPolygonF Points; // polygons: the corners, in device coordinates
    QColor Pen; // invalid: no pen
    QColor Brush; // invalid: no solid brush
    // Text and Font are set only on Text ops.
    QString Text;
    QFont Font;
    // The cacheKey of the image or pixmap drawn, to compare with the expected picture's cacheKey;
    // 0 on every other kind.
    qint64 ImageKey = 0;
};

class TRecordingEngine : public QPaintEngine {
public:
    // The engine writes into a vector owned by the caller, which must outlive it; AllFeatures
    // keeps QPainter from emulating features through other primitives.
    explicit TRecordingEngine(std::vector<TPaintOp>& Ops)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_ops(Ops)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are copied; the rest keep their earlier values, which later
    // primitives from the same painter go on using.
    void updateState(const QPaintEngineState& State) override
    {
        const auto dirty = State.state();
        if (dirty & DirtyPen)
            m_pen = State.pen();
        if (dirty & DirtyBrush)
            m_brush = State.brush();
        if (dirty & DirtyFont)
            m_font = State.font();
        if (dirty & DirtyTransform)
            m_transform = State.transform();
    }

    void drawRects(const QRectF* Rects, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            add(TPaintKind::Rect, QPolygonF(Rects[i]));
    }
    void drawRects(const QRect* Rects, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            add(TPaintKind::Rect, QPolygonF(QRectF(Rects[i])));
    }
    // The fill mode is not recorded, so odd-even and winding polygons look alike.
    void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode) override
    {
        add(TPaintKind::Polygon, QPolygonF(QList<QPointF>(Points, Points + Count)));
    }
    // Integer points are converted and forwarded, so both overloads record the same op.
    void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override
    {
        QList<QPointF> f;
        for (int i = 0; i < Count; ++i)
            f << QPointF(Points[i]);
        drawPolygon(f.constData(), Count, Mode);
    }
    // Only the path's bounding rectangle is kept; its curves are lost.
    void drawPath(const QPainterPath& Path) override { add(TPaintKind::Path, Path.boundingRect()); }
    void drawLines(const QLineF* Lines, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            add(TPaintKind::Line, QPolygonF({ Lines[i].p1(), Lines[i].p2() }));
    }
    void drawLines(const QLine* Lines, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            add(TPaintKind::Line, QPolygonF({ QPointF(Lines[i].p1()), QPointF(Lines[i].p2()) }));
    }
    void drawEllipse(const QRectF& R) override { add(TPaintKind::Ellipse, QPolygonF(R)); }
    void drawTextItem(const QPointF& P, const QTextItem& Item) override
    {
        // A text whose characters come from several fonts arrives in pieces,
        // each starting where the one before it ended: they are one text.
        const QPointF at = m_transform.map(P);
        // The newest op is the text op made last, with nothing drawn since; the emptiness test is
        // needed because m_lastTextOp starts at size_t(-1), which is also what size() - 1 wraps to
        // on an empty vector.
        if (!m_ops.empty() && m_lastTextOp == m_ops.size() - 1) {
            TPaintOp& last = m_ops.back();
            // Joins only on the same baseline and where the last piece ended, each within half a
            // pixel, with the same font and pen colour; e.g. a piece ending at 40 is joined by one
            // starting at x 40.2.
            if (qAbs(last.Points[0].y() - at.y()) < 0.5 && qAbs(m_lastTextEnd - at.x()) < 0.5
                && last.Font == m_font && last.Pen == m_pen.color()) {
                last.Text += Item.text();
                m_lastTextEnd = at.x() + Item.width();
                return;
            }
        }
        TPaintOp& op = add(TPaintKind::Text, QPolygonF({ P }));
        op.Text = Item.text();
        op.Font = m_font;
        // Remembered so the next piece can be tested for continuing this one.
        m_lastTextOp = m_ops.size() - 1;
        m_lastTextEnd = at.x() + Item.width();
    }
    // The source rectangle and flags are ignored; only the target rectangle is kept.
    void drawImage(const QRectF& R, const QImage& Image, const QRectF&, Qt::ImageConversionFlags) override
    {
        add(TPaintKind::Image, QPolygonF(R)).ImageKey = Image.cacheKey();
    }
    void drawPixmap(const QRectF& R, const QPixmap& Pixmap, const QRectF&) override
    {
        add(TPaintKind::Image, QPolygonF(R)).ImageKey = Pixmap.cacheKey();
    }
    void drawTiledPixmap(const QRectF& R, const QPixmap& Pixmap, const QPointF&) override
    {
        add(TPaintKind::Image, QPolygonF(R)).ImageKey = Pixmap.cacheKey();
    }

private:
    // Returns a reference into m_ops, valid only until the next push_back; the pen colour is kept
    // only when the pen draws, the brush colour only for a solid brush.
    TPaintOp& add(TPaintKind Kind, const QPolygonF& Shape)
    {
        TPaintOp op;
        op.Kind = Kind;
        op.Points = m_transform.map(Shape);
        op.Bounds = op.Points.boundingRect();
        if (m_pen.style() != Qt::NoPen)
            op.Pen = m_pen.color();
        if (m_brush.style() == Qt::SolidPattern)
            op.Brush = m_brush.color();
        m_ops.push_back(op);
        return m_ops.back();
    }

    std::vector<TPaintOp>& m_ops;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
    // Index of the last text op; size_t(-1) before any text.
    std::size_t m_lastTextOp = static_cast<std::size_t>(-1);
    // Device x where the last text piece ended.
    qreal m_lastTextEnd = 0;
};

class TPaintRecorder : public QPaintDevice {
public:
    explicit TPaintRecorder(QSize Size)
        : m_size(Size)
        , m_engine(Ops)
    {
    }
    ~TPaintRecorder() override = default;
    // A const method must return a writable engine, hence m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }

    // Records W painting itself (without its children).
    static std::vector<TPaintOp> Record(QWidget& W)
    {
        TPaintRecorder r(W.size());
        // An empty QRegion renders the whole widget; with no render flags the background and
        // children are left out; offset zero makes device coordinates equal widget coordinates.
        W.render(&r, QPoint(), QRegion(), QWidget::RenderFlags());
        // Copied out before the recorder, and the engine pointing into Ops, is destroyed.
        return r.Ops;
    }

    // Declared before m_engine, so it is constructed before the engine binds its reference to it.
    std::vector<TPaintOp> Ops;

protected:
    // Fixed metrics, with 96 dpi, depth 32 and pixel ratio 1, so point-size fonts come out at the
    // same pixel sizes on every machine.
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            // The largest int.
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            // Millimetres at 96 dpi, px / 96 inch × 25.4: 960 px gives 254 mm; integer division
            // truncates, so 260 px gives 68 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    mutable TRecordingEngine m_engine;
};

// The last op of Kind whose bounds contain P, or null.
inline const TPaintOp* LastAt(const std::vector<TPaintOp>& Ops, TPaintKind Kind, QPointF P)
{
    // Searching from the end returns the topmost op at P, e.g. a cell fill drawn over the
    // background.
    for (auto it = Ops.rbegin(); it != Ops.rend(); ++it)
        if (it->Kind == Kind && it->Bounds.contains(P))
            return &*it;
    return nullptr;
}

// The text ops that show Text, in drawing order.
inline std::vector<const TPaintOp*> TextsOf(const std::vector<TPaintOp>& Ops, const QString& Text)
{
    std::vector<const TPaintOp*> r;
    // Matches the whole string exactly, so a text split into pieces is found only because the
    // engine joins them.
    for (const TPaintOp& op : Ops)
        if (op.Kind == TPaintKind::Text && op.Text == Text)
            r.push_back(&op);
    return r;
}

} // namespace zeb::test
