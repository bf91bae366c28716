#pragma once
// The few drawing operations the chart is made of, so that the same drawing
// goes to a QPainter on an image and, in the tests, to a recording of the
// calls, where geometry can be checked as numbers.
//
// Colours are 0x00BBGGRR, as the formulas give them. Coordinates are those of
// the current origin (SetOrigin): the top of the window being drawn.

#include "formula/LineCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zeb {

constexpr TFormulaColor kChartBlack = FormulaRgb(0, 0, 0);
constexpr TFormulaColor kChartWhite = FormulaRgb(255, 255, 255);
constexpr TFormulaColor kChartRed = FormulaRgb(255, 0, 0);
constexpr TFormulaColor kChartGreen = FormulaRgb(0, 201, 0);
constexpr TFormulaColor kChartCyan = FormulaRgb(0, 255, 255);
constexpr TFormulaColor kChartBlue = FormulaRgb(0, 0, 255);
// The system colours the chart was designed with.
constexpr TFormulaColor kChartBtnFace = FormulaRgb(240, 240, 240);
constexpr TFormulaColor kChartActiveBorder = FormulaRgb(180, 180, 180);

inline int ColorRed(TFormulaColor C)
{
    return static_cast<int>(C & 0xFF);
}
inline int ColorGreen(TFormulaColor C)
{
    return static_cast<int>((C >> 8) & 0xFF);
}
inline int ColorBlue(TFormulaColor C)
{
    return static_cast<int>((C >> 16) & 0xFF);
}

class TChartCanvas : public TLineCanvas {
public:
    // Drawing below goes to the rectangle (0, Top)-(Width, Top + Height) of
    // the target, clipped to it, with (0, 0) at its top left.
    virtual void SetOrigin(int Top, int Width, int Height) = 0;
    virtual void SetAntialiasing(bool On) = 0;

    // Pen (TLineCanvas) and brush: outlines take the pen, fills the brush.
    virtual void SetBrushColor(TFormulaColor Color) = 0;
    // Font name as the system calls it, size in points.
    virtual void SetFont(const char* Name, int Size) = 0;
    // Text drawn on a filled rectangle of Color, or without a background.
    virtual void SetTextBackground(bool Opaque, TFormulaColor Color) = 0;

    virtual void FillRect(const QRect& R, TFormulaColor Color) = 0;
    // The outline of R in Color, one pixel wide, inside R.
    virtual void FrameRect(const QRect& R, TFormulaColor Color) = 0;
    virtual void Line(int X1, int Y1, int X2, int Y2) = 0;
    virtual void Polyline(const QPoint* Points, int Count) = 0;
    // Outline with the pen, filled with the brush unless it is clear.
    virtual void Rectangle(const QRect& R) = 0;
    virtual void Ellipse(const QRect& R) = 0;
    // A gradient from From at the left edge to To at the right edge.
    virtual void GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To) = 0;
    // Text with its top left at (X, Y), in the font's colour.
    virtual void Text(int X, int Y, const QString& Text) = 0;
    virtual QSize TextExtent(const QString& Text) = 0;
    virtual void Image(int X, int Y, const QImage& Image) = 0;
};

// A QPainter on an image (or any paint device the painter was begun on).
// Given the image the painter draws on (32 bits a pixel), solid rectangles
// and straight one-pixel lines are written into it directly: most of a
// chart is such rectangles, and each one through the painter costs more than
// its pixels.
class TPainterCanvas : public TChartCanvas {
public:
    explicit TPainterCanvas(QPainter& Painter, QImage* Target = nullptr);

    void SetOrigin(int Top, int Width, int Height) override;
    void SetAntialiasing(bool On) override;
    void SetPenStyle(TPenStyle Style) override;
    void SetPenColor(TFormulaColor Color) override;
    void SetPenWidth(int Width) override;
    void SetBrushClear() override;
    void SetBrushColor(TFormulaColor Color) override;
    void SetFontColor(TFormulaColor Color) override;
    void SetFont(const char* Name, int Size) override;
    void SetTextBackground(bool Opaque, TFormulaColor Color) override;
    void FillRect(const QRect& R, TFormulaColor Color) override;
    void FrameRect(const QRect& R, TFormulaColor Color) override;
    void Line(int X1, int Y1, int X2, int Y2) override;
    void Polyline(const QPoint* Points, int Count) override;
    void Rectangle(const QRect& R) override;
    void Ellipse(const QRect& R) override;
    void GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To) override;
    void Text(int X, int Y, const QString& Text) override;
    QSize TextExtent(const QString& Text) override;
    void Image(int X, int Y, const QImage& Image) override;

private:
    void applyPen();
    // A solid one-pixel pen without anti-aliasing: straight lines of it are
    // rectangles, which the raster engine fills without stroking.
    bool plainPen() const { return m_penWidth == 1 && m_penStyle == TPenStyle::Solid && !m_antialiasing; }
    void fill(const QRect& R, TFormulaColor Color);
    QPainter& m_painter;
    uchar* m_bits = nullptr; // the target's pixels, when written directly
    qsizetype m_stride = 0;
    QRect m_clip; // in the target's coordinates
    int m_top = 0;
    bool m_antialiasing = false;
    // Fonts and their metrics by name and size, and laid-out texts by font and
    // text: the chart draws the same few fonts and mostly the same labels on
    // every paint, and finding a font or shaping a text costs more than
    // drawing it.
    struct TFontEntry {
        QFont Font;
        QFontMetrics Metrics;
        QHash<QString, QStaticText> Texts;
        QHash<QString, int> Widths;
    };
    const QStaticText& laidOut(const QString& Text);
    int widthOf(const QString& Text);
    std::unordered_map<std::string, std::unique_ptr<TFontEntry>>& fonts();
    TFontEntry* m_font = nullptr;
    TFormulaColor m_penColor = kChartWhite;
    int m_penWidth = 1;
    TPenStyle m_penStyle = TPenStyle::Solid;
    bool m_brushClear = true;
    TFormulaColor m_brushColor = kChartWhite;
    TFormulaColor m_fontColor = kChartWhite;
    bool m_textOpaque = false;
    TFormulaColor m_textBack = kChartBlack;
    bool m_penDirty = true;
};

// Every call, in order, with the state it was drawn in. Text extents are
// those of a fixed cell (CharWidth x CharHeight per character), so that the
// recorded geometry does not depend on the fonts of the machine.
class TRecordingCanvas : public TChartCanvas {
public:
    enum class TOp { Origin, Fill, Frame, Line, Polyline, Rectangle, Ellipse, Gradient, Text, Image };
    struct TCall {
        TOp Op;
        QRect Rect; // Fill, Frame, Rectangle, Ellipse, Gradient; Image: position and size; Origin
        std::vector<QPoint> Points; // Line (two), Polyline, Text (one)
        TFormulaColor Color
            = 0; // Fill/Frame: its colour; Line, Polyline, Rectangle, Ellipse: the pen; Text: the font
        TFormulaColor Color2 = 0; // Gradient: the end colour; Rectangle, Ellipse: the brush
        bool Filled = false; // Rectangle, Ellipse: brush not clear; Text: opaque
        int PenWidth = 1;
        TPenStyle PenStyle = TPenStyle::Solid;
        QString Text; // Text; Font name and size for the text as "Name/Size" in FontText
        QString Font;
        int Window = -1; // the origin's top when drawn
    };

    int CharWidth = 6;
    int CharHeight = 13;

    void SetOrigin(int Top, int Width, int Height) override;
    void SetAntialiasing(bool On) override { Antialiasing = On; }
    void SetPenStyle(TPenStyle Style) override { m_penStyle = Style; }
    void SetPenColor(TFormulaColor Color) override { m_penColor = Color; }
    void SetPenWidth(int Width) override { m_penWidth = Width; }
    void SetBrushClear() override { m_brushClear = true; }
    void SetBrushColor(TFormulaColor Color) override
    {
        m_brushClear = false;
        m_brushColor = Color;
    }
    void SetFontColor(TFormulaColor Color) override { m_fontColor = Color; }
    void SetFont(const char* Name, int Size) override;
    void SetTextBackground(bool Opaque, TFormulaColor Color) override
    {
        m_textOpaque = Opaque;
        m_textBack = Color;
    }
    void FillRect(const QRect& R, TFormulaColor Color) override;
    void FrameRect(const QRect& R, TFormulaColor Color) override;
    void Line(int X1, int Y1, int X2, int Y2) override;
    void Polyline(const QPoint* Points, int Count) override;
    void Rectangle(const QRect& R) override;
    void Ellipse(const QRect& R) override;
    void GradientRect(const QRect& R, TFormulaColor From, TFormulaColor To) override;
    void Text(int X, int Y, const QString& Text) override;
    QSize TextExtent(const QString& Text) override;
    void Image(int X, int Y, const QImage& Image) override;

    std::vector<TCall> Calls;
    bool Antialiasing = false;

    // The calls of one kind; the texts drawn.
    std::vector<const TCall*> Of(TOp Op) const;
    std::vector<QString> Texts() const;
    // The first text call whose text is Text, or null.
    const TCall* FindText(const QString& Text) const;

private:
    TCall& add(TOp Op);
    TFormulaColor m_penColor = kChartWhite;
    int m_penWidth = 1;
    TPenStyle m_penStyle = TPenStyle::Solid;
    bool m_brushClear = true;
    TFormulaColor m_brushColor = kChartWhite;
    TFormulaColor m_fontColor = kChartWhite;
    bool m_textOpaque = false;
    TFormulaColor m_textBack = kChartBlack;
    QString m_font;
    int m_top = 0;
};

} // namespace zeb
