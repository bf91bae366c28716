#pragma once
// One window of the chart: its formula interpreter, what it shows, its
// drawing objects, and the routine that draws it (axes, title with the
// current values, K-lines, the last price, every entry of the output list of
// its last run, the time axis, the drawing objects and the cross-hair).

#include "chart/ChartCanvas.h"
#include "chart/DrawObjects.h"
#include "formula/GS.h"

#include <QRect>

#include <string>
#include <vector>

namespace zeb {

enum class TKStyle { Bar, American };

// Every value label of a window (axis, title, last price, cross-hair) has one
// form, chosen from the top of the range: at most seven characters, at most
// two decimals, and above seven integer digits a unit of a power of ten.
struct TValueFormat {
    int Width = 7;
    int Decimals = 0;
    int64_t Unit = 1;

    static TValueFormat ForTop(double Top);
    QString Format(double Value) const;
    // "×10", or "×100万" for units of ten thousand and more; empty for 1.
    QString UnitText() const;
};

// One entry of an output list: "syline=NAME::ATTRIBUTES" or
// "function=ARG1,ARG2,...".
struct TOutputEntry {
    std::string Kind; // lower case
    std::vector<std::string> Args;
    std::string Attributes; // syline only
};
TOutputEntry ParseOutputEntry(std::string_view Entry);

class TChartWindow {
public:
    // A window with a parent reads the parent's input series.
    explicit TChartWindow(TChartWindow* Parent = nullptr);

    TGS Gs;

    bool ShowTitle = true;
    bool ShowTimeAxis = false;
    bool ShowLeftAxis = false;
    bool ShowRightAxis = true;
    bool IsMain = false;
    bool Selected = false;
    bool Focused = false;
    bool ShowObjects = true;
    TKStyle KStyle = TKStyle::Bar;
    bool Bar3d = false;
    TFormulaColor LineColor = kChartActiveBorder;
    TFormulaColor Color = kChartBlack; // the background the caller painted
    int Period = 0;
    bool ShowCursor = false;
    bool High = false; // anti-aliased indicator lines
    // Where a name that an entry needs and no series has is told (GBK), once
    // per name; null: not told.
    TFormulaMessages* Messages = nullptr;

    // Drawn after the outputs when ShowObjects is on.
    std::vector<XXLine> Objects;

    // Left by each paint.
    float TopValue = 0;
    float BottomValue = 0;
    QRect PlotRect;
    int CursorBar = -1;
    double CursorValue = FormulaMissingValue;

    // Draws into a W x H area whose background is painted, Top being its y
    // in the control. CursorY is relative to the window's top, -1 when there
    // is no cross-hair and -2 in keyboard mode, where CursorX is a bar index.
    void DrawWindow(
        TChartCanvas& Canvas, int W, int H, int Top, int FirstBar, int CursorY, int CursorX, double Pitch);
    // DrawWindow in two layers, so that a moving cross-hair repaints only
    // the second over a kept picture of the first: the picture is everything
    // but the title line and the cross-hair; DrawCursor draws those over it,
    // by what the last DrawPicture saw.
    void DrawPicture(TChartCanvas& Canvas, int W, int H, int Top, int FirstBar, double Pitch);
    void DrawCursor(TChartCanvas& Canvas, int CursorY, int CursorX);
    // The plot of the last paint for the drawing objects, in the window's
    // coordinates.
    TObjectPlot ObjectPlot() const;

    // What the last paint saw; the tests read it.
    int LastBar() const { return m_end - 1; }
    const TValueFormat& ValueFormat() const { return m_format; }

private:
    struct TPlot {
        int W = 0, H = 0;
        int Top = 0, Bottom = 0, Left = 0, Right = 0, Wr = 0, Th = 0;
        int B0 = 0, E = 0;
        double Pitch = 1;
        int Body = 1;
        double Max = 0, Min = 0, K = 0;
        TFormulaColor Back = kChartBlack;
        bool Bar3d = false;

        int X(int I) const;
        int Centre(int I) const;
        int Y(double V) const;
        int PlotBottom() const { return H - Bottom; }
    };
    void drawObjects(TChartCanvas& Canvas, const TPlot& P);
    double valueAt(const std::string& Name, int Bar);
    void drawEntry(TChartCanvas& Canvas, const TPlot& P, const TOutputEntry& E);
    void drawKLine(TChartCanvas& Canvas, const TPlot& P, const TOutputEntry& E);
    void drawSeriesLine(TChartCanvas& Canvas, const TPlot& P, const Tbian& S);
    void drawSticks(TChartCanvas& Canvas, const TPlot& P, const Tbian& S, TFormulaColor Up,
        TFormulaColor Down, bool FromBottom);
    void drawBlock(TChartCanvas& Canvas, const TPlot& P, int Bar, double A, double B, TFormulaColor Color,
        bool UpperEdgeLine);

    TValueFormat m_format;
    int m_end = 0;
    // What DrawPicture saw, for DrawCursor.
    TPlot m_plot;
    std::vector<TOutputEntry> m_entries;
    bool m_drawing = false;
    std::vector<std::string> m_reported; // undefined names already told
};

} // namespace zeb
