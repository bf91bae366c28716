#pragma once
// The bitmaps of the drawicon output, ":/icons/IC1" .. ":/icons/IC21", 16x16,
// drawn with their top-left corner at the given point.

namespace zeb {

inline constexpr int kChartIconCount = 21;
inline constexpr int kChartIconSize = 16;

// Registers the icon resources. They live in a static library, whose
// resource initialiser the linker would otherwise drop; call it once before
// the first chart paints. Further calls do nothing.
void InitChartIcons();

} // namespace zeb
