#pragma once
// TGP: the chart control. The K-lines of one product and period with their
// indicators, in a stack of up to ten windows over one time axis. Window 0
// owns the input series (date, time, open, high, low, close); windows 1 to 9
// read them through it. Every paint draws all shown windows into one image
// and puts that on the screen.

#include "chart/ChartWindow.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace zeb {

class TChartCanvas;

enum class TWeekStyle {
    wsMin1,
    wsMin5,
    wsMin10,
    wsMin15,
    wsMin30,
    wsH1,
    wsH4,
    wsDay,
    wsWeek,
    wsMonth,
    wsFenBi,
    wsNone
};
enum class TBackStyle { wNone, wLeft };

// The period of a number of minutes (1, 5, 15, 30, 60, 240, 1440, 10080,
// 43200); wsNone for any other.
TWeekStyle WeekStyleOfMinutes(int Minutes);
int MinutesOfWeekStyle(TWeekStyle Style);

class TGP : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindows = 10;
    static constexpr int kAxisWidth = 55;
    // Kept free to the right of the newest bar.
    static constexpr int kRightGap = 50;

    explicit TGP(QWidget* Parent = nullptr);
    ~TGP() override;

    // ---- properties (the setters that change the picture repaint it)
    int Scale() const { return m_scale; }
    void SetScale(int Value); // values above 1 only
    int TechWindows() const { return m_techWindows; }
    void SetTechWindows(int Count);
    int LeftBar() const { return m_leftBar; }
    void SetLeftBar(int Value); // 0 <= Value < bar count only
    TKStyle KStyle() const { return m_kStyle; }
    void SetKStyle(TKStyle Value);
    bool ShowBar3d() const { return m_bar3d; }
    void SetShowBar3d(bool Value);
    bool ShowBottom() const { return m_showBottom; }
    void SetShowBottom(bool Value);
    bool ShowTop() const { return m_showTop; }
    void SetShowTop(bool Value);
    bool ShowCursor() const { return m_showCursor; }
    void SetShowCursor(bool Value);
    bool High() const { return m_high; }
    void SetHigh(bool Value);
    TFormulaColor LineColor() const { return m_lineColor; }
    void SetLineColor(TFormulaColor Value);
    TFormulaColor Color() const { return m_color; }
    void SetColor(TFormulaColor Value);
    TFormulaColor FillColor = FormulaRgb(0, 0, 255);
    TBackStyle FillStyle = TBackStyle::wNone;
    TWeekStyle ZhouQi() const { return m_zhouQi; }
    // Also sets Week to the period's text and the period of every window.
    void SetZhouQi(TWeekStyle Value);

    // Shown in the title line (GBK).
    std::string StkName;
    std::string StkLabel = "000001";
    std::string Week;
    bool ShowLeft = true;
    bool ShowRight = true;
    bool ShowMenu = true;
    bool ShowHint = true;
    int Digits = 2;
    std::string FormatStr = "%7.2f";
    // Intraday view, quote board, bottom tabs and price adjustment: kept,
    // never drawn by this terminal.
    bool ShowFs = false;
    bool ShowBoard = false;
    bool ShowTab = false;

    // ---- windows
    TChartWindow& Window(int Index) { return *m_windows.at(static_cast<std::size_t>(Index)); }
    TGS& Gs(int Index) { return Window(Index).Gs; }
    int WindowHeight(int Index) const { return m_heights.at(static_cast<std::size_t>(Index)); }
    int CurrentWindow() const { return m_currentWindow; }
    void SetCurrentWindow(int Index);
    int BarCount() const;

    // ---- data
    // A whole input series to the main window; with Redraw the view goes to
    // the newest bar when LeftBar is 0, the shown windows run and repaint.
    void SetData(std::string_view Name, const double* Values, int Count, bool Redraw);
    // One value appended to an input series, or its last value replaced; with
    // Redraw the view goes to the newest bar, the windows run and repaint. A
    // series at its limit of values drops the oldest bar of every input
    // series first.
    void SetDataValue(std::string_view Name, bool Append, double Value, bool Redraw);
    // Empties the windows' series and texts; the windows and their formulas'
    // places stay.
    void ResetChart();
    // Runs the formulas of the shown windows.
    void RunWindows();

    // ---- cross-hair (control pixels; -1 when absent; Y -2: keyboard mode,
    // X then a bar index)
    QPoint Cursor() const { return m_cursor; }
    void SetCursor(QPoint Value);

    // ---- painting
    // The paint pipeline, skipped while hidden or between BeginUpdate and
    // EndUpdate; the picture is kept in Image().
    void Redraw();
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate();
    // Paints the whole control onto Canvas whatever its visibility: the
    // horizontal scale, then every shown window.
    void PaintTo(TChartCanvas& Canvas);
    // Redraw into the image even while hidden (for files and tests).
    const QImage& RenderImage();
    const QImage& Image() const { return m_image; }

    std::function<void(TGP* Sender, double Open, double High, double Low, double Close, double DateTime)>
        OnShowKLineEvent;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void layoutWindows();
    void resizeWindows();
    void computeScale(int W);
    void applyWindowFlags();
    void render();

    std::array<std::unique_ptr<TChartWindow>, kWindows> m_windows;
    std::array<int, kWindows> m_heights {};
    int m_totalHeight = 0;
    bool m_heightsKnown = false;

    int m_scale = 5;
    int m_techWindows = 3;
    int m_leftBar = 0;
    TKStyle m_kStyle = TKStyle::Bar;
    bool m_bar3d = true;
    bool m_showBottom = true;
    bool m_showTop = true;
    bool m_showCursor = false;
    bool m_high = false;
    TFormulaColor m_lineColor = FormulaRgb(128, 0, 0);
    TFormulaColor m_color = kChartBlack;
    TWeekStyle m_zhouQi = TWeekStyle::wsNone;
    int m_currentWindow = 0;

    // The previous paint, for keeping the right end in place.
    int m_prevWidth = -1;
    int m_prevPitch = -1;

    QPoint m_cursor { -1, -1 };
    int m_updateLock = 0;
    QImage m_image;
};

} // namespace zeb
