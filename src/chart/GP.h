#pragma once
// TGP: the chart control. The K-lines of one product and period with their
// indicators, in a stack of up to ten windows over one time axis. Window 0
// owns the input series (date, time, open, high, low, close); windows 1 to 9
// read them through it. Every paint draws all shown windows into one image
// and puts that on the screen. The mouse scrolls, drags window borders,
// moves the cross-hair and places drawing objects; the keys switch windows,
// zoom and move a keyboard cross-hair; a popup menu offers the rest.

#include "chart/ChartWindow.h"
#include "chart/Indicators.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

class QMenu;

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeb {

class TChartCanvas;
class TIndicators;
class TSYSResources;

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

// The area of the control under a point. The K-line view has only the
// windows (wsGS1 + window index), the borders between them (wsKSize) and the
// bottom strip (wsTab).
enum class TWeiStyle {
    wsNone,
    wsFS,
    wsVol,
    wsKx,
    wsGS1,
    wsGS2,
    wsGS3,
    wsGS4,
    wsGS5,
    wsGS6,
    wsGS7,
    wsGS8,
    wsGS9,
    wsGS10,
    wsFSize,
    wsKSize,
    wsInfo,
    wsFenJia,
    wsBTab,
    wsBSize,
    wsTab
};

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
    int LeftBar()
    {
        settle();
        return m_leftBar;
    }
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
    // A live quote's work waits for the next paint; these give what that
    // paint will show.
    TChartWindow& Window(int Index)
    {
        settle();
        return win(Index);
    }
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

    // ---- mouse, zoom and drawing objects
    // Sets WeiStyle, HitWindow and the mouse cursor for the point (x, y).
    void HitTest(int X, int Y);
    TWeiStyle WeiStyle() const { return m_weiStyle; }
    int HitWindow() const { return m_hitWindow; }
    int WindowTop(int Index) const;
    // Twice the pitch while six pitches fit the width; half of it down to 1.
    void ZoomIn();
    void ZoomOut();
    // The next press and release in the main window place an object of Kind
    // in Color (LineColor when 0).
    void StartDrawing(int32_t Kind, TFormulaColor Color);
    bool Drawing() const { return m_drawing; }
    // Empties every window's objects.
    void ClearDrawings();
    // The popup menu (built on first use); its indicator submenus are left
    // empty for OnFillIndicatorMenus.
    QMenu* PopupMenu();

    // ---- indicators: the set is shared by every chart, the names shown are
    // this chart's own
    TChartIndicatorList IndicatorList;
    std::vector<std::string>& IndicatorNames() { return IndicatorList.IndicatorNames; }
    // Only the first call has an effect: it stores the set and hooks the
    // popup to it (the indicator submenus offer the set, "删除指标" opens the
    // list, "保存模板" writes TemplateFile).
    void SetIndicatorSet(TIndicators* Set);
    bool AddIndicator(std::string_view Name, bool Apply)
    {
        return IndicatorList.AddIndicator(*this, Name, Apply);
    }
    void ApplyIndicators() { IndicatorList.ApplyIndicators(*this); }
    bool ShowIndicatorList() { return IndicatorList.ShowIndicatorList(*this, Resources, this); }
    std::string TemplateFile;
    // For the dialogs' texts; not owned.
    TSYSResources* Resources = nullptr;

    // ---- painting
    // The paint pipeline, skipped while hidden or between BeginUpdate and
    // EndUpdate; the picture is kept in Image(). The windows' picture is
    // kept between paints: Redraw draws it afresh, RedrawCursor only the
    // title lines, the cross-hair and an object being placed over it.
    void Redraw();
    void RedrawCursor();
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate();
    // Paints the whole control onto Canvas whatever its visibility: the
    // horizontal scale, then every shown window; PaintPicture and
    // PaintCursor are its two layers.
    void PaintTo(TChartCanvas& Canvas);
    void PaintPicture(TChartCanvas& Canvas);
    void PaintCursor(TChartCanvas& Canvas);
    // Both layers in one image, drawn afresh even while hidden (for files and
    // tests).
    const QImage& RenderImage();
    // Both layers in one image as they stand (made when asked for).
    const QImage& Image();
    // Where the layer over the picture draws now: the title lines and, with
    // the cross-hair on, its line, column and boxes.
    QRegion CursorRegion();
    // How often the windows' picture has been drawn onto the image.
    int PictureCount() const { return m_pictureCount; }

    std::function<void(TGP* Sender, double Open, double High, double Low, double Close, double DateTime)>
        OnShowKLineEvent;
    std::function<void(TGP* Sender, TWeiStyle Area)> OnGPDBClick;
    std::function<void(TGP* Sender)> OnMouseWheelUp;
    std::function<void(TGP* Sender)> OnMouseWheelDown;
    // Enter with the cross-hair on: the bar's date-time and close.
    std::function<void(TGP* Sender, double DateTime, double Close)> OnGPDate;

    // What the indicator set does from the popup menu: "删除指标", "保存模板",
    // and filling the indicator submenus (children of the menu, cleared
    // before each popup) just before the menu shows.
    std::function<void()> OnShowIndicatorList;
    std::function<void()> OnSaveTemplate;
    std::function<void(QMenu* Menu)> OnFillIndicatorMenus;
    // The shared indicator set was changed and saved from this chart (the
    // formula editor's "另存为指标"): every chart applies it. Unset: this chart.
    std::function<void()> OnIndicatorSetChanged;
    // Asks for the text (GBK), colour and font size of a text object; false
    // when cancelled. Unset: the add-text dialog.
    std::function<bool(std::string& Text, TFormulaColor& Color, int& FontSize)> AskText;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    TChartWindow& win(int Index) { return *m_windows.at(static_cast<std::size_t>(Index)); }
    TGS& gs(int Index) { return win(Index).Gs; }
    // Runs the windows' formulas when a live quote left them behind.
    void runPending();
    // runPending, and the picture drawn where Redraw would have drawn it.
    void settle();
    void layoutWindows();
    void resizeWindows();
    void computeScale(int W);
    void applyWindowFlags();
    void render();
    bool cursorOn() const;
    void keyboardCursor(int Step);
    // Keeps a point of an object being placed inside the main window's plot.
    QPoint confined(QPoint P) const;
    void finishObject();
    void drawPending(TChartCanvas& Canvas);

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
    QRegion m_cursorRegion; // what the last paint of the layer covered
    // The windows without title lines and cross-hair.
    QImage m_picture;
    bool m_pictureValid = false;
    bool m_imageValid = false;
    int m_pictureCount = 0;
    bool m_runPending = false; // live quotes since the formulas last ran

    // Mouse.
    QPoint m_press { -1, -1 };
    TWeiStyle m_weiStyle = TWeiStyle::wsNone;
    int m_hitWindow = -1;
    int m_hitBorder = -1; // wsKSize: the window below the border
    TWeiStyle m_pressArea = TWeiStyle::wsNone;
    int m_pressBorder = -1;

    // The object being placed: its points in control pixels.
    bool m_drawing = false;
    XXLine m_pending;
    struct TPendingPoint {
        int X = 0;
        float Y = 0;
    };
    std::array<TPendingPoint, 3> m_points {};
    int m_placed = 0;

    QMenu* m_menu = nullptr;
};

} // namespace zeb
