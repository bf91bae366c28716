// The drawicon bitmaps ship inside the chart library.

#include "chart/ChartIcons.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace zeb {
namespace {

TEST(ChartIcons, EveryIconLoadsAsItsOwnVisibleBitmap)
{
    InitChartIcons();
    InitChartIcons(); // a second call is harmless
    std::set<QByteArray> seen;
    for (int i = 1; i <= kChartIconCount; ++i) {
        SCOPED_TRACE(i);
        const QImage image(QString(":/icons/IC%1").arg(i));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), kChartIconSize);
        EXPECT_EQ(image.height(), kChartIconSize);
        // Something is drawn, on a background the chart shows through.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        int opaque = 0, clear = 0;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const int alpha = qAlpha(argb.pixel(x, y));
                opaque += alpha == 255;
                clear += alpha == 0;
            }
        EXPECT_GE(opaque, 20);
        EXPECT_GE(clear, 20);
        // No two numbers share a picture.
        EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(argb.constBits()),
                                    static_cast<qsizetype>(argb.sizeInBytes())))
                        .second);
    }
    EXPECT_TRUE(QImage(QString(":/icons/IC%1").arg(kChartIconCount + 1)).isNull());
}

} // namespace
} // namespace zeb
