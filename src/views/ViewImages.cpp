/*
 * Draws the views' small images with QPainter and serves them by name from a static map; it also
 * holds IsChartlessSymbol. All five images are drawn together on the first ViewImage call and then
 * kept for the rest of the program, so every returned reference stays valid.
 */
#include "views/ViewImages.h"

#include "views/ViewEvents.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstring>
#include <map>
#include <string>

namespace zeb {

bool IsChartlessSymbol(const std::string& Symbol)
{
    // An exact, case-sensitive comparison, unlike the panel's symbol lookups.
    return Symbol == "USDCNY" || Symbol == "USDX";
}

namespace {

// A small candlestick chart: two candles and a trend line.
QImage drawChartIcon()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(1, 14, 14, 14);
    p.drawLine(1, 1, 1, 14);
    p.setPen(QColor(0xC0, 0x00, 0x00));
    p.drawLine(5, 3, 5, 12);
    p.fillRect(4, 5, 3, 5, QColor(0xE0, 0x20, 0x20));
    p.setPen(QColor(0x00, 0x80, 0x00));
    p.drawLine(10, 5, 10, 13);
    p.fillRect(9, 7, 3, 4, QColor(0x00, 0xA0, 0x00));
    p.setPen(QPen(QColor(0x20, 0x40, 0xC0), 1));
    p.drawLine(2, 11, 6, 6);
    p.drawLine(6, 6, 10, 9);
    p.drawLine(10, 9, 14, 3);
    return img;
}

// A dark gradient tinted red (rise) or green (fall), with a chart mark in the
// upper right corner where a click opens a chart.
QImage drawTickBackground(bool Up)
{
    // 194 x 108 is the tile's inner area (198 x 112 less 2 pixels on each side), so the tile
    // paints it unscaled. No transparent fill is needed because the gradient covers every pixel.
    QImage img(194, 108, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    if (Up) {
        g.setColorAt(0, QColor(0x70, 0x10, 0x10));
        g.setColorAt(0.5, QColor(0x40, 0x08, 0x08));
        g.setColorAt(1, QColor(0x20, 0x04, 0x04));
    } else {
        g.setColorAt(0, QColor(0x10, 0x58, 0x20));
        g.setColorAt(0.5, QColor(0x08, 0x34, 0x10));
        g.setColorAt(1, QColor(0x04, 0x1C, 0x08));
    }
    p.fillRect(img.rect(), g);
    // title band
    p.fillRect(0, 0, img.width(), 18, QColor(0, 0, 0, 70));
    // separator of the two halves
    p.setPen(QColor(255, 255, 255, 60));
    p.drawLine(img.width() / 2, 22, img.width() / 2, 66);
    p.drawLine(4, 67, img.width() - 4, 67);
    // chart mark, upper right
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 200), 1.2));
    // The mark starts 16 pixels from the right edge, which puts it inside the tile's chart corner
    // once the image is drawn at offset 2.
    const int x = img.width() - 16;
    p.drawLine(x, 14, x + 12, 14);
    p.drawLine(x, 3, x, 14);
    QPainterPath path;
    path.moveTo(x + 1, 12);
    path.lineTo(x + 5, 7);
    path.lineTo(x + 8, 10);
    path.lineTo(x + 12, 4);
    p.drawPath(path);
    return img;
}

QImage drawArrow(bool Up)
{
    QImage img(9, 9, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Up ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00));
    // Half-pixel coordinates with antialiasing keep the triangle's edges inside the 9 x 9 image.
    const QPointF up[3] = { { 4.5, 0.5 }, { 8.5, 8 }, { 0.5, 8 } };
    const QPointF down[3] = { { 0.5, 1 }, { 8.5, 1 }, { 4.5, 8.5 } };
    p.drawPolygon(Up ? up : down, 3);
    return img;
}

} // namespace

const QImage& ViewImage(const char* Name)
{
    static std::map<std::string, QImage> images;
    // The map is filled only while empty, so the drawing runs once.
    if (images.empty()) {
        images["CHART"] = drawChartIcon();
        images["tick_up"] = drawTickBackground(true);
        images["tick_down"] = drawTickBackground(false);
        images["ARROW_UP3"] = drawArrow(true);
        images["ARROW_DOWN3"] = drawArrow(false);
    }
    // An unknown name returns this static null image, so the caller still gets a reference that
    // stays valid.
    static const QImage none;
    const auto it = images.find(Name);
    return it == images.end() ? none : it->second;
}

} // namespace zeb
