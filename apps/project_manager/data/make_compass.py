#!/usr/bin/env python3
"""Draws Compass.png, the map's north arrow: a compass rose of eight points in a ring with an "N" above
north, 64 x 64 RGBA on a transparent ground. Standard library only: every pixel is sampled 4 x 4 times
against the shapes below, so the edges come out smooth. Run it from this folder to make the file again."""

import math
import struct
import zlib

SIZE = 64
SAMPLES = 4
CENTRE = (SIZE / 2, SIZE / 2 + 3)


def point_in_polygon(x, y, polygon):
    inside = False
    j = len(polygon) - 1
    for i, (xi, yi) in enumerate(polygon):
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def near_segment(x, y, a, b, half_width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half_width


def rose_point(angle_deg, length, half_width):
    """The two halves of one point of the rose: (left half, right half) as triangles."""
    cx, cy = CENTRE
    a = math.radians(angle_deg)
    tip = (cx + length * math.sin(a), cy - length * math.cos(a))
    left = (cx + half_width * math.sin(a - math.pi / 2), cy - half_width * math.cos(a - math.pi / 2))
    right = (cx + half_width * math.sin(a + math.pi / 2), cy - half_width * math.cos(a + math.pi / 2))
    return [CENTRE, left, tip], [CENTRE, tip, right]


DARK = (32, 32, 32, 255)
LIGHT = (255, 255, 255, 255)
NORTH = (176, 24, 24, 255)
RING = (64, 64, 64, 255)


def shapes():
    """Painted in order; a later shape covers an earlier one."""
    out = []
    for angle in (45, 135, 225, 315):
        left, right = rose_point(angle, 15, 4)
        out += [(left, DARK), (right, LIGHT)]
    for angle in (90, 180, 270, 0):
        left, right = rose_point(angle, 25, 6)
        colour = NORTH if angle == 0 else DARK
        out += [(left, colour), (right, LIGHT)]
    return out


def colour_at(x, y):
    cx, cy = CENTRE
    colour = None
    r = math.hypot(x - cx, y - cy)
    if 19 <= r <= 21:
        colour = RING
    for polygon, fill in shapes():
        if point_in_polygon(x, y, polygon):
            colour = fill
        # A thin dark outline keeps the white halves visible on a white map.
        for i in range(3):
            if near_segment(x, y, polygon[i], polygon[(i + 1) % 3], 0.45):
                colour = DARK
    # The letter N above the north point.
    n = [((28, 9), (28, 1)), ((28, 1), (36, 9)), ((36, 9), (36, 1))]
    if any(near_segment(x, y, a, b, 0.9) for a, b in n):
        colour = NORTH
    return colour


def render(colour=None, width=SIZE, height=SIZE):
    """RGBA rows of the image, each with its PNG filter byte; `colour` gives a pixel's colour (None for
    transparent) at a point, the compass's own by default."""
    colour = colour or colour_at
    rows = []
    for py in range(height):
        row = bytearray([0])
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c:
                        alpha = c[3] / 255.0
                        for k in range(3):
                            acc[k] += c[k] * alpha
                        acc[3] += alpha
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(int(round(acc[k] / acc[3])) for k in range(3)) + bytes([int(round(alpha * 255))])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(), 9))
    png += chunk(b"IEND", b"")
    with open("Compass.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
