#pragma once
// One window of the chart: its formula interpreter, what it shows, and the
// routine that draws it (axes, title with the current values, K-lines, the
// last price, every entry of the output list of its last run, the time axis
// and the cross-hair).

#include "chart/ChartCanvas.h"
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

    // What the last paint saw; the tests read it.
    int LastBar() const { return m_end - 1; }
    const TValueFormat& ValueFormat() const { return m_format; }

private:
    struct TPlot;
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
    std::vector<std::string> m_reported; // undefined names already told
};

} // namespace zeb
