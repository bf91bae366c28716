#pragma once
// The pen and font that ApplyLineAttributes sets up; the chart's canvas
// implements it.

#include <cstdint>

namespace zeb {

// Colours as the chart stores them: 0x00BBGGRR.
using TFormulaColor = uint32_t;

constexpr TFormulaColor FormulaRgb(int R, int G, int B)
{
    return static_cast<TFormulaColor>((R & 0xFF) | ((G & 0xFF) << 8) | ((B & 0xFF) << 16));
}

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

class TLineCanvas {
public:
    virtual ~TLineCanvas() = default;
    virtual void SetPenStyle(TPenStyle Style) = 0;
    virtual void SetPenColor(TFormulaColor Color) = 0;
    virtual void SetPenWidth(int Width) = 0;
    virtual void SetBrushClear() = 0;
    virtual void SetFontColor(TFormulaColor Color) = 0;
};

} // namespace zeb
