/*
 * Draws the user's drawing objects onto a chart canvas and converts between pixels, bars and
 * values. DrawObject sets the pen, font and text state from the object, then switches on its kind.
 * Sloped lines are extended to the plot edges by RayEnd, value levels are drawn by ratioLines and
 * level, and bar-based vertical lines by barPosition and timeLines. TObjectPlot::ValueAt and YOf
 * map y pixels to values and back, linearly over Top..Bottom, and PixelToBarPrice does the same
 * for a click position. Each object leaves the pen solid and one pixel wide.
 */
#include "chart/DrawObjects.h"

#include "Public/Codec.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace zeb {

namespace {

constexpr const char* kLabelFont = "Tahoma";

int toInt(double V)
{
    // Clamping to ±1e6 before rounding keeps huge coordinates from steep slopes inside int range.
    return static_cast<int>(std::lround(std::clamp(V, -1e6, 1e6)));
}

void line(TChartCanvas& Canvas, QPoint A, QPoint B)
{
    Canvas.Line(A.x(), A.y(), B.x(), B.y());
}

// Draws from P through Q out to the plot edge; draws nothing when RayEnd refuses a horizontal or
// vertical pair.
void ray(TChartCanvas& Canvas, QPoint P, QPoint Q, const TObjectPlot& Plot)
{
    QPoint end;
    if (RayEnd(P, Q, Plot, end))
        line(Canvas, P, end);
}

QString fmt(const char* Pattern, double A, double B)
{
    // Text longer than the 95 characters the buffer holds is cut off by snprintf.
    char buf[96];
    std::snprintf(buf, sizeof buf, Pattern, A, B);
    return QString::fromLatin1(buf);
}

QString fmt(const char* Pattern, double A)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, Pattern, A);
    return QString::fromLatin1(buf);
}

// A line across the plot at Y with its label above it, at the left.
void level(TChartCanvas& Canvas, const TObjectPlot& Plot, int Y, const QString& Label)
{
    Canvas.Line(Plot.Left, Y, Plot.Right, Y);
    Canvas.Text(Plot.Left + 2, Y - Plot.TextHeight - 1, Label);
}

// Lines at the values of P1 and P2, and dotted ones at each ratio of the way
// from the first to the second that falls strictly inside the plot.
void ratioLines(TChartCanvas& Canvas, const TObjectPlot& Plot, QPoint P1, QPoint P2, const double* Ratios,
    int Count, TPenStyle Style)
{
    // The pixel rows of P1 and P2 give the base and 100% values. For example, base 10 and end 20
    // with ratio 0.382 give a level at 13.82.
    const double b = Plot.ValueAt(P1.y());
    const double e = Plot.ValueAt(P2.y());
    level(Canvas, Plot, P1.y(), fmt("  Base %6.3f", b));
    level(Canvas, Plot, P2.y(), fmt("100.0%% %6.3f", e));
    Canvas.SetPenStyle(TPenStyle::Dot);
    for (int i = 0; i < Count; ++i) {
        const double v = b + Ratios[i] * (e - b);
        const int y = Plot.YOf(v);
        // Levels on or beyond the plot's top or bottom edge are skipped, but the base and 100%
        // lines are always drawn.
        if (y <= Plot.Top || y >= Plot.Bottom)
            continue;
        level(Canvas, Plot, y, fmt("%5.1f%% %6.3f", Ratios[i] * 100, v));
    }
    // Ratio lines use a dotted pen, so the caller's style is put back afterwards.
    Canvas.SetPenStyle(Style);
}

// The x of the bar under X: its centre, less one. Bar n after it (n from 1)
// is n - 1 pitches on.
int barPosition(int X, const TObjectPlot& Plot)
{
    // Example: Left 10, Pitch 8, X 35 gives trunc(25/8) = 3 bars, so 3*8 + 4 = 28, plus 10, less
    // 1, which is 37.
    const double p = Plot.Pitch;
    return static_cast<int>(std::trunc(std::trunc((X - Plot.Left) / p) * p + p / 2)) + Plot.Left - 1;
}

void timeLines(TChartCanvas& Canvas, const TObjectPlot& Plot, int X, const std::vector<int>& Offsets)
{
    const int c = barPosition(X, Plot);
    for (int n : Offsets) {
        const int x = static_cast<int>(std::trunc(c + Plot.Pitch * (n - 1)));
        // Offsets ascend, so the first one past the right edge ends the loop.
        if (x > Plot.Right)
            break;
        Canvas.Line(x, Plot.Top, x, Plot.Bottom);
        Canvas.Text(x + 2, Plot.Top, QString::number(n));
    }
}

// The line through A and B, from plot edge to plot edge.
void fullLine(TChartCanvas& Canvas, QPoint A, QPoint B, const TObjectPlot& Plot)
{
    QPoint e1, e2;
    // Extends the line from A and from B in both directions; nothing is drawn if either call
    // refuses a horizontal or vertical line.
    if (RayEnd(A, B, Plot, e1) && RayEnd(B, A, Plot, e2))
        line(Canvas, e2, e1);
}

} // namespace

double TObjectPlot::ValueAt(int Y) const
{
    // Example: Top 0, Bottom 100, TopValue 20, BottomValue 10 and Y 50 give 15. A plot of zero or
    // negative height gives TopValue.
    const int h = Bottom - Top;
    if (h <= 0)
        return TopValue;
    return TopValue - (Y - Top) * (TopValue - BottomValue) / h;
}

int TObjectPlot::YOf(double Value) const
{
    const double range = TopValue - BottomValue;
    // A flat value range has no inverse, so every value maps to the bottom row.
    if (range == 0)
        return Bottom;
    const double d = std::clamp((Value - BottomValue) * (Bottom - Top) / range, -1e6, 1e6);
    return Bottom - static_cast<int>(std::trunc(d));
}

// Returns false and leaves End untouched when P and Q share an x or a y. Otherwise it heads for
// the top edge if Q is above P, else the bottom edge. If that crossing falls beyond the left or
// right edge, it stops at that edge instead. Example: P(0,100), Q(10,90), Top 0 and Right 50 give
// slope -1 and x = 100 at the top, so x becomes 50 and y becomes 50.
bool RayEnd(QPoint P, QPoint Q, const TObjectPlot& Plot, QPoint& End)
{
    const double px = P.x(), py = P.y(), qx = Q.x(), qy = Q.y();
    if (px == qx || py == qy)
        return false;
    const double slope = (qx - px) / (qy - py); // dx per dy
    double y = qy < py ? Plot.Top : Plot.Bottom;
    double x = px + (y - py) * slope;
    if (x < Plot.Left || x > Plot.Right) {
        x = x < Plot.Left ? Plot.Left : Plot.Right;
        y = py + (x - px) / slope;
    }
    End = QPoint(toInt(x), toInt(y));
    return true;
}

void DrawObject(
    TChartCanvas& Canvas, const XXLine& Object, const std::array<QPoint, 3>& Points, const TObjectPlot& Plot)
{
    // Pen style values past DashDotDot fall back to solid, and the width is at least 1.
    const TPenStyle style = Object.PenStyle <= static_cast<uint8_t>(TPenStyle::DashDotDot)
        ? static_cast<TPenStyle>(Object.PenStyle)
        : TPenStyle::Solid;
    Canvas.SetAntialiasing(false);
    Canvas.SetPenColor(Object.Color);
    Canvas.SetPenStyle(style);
    Canvas.SetPenWidth(std::max(1, Object.Width));
    Canvas.SetBrushClear();
    Canvas.SetFont(kLabelFont, 8);
    Canvas.SetFontColor(Object.Color);
    Canvas.SetTextBackground(false, 0);

    const QPoint p1 = Points[0], p2 = Points[1], p3 = Points[2];
    const int x1 = p1.x(), y1 = p1.y(), x2 = p2.x(), y2 = p2.y();

    switch (Object.Kind) {
    case okSegment:
        line(Canvas, p1, p2);
        break;
    case okArrow: {
        line(Canvas, p1, p2);
        const double a = std::atan2(y2 - y1, x2 - x1);
        // Equal points have no direction for a head, so only the degenerate shaft is drawn.
        // Otherwise there are two 8-pixel strokes at ±0.45 radians back from P2.
        if (p1 == p2)
            break;
        for (double side : { -0.45, 0.45 }) {
            const QPoint tip(toInt(x2 - 8 * std::cos(a + side)), toInt(y2 - 8 * std::sin(a + side)));
            line(Canvas, p2, tip);
        }
        break;
    }
    case okRay:
        // RayEnd rejects vertical and horizontal rays, so those run straight to the edge here, and
        // two equal points draw nothing.
        if (x1 == x2 && y1 != y2)
            Canvas.Line(x1, y1, x1, y2 < y1 ? Plot.Top : Plot.Bottom);
        else if (y1 == y2 && x1 != x2)
            Canvas.Line(x1, y1, x2 < x1 ? Plot.Left : Plot.Right, y1);
        else
            ray(Canvas, p1, p2, Plot);
        break;
    case okTrendLine:
        fullLine(Canvas, p1, p2, Plot);
        break;
    case okChannel:
    case okChannelSegment: {
        // The parallel to P1-P2 through P3.
        if (x1 == x2)
            break;
        const double slope = static_cast<double>(y2 - y1) / (x2 - x1);
        // d is the vertical gap between P3 and the P1-P2 line at P3's x. Example: P1(0,0),
        // P2(10,10) and P3(5,15) give d = 10, so the parallel runs from (0,10) to (10,20). A
        // vertical base line draws nothing.
        const int d = toInt(p3.y() - (y1 + (p3.x() - x1) * slope));
        const QPoint q1(x1, y1 + d), q2(x2, y2 + d);
        if (Object.Kind == okChannel) {
            fullLine(Canvas, p1, p2, Plot);
            fullLine(Canvas, q1, q2, Plot);
        } else {
            line(Canvas, p1, p2);
            line(Canvas, q1, q2);
        }
        break;
    }
    case okSpeedLines: {
        if (x1 >= x2)
            break;
        // Integer division places the two dotted rays at one and two thirds of the rise, at P2's
        // x. Only drawn when P2 lies right of P1.
        const int third = (y2 - y1) / 3;
        const QPoint a(x2, y1 + third), b(x2, y1 + third * 2);
        Canvas.SetPenStyle(TPenStyle::Dot);
        ray(Canvas, p1, a, Plot);
        ray(Canvas, p1, b, Plot);
        Canvas.Text(a.x(), a.y(), QStringLiteral("3:1"));
        Canvas.Text(b.x(), b.y(), QStringLiteral("3:2"));
        Canvas.SetPenStyle(TPenStyle::Solid);
        ray(Canvas, p1, p2, Plot);
        Canvas.SetPenStyle(style);
        break;
    }
    case okGannFan: {
        if (x1 >= x2)
            break;
        Canvas.SetPenStyle(TPenStyle::Solid);
        Canvas.Line(x1, y1, x1, y2 < y1 ? Plot.Top : Plot.Bottom);
        Canvas.Line(x1, y1, Plot.Right, y1);
        ray(Canvas, p1, p2, Plot);
        Canvas.SetPenStyle(TPenStyle::Dot);
        for (int n : { 2, 3, 4, 8 }) {
            const QString label = QStringLiteral("%1:1").arg(n);
            // For each n, one ray aims at 1/n of the rise at P2's x and one at 1/n of the run at
            // P2's y, both found by integer division.
            const QPoint a(x2, y1 + (y2 - y1) / n), b(x1 + (x2 - x1) / n, y2);
            ray(Canvas, p1, a, Plot);
            Canvas.Text(a.x(), a.y(), label);
            ray(Canvas, p1, b, Plot);
            Canvas.Text(b.x(), b.y(), label);
        }
        Canvas.SetPenStyle(style);
        break;
    }
    case okGoldenSection: {
        static const double ratios[] = { 0.236, 0.382, 0.5, 0.618, 0.809, 1.382, 1.618, 2.0, 2.382, 2.618 };
        ratioLines(Canvas, Plot, p1, p2, ratios, 10, style);
        break;
    }
    case okPercentLines: {
        static const double ratios[] = { 0.25, 0.333, 0.5 };
        ratioLines(Canvas, Plot, p1, p2, ratios, 3, style);
        break;
    }
    case okGoldenRatios:
    case okGoldenFromPoint: {
        static const double ratios[] = { 0.191, 0.382, 0.5, 0.618, 0.809, 1.0 };
        TObjectPlot from = Plot;
        if (Object.Kind == okGoldenFromPoint)
            from.Left = std::clamp(x1, Plot.Left, Plot.Right);
        ratioLines(Canvas, from, p1, p2, ratios, 6, style);
        break;
    }
    case okEighths: {
        static const double ratios[] = { 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0 };
        ratioLines(Canvas, Plot, p1, p2, ratios, 8, style);
        break;
    }
    case okArc: {
        // a and b are the semi-axes of a half ellipse, drawn as 33 points; a zero width or height
        // draws nothing.
        const int a = std::abs(x2 - x1), b = std::abs(y2 - y1);
        if (a == 0 || b == 0)
            break;
        // Centre and the angle P1 sits at (counter-clockwise, y up); the half
        // runs 180 degrees on from there through P2.
        double cx = x1, cy = y1, start = 0;
        const double pi = std::numbers::pi;
        if (y2 > y1 && x2 < x1) {
            cy = y1 + b;
            start = pi / 2; // left half
        } else if (y2 > y1) {
            cx = x1 + a;
            start = pi; // lower half
        } else if (x2 < x1) {
            cx = x1 - a;
            start = 0; // upper half
        } else {
            cy = y1 - b;
            start = -pi / 2; // right half
        }
        constexpr int kSteps = 32;
        std::vector<QPoint> pts;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = start + pi * i / kSteps;
            pts.emplace_back(toInt(cx + a * std::cos(t)), toInt(cy - b * std::sin(t)));
        }
        Canvas.Polyline(pts.data(), static_cast<int>(pts.size()));
        break;
    }
    case okFibonacciTime: {
        const int c = barPosition(x2, Plot);
        int f0 = 1, f1 = 1;
        for (;;) {
            // Lines fall at Fibonacci bar offsets 1, 1, 2, 3, 5 and on from the bar under P2, so
            // the first two share an x. The 1000000 cap keeps f0 + f1 within int range.
            const int x = static_cast<int>(std::trunc(c + Plot.Pitch * (f0 - 1)));
            if (x > Plot.Right || f0 > 1000000)
                break;
            Canvas.Line(x, Plot.Top, x, Plot.Bottom);
            Canvas.Text(x + 2, Plot.Top, QString::number(f0));
            const int next = f0 + f1;
            f0 = f1;
            f1 = next;
        }
        break;
    }
    case okTimeCycles: {
        const int d = x2 - x1;
        // Lines repeat every x2 - x1 pixels from P1 to the right edge; zero or a leftward P2 draws
        // nothing.
        if (d <= 0)
            break;
        for (int x = x1; x <= Plot.Right; x += d)
            Canvas.Line(x, Plot.Top, x, Plot.Bottom);
        break;
    }
    case okTimeLines: {
        static const std::vector<int> offsets
            = { 1, 5, 9, 11, 14, 17, 21, 23, 25, 32, 37, 41, 45, 50, 57, 59, 61, 65, 68, 71, 73, 77, 81 };
        timeLines(Canvas, Plot, x1, offsets);
        break;
    }
    case okRectangle:
        Canvas.Rectangle(
            QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))));
        break;
    case okIcon1:
    case okIcon2: {
        // Icons come from Qt resources; an image that fails to load is not drawn.
        const QImage icon(
            Object.Kind == okIcon1 ? QStringLiteral(":/icons/IC1") : QStringLiteral(":/icons/IC2"));
        if (!icon.isNull())
            Canvas.Image(x1, y1, icon);
        break;
    }
    case okText:
        // Object text is held in GBK and converted to UTF-8 for Qt.
        Canvas.Text(x1, y1, QString::fromStdString(GbkToUtf8(Object.Text)));
        break;
    default:
        break;
    }
    Canvas.SetPenStyle(TPenStyle::Solid);
    Canvas.SetPenWidth(1);
}

void PixelToBarPrice(int X, float Y, const QRect& PlotRect, float TopValue, float BottomValue, int Scale,
    int LeftBar, int32_t& Bar, float& Price)
{
    // Example: Left 10, Scale 4, X 30 and LeftBar 100 give bar 105. Integer division truncates
    // toward zero, and Scale is at least 1.
    Bar = (X - PlotRect.left()) / std::max(Scale, 1) + LeftBar;
    const int h = PlotRect.bottom() - PlotRect.top();
    // Same linear map as ValueAt but in float; a zero-height rectangle gives TopValue.
    Price = h != 0 ? TopValue
            - (Y - static_cast<float>(PlotRect.top())) * (TopValue - BottomValue) / static_cast<float>(h)
                   : TopValue;
}

} // namespace zeb
