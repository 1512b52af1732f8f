#!/usr/bin/env python3
"""Writes the line preview's colour maps (COLMAP/*.cmp) from published colour scales: the piecewise-linear
segment tables of matplotlib's "bone", "gray", "bwr", "seismic" and "jet" maps (matplotlib's _cm.py, BSD-style
licence). Each file is a description line followed by 256 lines "red, green, blue" on 0..1, darkest or
most negative first. Standard library only; run it from this folder to make the files again."""

import os

ENTRIES = 256

# Each channel: (x, value below x, value above x) anchors on 0..1, as matplotlib gives them.
SCALES = {
    "bone": (
        "Bone: black through blue-grey to white",
        {
            "red": [(0.0, 0.0, 0.0), (0.746032, 0.652778, 0.652778), (1.0, 1.0, 1.0)],
            "green": [(0.0, 0.0, 0.0), (0.365079, 0.319444, 0.319444), (0.746032, 0.777778, 0.777778),
                      (1.0, 1.0, 1.0)],
            "blue": [(0.0, 0.0, 0.0), (0.365079, 0.444444, 0.444444), (1.0, 1.0, 1.0)],
        },
    ),
    "gray": (
        "Gray: black to white",
        {c: [(0.0, 0.0, 0.0), (1.0, 1.0, 1.0)] for c in ("red", "green", "blue")},
    ),
    "bwr": (
        "Blue-white-red: negative blue, zero white, positive red",
        {
            "red": [(0.0, 0.0, 0.0), (0.5, 1.0, 1.0), (1.0, 1.0, 1.0)],
            "green": [(0.0, 0.0, 0.0), (0.5, 1.0, 1.0), (1.0, 0.0, 0.0)],
            "blue": [(0.0, 1.0, 1.0), (0.5, 1.0, 1.0), (1.0, 0.0, 0.0)],
        },
    ),
    "seismic": (
        "Seismic: dark blue, blue, white, red, dark red",
        {
            "red": [(0.0, 0.0, 0.0), (0.25, 0.0, 0.0), (0.5, 1.0, 1.0), (0.75, 1.0, 1.0), (1.0, 0.5, 0.5)],
            "green": [(0.0, 0.0, 0.0), (0.25, 0.0, 0.0), (0.5, 1.0, 1.0), (0.75, 0.0, 0.0), (1.0, 0.0, 0.0)],
            "blue": [(0.0, 0.3, 0.3), (0.25, 1.0, 1.0), (0.5, 1.0, 1.0), (0.75, 0.0, 0.0), (1.0, 0.0, 0.0)],
        },
    ),
    "jet": (
        "Jet: dark blue, blue, cyan, green, yellow, red, dark red",
        {
            "red": [(0.0, 0.0, 0.0), (0.35, 0.0, 0.0), (0.66, 1.0, 1.0), (0.89, 1.0, 1.0), (1.0, 0.5, 0.5)],
            "green": [(0.0, 0.0, 0.0), (0.125, 0.0, 0.0), (0.375, 1.0, 1.0), (0.64, 1.0, 1.0), (0.91, 0.0, 0.0),
                      (1.0, 0.0, 0.0)],
            "blue": [(0.0, 0.5, 0.5), (0.11, 1.0, 1.0), (0.34, 1.0, 1.0), (0.65, 0.0, 0.0), (1.0, 0.0, 0.0)],
        },
    ),
}


def channel(anchors, x):
    """The channel's value at x: linear between the anchors around it."""
    for (x0, _, y0), (x1, y1, _) in zip(anchors, anchors[1:]):
        if x0 <= x <= x1:
            return y0 if x1 == x0 else y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return anchors[-1][2]


def main():
    os.makedirs("COLMAP", exist_ok=True)
    for name, (description, table) in SCALES.items():
        lines = [description]
        for i in range(ENTRIES):
            x = i / (ENTRIES - 1)
            lines.append(", ".join("%.6f" % channel(table[c], x) for c in ("red", "green", "blue")))
        with open(os.path.join("COLMAP", name + ".cmp"), "w", newline="\n") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
