#pragma once
// The small pictures of the views, drawn once at first use: "CHART" (the
// chart icon of the quote list), "tick_up" and "tick_down" (the tile
// backgrounds of a rise and a fall), "ARROW_UP3" and "ARROW_DOWN3" (profit
// and loss marks of the closed trades). An unknown name gives a null image.

#include <QImage>

namespace zeb {

const QImage& ViewImage(const char* Name);

} // namespace zeb
