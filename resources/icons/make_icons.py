#!/usr/bin/env python3
"""Draws the chart's drawicon bitmaps IC1.png .. IC21.png (16x16 RGBA).

Shapes are described as point-inside tests in pixel coordinates (0..16) and
sampled 4x4 per pixel, so edges come out smooth at this tiny size. Colours are
bright for a black chart background; the background is transparent. Standard
library only:

    python3 resources/icons/make_icons.py [OUTPUT_DIR]
"""

import math
import os
import struct
import sys
import zlib

SIZE = 16
SAMPLES = 4

RED = (255, 40, 40)
GREEN = (0, 220, 0)
YELLOW = (255, 230, 0)
CYAN = (0, 230, 230)
MAGENTA = (255, 60, 255)
WHITE = (255, 255, 255)
BLUE = (60, 140, 255)
ORANGE = (255, 150, 0)
BROWN = (150, 110, 60)


# ---------------------------------------------------------------- shapes


def polygon(points):
    """Even-odd fill of a closed polygon."""

    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            x1, y1 = points[i]
            x2, y2 = points[(i + 1) % n]
            if (y1 > y) != (y2 > y):
                cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
                if x < cross:
                    hit = not hit
        return hit

    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def segment(x1, y1, x2, y2, width):
    """A stroke of the given width between two points, with round ends."""
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy
    half = width / 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def flip_v(shape):
    """The shape upside down (an up arrow becomes a down arrow)."""
    return lambda x, y: shape(x, SIZE - y)


def flip_h(shape):
    return lambda x, y: shape(SIZE - x, y)


def star(cx, cy, r_out, r_in, points=5):
    corners = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(corners)


# The shapes of the icons, built from the pieces above.
ARROW_UP = polygon([(8, 1), (15, 8), (10.5, 8), (10.5, 15), (5.5, 15), (5.5, 8), (1, 8)])
THIN_ARROW_UP = union(segment(8, 2.5, 8, 14.5, 2.2), segment(8, 2, 3, 7, 2.2), segment(8, 2, 13, 7, 2.2))
CHEVRONS_UP = union(
    segment(2.5, 8, 8, 2.5, 2.4), segment(8, 2.5, 13.5, 8, 2.4),
    segment(2.5, 14, 8, 8.5, 2.4), segment(8, 8.5, 13.5, 14, 2.4))
TRIANGLE_UP = polygon([(8, 2), (15, 14), (1, 14)])
ARROW_RIGHT = polygon([(15, 8), (8, 1), (8, 5.5), (1, 5.5), (1, 10.5), (8, 10.5), (8, 15)])
FLAG = union(rect(2, 1, 3.6, 15), polygon([(3.6, 1.5), (14.5, 4.5), (3.6, 8.5)]))
DOT = disc(8, 8, 5.5)
CROSS = union(segment(3, 3, 13, 13, 3), segment(13, 3, 3, 13, 3))
CHECK = union(segment(2.5, 8.5, 6.5, 12.5, 3), segment(6.5, 12.5, 13.5, 3.5, 3))
DIAMOND = polygon([(8, 1), (15, 8), (8, 15), (1, 8)])
WARNING = TRIANGLE_UP
WARNING_MARK = union(polygon([(7, 6), (9, 6), (8.6, 10.5), (7.4, 10.5)]), disc(8, 12.3, 1.1))

# IC1 .. IC21: (layers drawn in order, each a shape and its colour).
ICONS = [
    [(ARROW_UP, RED)],                         # 1  buy: solid arrow up
    [(flip_v(ARROW_UP), GREEN)],               # 2  sell: solid arrow down
    [(THIN_ARROW_UP, RED)],                    # 3  line arrow up
    [(flip_v(THIN_ARROW_UP), GREEN)],          # 4  line arrow down
    [(CHEVRONS_UP, YELLOW)],                   # 5  double chevron up
    [(flip_v(CHEVRONS_UP), CYAN)],             # 6  double chevron down
    [(DOT, RED)],                              # 7  dots
    [(DOT, GREEN)],                            # 8
    [(DOT, YELLOW)],                           # 9
    [(DOT, CYAN)],                             # 10
    [(DOT, WHITE)],                            # 11
    [(FLAG, RED)],                             # 12 flags
    [(FLAG, GREEN)],                           # 13
    [(star(8, 8.5, 7.5, 3.1), YELLOW)],        # 14 star
    [(CROSS, RED)],                            # 15 cross
    [(CHECK, GREEN)],                          # 16 check
    [(ring(8, 8, 7, 4.6), YELLOW)],            # 17 circle
    [(DIAMOND, MAGENTA)],                      # 18 diamond
    [(TRIANGLE_UP, ORANGE)],                   # 19 triangle
    [(ARROW_RIGHT, BLUE)],                     # 20 arrow right
    [(WARNING, YELLOW), (WARNING_MARK, (0, 0, 0))],  # 21 warning sign
]


# ---------------------------------------------------------------- raster


def render(layers):
    """RGBA rows of one icon: each layer composited over the ones before."""
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * SIZE for _ in range(SIZE)]
    for shape, colour in layers:
        for y in range(SIZE):
            for x in range(SIZE):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                a = hits / (SAMPLES * SAMPLES)
                if a == 0:
                    continue
                r0, g0, b0, a0 = pixels[y][x]
                out_a = a + a0 * (1 - a)
                mix = [(c * a + c0 * a0 * (1 - a)) / out_a for c, c0 in zip(colour, (r0, g0, b0))]
                pixels[y][x] = (mix[0], mix[1], mix[2], out_a)
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for r, g, b, a in pixels[y]:
            row += bytes((round(r), round(g), round(b), round(a * 255)))
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\0" + row for row in rows)  # filter 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for number, layers in enumerate(ICONS, start=1):
        with open(os.path.join(out, "IC%d.png" % number), "wb") as f:
            f.write(png(render(layers)))
    print("wrote IC1.png .. IC%d.png to %s" % (len(ICONS), out))


if __name__ == "__main__":
    main()
