#!/usr/bin/env python3
"""Draws the images a KMZ export carries in its "kml/images" folder: the marker of each interpretation
style, the flag and tag icons and the logo shown in the corner of the viewer. Markers, flag and tag are
white with a dark edge, so the colour a style gives an icon tints them; the logo keeps its own colours.
Standard library only (the shape tests, sampling and PNG chunks of make_compass.py). Run it from this
folder to make the files again in kml/images."""

import math
import os
import struct
import zlib

from make_compass import chunk, near_segment, point_in_polygon, render

WHITE = (255, 255, 255, 255)
EDGE = (24, 24, 24, 255)
POLE = (70, 70, 70, 255)
EDGE_WIDTH = 0.9


def outlined(polygon):
    """A shape painted white with a dark edge: a function of (x, y) giving a colour or None."""

    def colour(x, y):
        n = len(polygon)
        if any(near_segment(x, y, polygon[i], polygon[(i + 1) % n], EDGE_WIDTH) for i in range(n)):
            return EDGE
        return WHITE if point_in_polygon(x, y, polygon) else None

    return colour


def regular(sides, radius, rotation_deg, centre=(16, 16)):
    cx, cy = centre
    return [(cx + radius * math.sin(math.radians(rotation_deg + 360 * i / sides)),
             cy - radius * math.cos(math.radians(rotation_deg + 360 * i / sides))) for i in range(sides)]


def star(points, outer, inner, centre=(16, 16)):
    cx, cy = centre
    out = []
    for i in range(2 * points):
        r = outer if i % 2 == 0 else inner
        a = math.radians(180 * i / points)
        out.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return out


def circle(x, y):
    r = math.hypot(x - 16, y - 16)
    if r <= 11:
        return WHITE if r < 11 - 2 * EDGE_WIDTH else EDGE
    return None


def cross(arms):
    """A plus (arms at 0 and 90 degrees) or an X (at 45 and 135) as two outlined bars."""
    bars = []
    for angle in arms:
        a = math.radians(angle)
        along = (math.cos(a), math.sin(a))
        side = (-along[1], along[0])
        bars.append([(16 + 12 * along[0] * s + 3 * side[0] * t, 16 + 12 * along[1] * s + 3 * side[1] * t)
                     for s, t in ((-1, -1), (1, -1), (1, 1), (-1, 1))])

    def colour(x, y):
        inside = [point_in_polygon(x, y, bar) for bar in bars]
        if any(inside):
            # The edge of a bar shows only where the other bar does not cover it.
            for bar, other in ((bars[0], 1), (bars[1], 0)):
                if inside[other]:
                    continue
                if any(near_segment(x, y, bar[i], bar[(i + 1) % 4], EDGE_WIDTH) for i in range(4)):
                    return EDGE
            return WHITE
        for bar in bars:
            if any(near_segment(x, y, bar[i], bar[(i + 1) % 4], EDGE_WIDTH) for i in range(4)):
                return EDGE
        return None

    return colour


def flag(x, y):
    # The pole stands at x = 16 with its foot 4 pixels above the bottom edge: the style's hot spot.
    if near_segment(x, y, (16, 28), (16, 3), 1.2):
        return POLE
    return outlined([(17, 4), (30, 8), (17, 13)])(x, y)


def tag(x, y):
    # A luggage tag hanging from its tip, 9 pixels from the left and 8 from the top: the style's hot spot.
    body = [(9, 8), (17, 4), (29, 16), (21, 28), (5, 12)]
    if math.hypot(x - 12, y - 10) <= 1.6:
        return None  # the string hole
    return outlined(body)(x, y)


LOGO_WIDTH, LOGO_HEIGHT = 96, 40
LOGO_GROUND = (20, 44, 84, 230)
LOGO_WAVE = (120, 200, 255, 255)
LOGO_TARGET = (255, 196, 40, 255)


def logo(x, y):
    """A radar section: a dark panel, the ground line, three reflection hyperbolas over a buried target."""
    inset = 4
    if not (0 <= x <= LOGO_WIDTH and 0 <= y <= LOGO_HEIGHT):
        return None
    # Rounded panel.
    cx = min(max(x, inset), LOGO_WIDTH - inset)
    cy = min(max(y, inset), LOGO_HEIGHT - inset)
    if math.hypot(x - cx, y - cy) > inset:
        return None
    if near_segment(x, y, (6, 10), (LOGO_WIDTH - 6, 10), 0.8):
        return LOGO_WAVE
    apex = LOGO_WIDTH / 2
    if math.hypot(x - apex, y - 16) <= 2.5:
        return LOGO_TARGET
    for depth in (16, 22, 28):
        # A flattened hyperbola with its apex at the depth, its arms going down, as a buried target
        # shows in a radar section.
        curve = depth - 14 + math.sqrt(14 ** 2 + ((x - apex) * 0.45) ** 2)
        if 8 <= x <= LOGO_WIDTH - 8 and abs(y - curve) < 1.1 and y < LOGO_HEIGHT - 4:
            return LOGO_WAVE
    return LOGO_GROUND


def write_png(path, colour_at, width=32, height=32):
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(render(colour_at, width, height), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


IMAGES = {
    "marker_square.png": outlined(regular(4, 14, 45)),
    "marker_circle.png": circle,
    "marker_uptriangle.png": outlined(regular(3, 13, 0, (16, 18))),
    "marker_downtriangle.png": outlined(regular(3, 13, 180, (16, 14))),
    "marker_X.png": cross((45, 135)),
    "marker_plus.png": cross((0, 90)),
    "marker_star.png": outlined(star(5, 14, 6, (16, 17))),
    "flag.png": flag,
    "tag.png": tag,
}


def main():
    folder = os.path.join("kml", "images")
    os.makedirs(folder, exist_ok=True)
    for name, colour_at in IMAGES.items():
        write_png(os.path.join(folder, name), colour_at)
    write_png(os.path.join(folder, "ORLO_logo.png"), logo, LOGO_WIDTH, LOGO_HEIGHT)


if __name__ == "__main__":
    main()
