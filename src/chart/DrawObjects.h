#pragma once
// The objects a user draws on a chart window (trend lines, fans, golden
// sections, arcs, time lines, texts). Each is kept as bars and prices, so it
// stays on its bars while the view scrolls and zooms; its geometry works on
// the pixel points of the current view.

#include "chart/ChartCanvas.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <string>

namespace zeb {

// Object kinds. The menu and the tool bar create only the named ones; the
// others are drawn as well when an object of theirs exists.
enum TObjectKind : int32_t {
    okSegment = 1,
    okTrendLine = 2,
    okArrow = 3,
    okRay = 4,
    okChannel = 5,
    okChannelSegment = 6,
    okArc = 7,
    okGoldenRatios = 8,
    okEighths = 9,
    okGoldenSection = 10,
    okPercentLines = 11,
    okGoldenFromPoint = 12,
    okTimeCycles = 16,
    okFibonacciTime = 17,
    okTimeLines = 18,
    okSpeedLines = 19,
    okGannFan = 20,
    okRectangle = 21,
    okIcon1 = 22,
    okIcon2 = 23,
    okText = 24,
};

constexpr TFormulaColor kObjectColor = FormulaRgb(192, 192, 192);

struct XXLine {
    int32_t Kind = 0;
    std::string Name; // never set
    TFormulaColor Color = kObjectColor;
    int32_t Points = 0; // never set: an object is complete at its first release
    uint8_t PenStyle = 0; // TPenStyle order, 0 solid
    int32_t Width = 1;
    int32_t FontSize = 0; // typed for a text object; the window's label font is used
    std::string Text; // GBK
    std::array<int32_t, 3> Bar {};
    std::array<float, 3> Price {};
};

// The plot an object is drawn in, in the canvas's coordinates: Left..Right
// and Top..Bottom are its first and last columns and rows. Values map to
// rows as the window's axis does.
struct TObjectPlot {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    double TopValue = 0;
    double BottomValue = 0;
    double Pitch = 1;
    int TextHeight = 13; // of "H" in the label font

    double ValueAt(int Y) const;
    int YOf(double Value) const;
};

// The half-line from P through Q up to where it leaves the plot: to the top
// edge when Q is above P, else the bottom edge, or the left or right edge if
// it reaches that first. False (nothing to draw) when P and Q share their x
// or their y.
bool RayEnd(QPoint P, QPoint Q, const TObjectPlot& Plot, QPoint& End);

// Draws Object through its pixel points, in its colour, pen style and width.
void DrawObject(
    TChartCanvas& Canvas, const XXLine& Object, const std::array<QPoint, 3>& Points, const TObjectPlot& Plot);

// A pixel of the main window to a bar and a price, by its last paint: the
// plot rectangle (bottom one past the last row), its top and bottom values,
// the pitch and the first bar shown.
void PixelToBarPrice(int X, float Y, const QRect& PlotRect, float TopValue, float BottomValue, int Scale,
    int LeftBar, int32_t& Bar, float& Price);

} // namespace zeb
