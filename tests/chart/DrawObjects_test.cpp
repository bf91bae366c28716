// The geometry of the drawing objects, checked on a recording of the drawing
// calls in a plot of x 0..399 and y 20..220 showing the values 300 down to
// 100 (one value a row) at a pitch of 10.

#include "chart/ChartCanvas.h"
#include "chart/DrawObjects.h"

#include "Public/Codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeb::test {
namespace {

using TOp = TRecordingCanvas::TOp;

// Each pixel row is one value: row 20 is 300, row 220 is 100, so a row y shows 320 - y.
TObjectPlot plot()
{
    TObjectPlot p;
    p.Left = 0;
    p.Top = 20;
    p.Right = 399;
    p.Bottom = 220;
    p.TopValue = 300;
    p.BottomValue = 100;
    p.Pitch = 10;
    p.TextHeight = 13;
    return p;
}

// The object gets Kind and Text and is drawn with three points on a recording canvas, so each test
// reads the calls back in order.
TRecordingCanvas draw(int32_t Kind, QPoint P1, QPoint P2, QPoint P3 = {}, const std::string& Text = {})
{
    XXLine o;
    o.Kind = Kind;
    o.Text = Text;
    TRecordingCanvas rec;
    DrawObject(rec, o, { P1, P2, P3 }, plot());
    return rec;
}

struct TSeg {
    QPoint A, B;
    // Solid by default, so expected solid segments need not name their style.
    TPenStyle Style = TPenStyle::Solid;
};

std::vector<TSeg> lines(const TRecordingCanvas& Rec)
{
    std::vector<TSeg> out;
    for (const auto* c : Rec.Of(TOp::Line))
        out.push_back({ c->Points[0], c->Points[1], c->PenStyle });
    return out;
}

void expectLines(const TRecordingCanvas& Rec, const std::vector<TSeg>& Expected)
{
    const std::vector<TSeg> got = lines(Rec);
    // The counts must match before the segments are compared one by one, in drawing order.
    ASSERT_EQ(got.size(), Expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].A, Expected[i].A);
        EXPECT_EQ(got[i].B, Expected[i].B);
        EXPECT_EQ(got[i].Style, Expected[i].Style);
    }
}

// Row one: from (100,120) through (200,70) the line climbs 50 rows per 100 pixels, so it meets the
// top row 20 at x 300.
TEST(DrawObjects, RaysAreCutAtThePlotEdges)
{
    struct TRow {
        QPoint P, Q;
        bool Drawn;
        QPoint End;
    };
    const TRow rows[] = {
        { { 100, 120 }, { 200, 70 }, true, { 300, 20 } }, // up to the top edge
        { { 100, 120 }, { 110, 220 }, true, { 110, 220 } }, // down to the bottom edge
        { { 300, 200 }, { 350, 190 }, true, { 399, 180 } }, // leaves by the right edge first
        { { 200, 70 }, { 100, 120 }, true, { 0, 170 } }, // and by the left one
        { { 100, 120 }, { 100, 50 }, false, {} }, // same x
        { { 100, 120 }, { 200, 120 }, false, {} }, // same y
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.P.x() << "," << r.P.y() << " -> " << r.Q.x() << "," << r.Q.y());
        QPoint end;
        EXPECT_EQ(RayEnd(r.P, r.Q, plot(), end), r.Drawn);
        if (r.Drawn) {
            EXPECT_EQ(end, r.End);
        }
    }
}

TEST(DrawObjects, TrendLineRunsFromEdgeToEdge)
{
    // The line is extended both ways: backwards to the left edge at (0,170), forwards to the top
    // at (300,20).
    expectLines(draw(okTrendLine, { 100, 120 }, { 200, 70 }), { { { 0, 170 }, { 300, 20 } } });
    // A purely horizontal or vertical movement shows nothing.
    EXPECT_TRUE(lines(draw(okTrendLine, { 100, 120 }, { 200, 120 })).empty());
    EXPECT_TRUE(lines(draw(okTrendLine, { 100, 120 }, { 100, 50 })).empty());
}

TEST(DrawObjects, SpeedResistanceLines)
{
    // P2 is 120 rows above P1 (100,200); the dotted lines pass 40 and 80 rows above P1 at x 200,
    // reaching (399,80) and (325,20), and the solid one goes through P2 to (250,20).
    const TRecordingCanvas rec = draw(okSpeedLines, { 100, 200 }, { 200, 80 });
    expectLines(rec,
        { { { 100, 200 }, { 399, 80 }, TPenStyle::Dot }, { { 100, 200 }, { 325, 20 }, TPenStyle::Dot },
            { { 100, 200 }, { 250, 20 }, TPenStyle::Solid } });
    const auto* a = rec.FindText(QStringLiteral("3:1"));
    const auto* b = rec.FindText(QStringLiteral("3:2"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Points[0], QPoint(200, 160)); // a third of the way down to P2
    EXPECT_EQ(b->Points[0], QPoint(200, 120));
}

// For ratio 2 the rays go through (200,150) and (150,100), that is 1/2 of the height and 1/2 of
// the width, and reach (399,51) and (190,20).
TEST(DrawObjects, GannFan)
{
    const TRecordingCanvas rec = draw(okGannFan, { 100, 200 }, { 200, 100 });
    const std::vector<TSeg> got = lines(rec);
    ASSERT_EQ(got.size(), 3u + 8u);
    // The vertical up to the top (P2 is above), the horizontal to the right
    // edge, the ray through P2; then two dotted rays for each of 2, 3, 4, 8.
    expectLines(rec,
        { { { 100, 200 }, { 100, 20 } }, { { 100, 200 }, { 399, 200 } }, { { 100, 200 }, { 280, 20 } },
            { { 100, 200 }, { 399, 51 }, TPenStyle::Dot }, { { 100, 200 }, { 190, 20 }, TPenStyle::Dot },
            { { 100, 200 }, { 399, 101 }, TPenStyle::Dot }, { { 100, 200 }, { 159, 20 }, TPenStyle::Dot },
            { { 100, 200 }, { 399, 125 }, TPenStyle::Dot }, { { 100, 200 }, { 145, 20 }, TPenStyle::Dot },
            { { 100, 200 }, { 399, 164 }, TPenStyle::Dot }, { { 100, 200 }, { 122, 20 }, TPenStyle::Dot } });
    std::vector<QPoint> at;
    for (const auto* c : rec.Of(TOp::Text))
        at.push_back(c->Points[0]);
    // Each ratio puts two labels, at the two points its rays pass through; index 6 is the first
    // label of ratio 8, at (200,188).
    const std::vector<QPoint> expected = { { 200, 150 }, { 150, 100 }, { 200, 167 }, { 133, 100 },
        { 200, 175 }, { 125, 100 }, { 200, 188 }, { 112, 100 } };
    EXPECT_EQ(at, expected);
    EXPECT_EQ(rec.Texts()[6], QStringLiteral("8:1"));
}

// P2 straight above P1, to its left, or to its left and below: each gives no line and no label.
TEST(DrawObjects, FansDrawnFromRightToLeftShowNothing)
{
    for (int32_t kind : { okGannFan, okSpeedLines }) {
        SCOPED_TRACE(kind);
        for (QPoint p2 : { QPoint(100, 80), QPoint(50, 80), QPoint(50, 250) }) {
            const TRecordingCanvas rec = draw(kind, { 100, 200 }, p2);
            EXPECT_TRUE(rec.Of(TOp::Line).empty());
            EXPECT_TRUE(rec.Of(TOp::Text).empty());
        }
    }
}

// P1 (100,200) is value 120 and P2 (300,100) is value 220, so the solid lines are the base and
// 100%, and a ratio r sits 100r values above the base.
TEST(DrawObjects, RatioLinesInsideThePlotOnly)
{
    struct TRow {
        int32_t Kind;
        std::vector<int> DottedY;
        std::vector<const char*> Labels;
    };
    const TRow rows[] = {
        // 2.0, 2.382 and 2.618 of the way fall above the plot.
        { okGoldenSection, { 177, 162, 150, 139, 120, 62, 39 },
            { "  Base 120.000", "100.0% 220.000", " 23.6% 143.600", " 38.2% 158.200", " 50.0% 170.000",
                " 61.8% 181.800", " 80.9% 200.900", "138.2% 258.200", "161.8% 281.800" } },
        { okPercentLines, { 175, 167, 150 },
            { "  Base 120.000", "100.0% 220.000", " 25.0% 145.000", " 33.3% 153.300", " 50.0% 170.000" } },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Kind);
        const TRecordingCanvas rec = draw(r.Kind, { 100, 200 }, { 300, 100 });
        std::vector<int> solid, dotted;
        for (const TSeg& s : lines(rec)) {
            EXPECT_EQ(s.A.x(), 0); // across the plot
            EXPECT_EQ(s.B.x(), 399);
            (s.Style == TPenStyle::Dot ? dotted : solid).push_back(s.A.y());
        }
        // Solid lines come first in the list only because the base and 100% lines are checked
        // separately from the dotted levels.
        EXPECT_EQ(solid, (std::vector<int> { 200, 100 }));
        EXPECT_EQ(dotted, r.DottedY);
        const std::vector<QString> texts = rec.Texts();
        ASSERT_EQ(texts.size(), r.Labels.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].toStdString(), r.Labels[i]);
        // Each label sits above its line, at the left.
        const auto* base = rec.FindText(QStringLiteral("  Base 120.000"));
        // The label's left is 2 pixels in, and its top is the text height of 13 plus 1 row above
        // the line.
        EXPECT_EQ(base->Points[0], QPoint(2, 200 - 13 - 1));
    }
}

TEST(DrawObjects, ArcIsTheHalfEllipseFromP1ThroughP2)
{
    struct TRow {
        const char* Where;
        QPoint P2;
        QPoint End;
    };
    // P1 (100, 100); the semi-axes are 40 and 20.
    const TRow rows[] = {
        { "below left: left half", { 60, 120 }, { 100, 140 } },
        { "below right: lower half", { 140, 120 }, { 180, 100 } },
        { "above left: upper half", { 60, 80 }, { 20, 100 } },
        { "above right: right half", { 140, 80 }, { 100, 60 } },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Where);
        const TRecordingCanvas rec = draw(okArc, { 100, 100 }, r.P2);
        const auto arcs = rec.Of(TOp::Polyline);
        ASSERT_EQ(arcs.size(), 1u);
        const std::vector<QPoint>& pts = arcs[0]->Points;
        // An odd count gives a middle point, and that point must be P2.
        ASSERT_EQ(pts.size() % 2, 1u);
        EXPECT_EQ(pts.front(), QPoint(100, 100));
        EXPECT_EQ(pts[pts.size() / 2], r.P2);
        EXPECT_EQ(pts.back(), r.End);
    }
}

TEST(DrawObjects, FibonacciTimeLines)
{
    // The bar under x 55 starts at 50; its centre less one is 54.
    const TRecordingCanvas rec = draw(okFibonacciTime, { 10, 100 }, { 55, 150 });
    std::vector<int> xs;
    for (const TSeg& s : lines(rec)) {
        EXPECT_EQ(s.A.y(), 20);
        EXPECT_EQ(s.B.y(), 220);
        xs.push_back(s.A.x());
    }
    EXPECT_EQ(
        xs, (std::vector<int> { 54, 54, 64, 74, 94, 124, 174, 254, 384 })); // 55 bars on is past the edge
    const std::vector<QString> texts = rec.Texts();
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts.back(), QStringLiteral("34"));
    // Each label sits 2 pixels right of its line, on the plot's top row.
    EXPECT_EQ(rec.FindText(QStringLiteral("34"))->Points[0], QPoint(386, 20));
}

TEST(DrawObjects, TextInItsColour)
{
    // The object keeps its text in GBK; the recording holds it as a QString.
    const TRecordingCanvas rec = draw(okText, { 120, 90 }, {}, {}, Utf8ToGbk("支撑位"));
    const auto* t = rec.FindText(QStringLiteral("支撑位"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Points[0], QPoint(120, 90));
    EXPECT_EQ(t->Color, kObjectColor);
}

// The arrow gives three lines; the time cycles repeat every 50 pixels from 100, and 400 would be
// past the right edge.
TEST(DrawObjects, KindsOnlyTheRendererKnows)
{
    struct TRow {
        int32_t Kind;
        QPoint P1, P2, P3;
        int Lines;
        int Rectangles;
    };
    const TRow rows[] = {
        { okSegment, { 100, 120 }, { 200, 70 }, {}, 1, 0 },
        { okArrow, { 100, 120 }, { 200, 70 }, {}, 3, 0 },
        { okRay, { 100, 120 }, { 100, 70 }, {}, 1, 0 }, // vertical
        { okChannel, { 100, 120 }, { 200, 70 }, { 100, 170 }, 2, 0 },
        { okChannelSegment, { 100, 120 }, { 200, 70 }, { 100, 170 }, 2, 0 },
        { okTimeCycles, { 100, 120 }, { 150, 70 }, {}, 6, 0 }, // 100, 150, ... 350
        { okTimeLines, { 5, 120 }, { 150, 70 }, {}, 11, 0 }, // 1 to 37 bars on
        { okRectangle, { 200, 120 }, { 100, 70 }, {}, 0, 1 },
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Kind);
        const TRecordingCanvas rec = draw(r.Kind, r.P1, r.P2, r.P3);
        EXPECT_EQ(static_cast<int>(rec.Of(TOp::Line).size()), r.Lines);
        EXPECT_EQ(static_cast<int>(rec.Of(TOp::Rectangle).size()), r.Rectangles);
    }
    // A vertical ray goes down through P2 to the bottom row 220, so the ray kind draws vertical
    // lines that RayEnd rejects.
    expectLines(draw(okRay, { 100, 120 }, { 100, 170 }), { { { 100, 120 }, { 100, 220 } } });
    // The rectangle is rebuilt from its two corners, so P1 below-right and P2 above-left still
    // give top-left (100,70).
    EXPECT_EQ(draw(okRectangle, { 200, 120 }, { 100, 70 }).Of(TOp::Rectangle)[0]->Rect,
        QRect(QPoint(100, 70), QPoint(200, 120)));
}

// The bar is 500 plus X divided by the pitch of 7: X 70 gives 510, X 749 gives 607.
TEST(DrawObjects, PixelsToBarsAndPrices)
{
    // The plot of a main window: rows 15 to 216 (bottom one past the last),
    // values 301 down to 100.
    const QRect plotRect(QPoint(0, 15), QPoint(746, 216));
    struct TRow {
        int X;
        float Y;
        int Bar;
        float Price;
    };
    const TRow rows[] = {
        { 0, 15, 500, 301 }, { 6, 216, 500, 100 }, // still bar 500 at a pitch of 7
        { 70, 115.5f, 510, 200.5f }, { 749, 0, 607, 316 }, // the third point, left at (0, 0), converts alike
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.X);
        int32_t bar = 0;
        float price = 0;
        PixelToBarPrice(r.X, r.Y, plotRect, 301, 100, 7, 500, bar, price);
        EXPECT_EQ(bar, r.Bar);
        EXPECT_FLOAT_EQ(price, r.Price);
    }
}

} // namespace
} // namespace zeb::test
