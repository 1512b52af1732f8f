"""Reference of the bridge-deck kriging: the experimental variogram, its exponential fit, the convex hull
and the ordinary-kriging grid, written independently with numpy and scipy.

Usage: bridge_deck_reference.py POINTS LAGS STEP LIMIT LENGTH SCALE NUGGET
POINTS holds "x,y,value" rows (metres). The grid is kriged with the LENGTH, SCALE and NUGGET given (the
fit of the program under test), so the grid compares without the two fits' own tolerances.
Prints one JSON object: variogram [[h, value], ...], fit [scale, length, nugget], grid [[x, y, v], ...],
columns, rows.
"""
import json
import sys

import numpy as np
from scipy.optimize import curve_fit
from scipy.spatial import ConvexHull


def variogram(x, y, v, lags):
    largest = np.sqrt((x.max() - x.min()) ** 2 + (y.max() - y.min()) ** 2) / 3.0
    step = largest / lags
    i, j = np.triu_indices(len(x), 1)
    d = np.sqrt((x[j] - x[i]) ** 2 + (y[j] - y[i]) ** 2)
    sq = (v[i] - v[j]) ** 2
    out = []
    h = 0.0
    while h <= largest:
        inside = (h - step <= d) & (d <= h + step)
        if inside.any():
            out.append([h, float(sq[inside].sum()) / (2.0 * int(inside.sum()))])
        h += step
    return out


def fit(samples):
    if not samples:
        return None
    h = np.array([s[0] for s in samples])
    g = np.array([s[1] for s in samples])
    model = lambda h, c0, c1, c2: c0 * (1 - np.exp(-h / c1)) + c2
    params, _ = curve_fit(model, h, g, p0=(1.0, 1.0, 1.0), maxfev=20000)
    return [float(p) for p in params]


def winding(polygon, px, py):
    w = 0
    n = len(polygon)
    for k in range(n):
        ax, ay = polygon[k]
        bx, by = polygon[(k + 1) % n]
        left = (bx - ax) * (py - ay) - (px - ax) * (by - ay)
        if ay <= py:
            if by > py and left > 0:
                w += 1
        elif by <= py and left < 0:
            w -= 1
    return w


def krige(x, y, v, step, limit, length, scale, nugget):
    gamma = lambda r: (1.0 - np.exp(-r / length)) * scale + nugget
    n = len(x)
    a = np.ones((n + 1, n + 1))
    a[:n, :n] = gamma(np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]))
    a[n, n] = 0.0
    w = np.linalg.solve(a, np.append(v, 0.0))
    hull = ConvexHull(np.column_stack([x, y]))
    polygon = [(x[k], y[k]) for k in hull.vertices]
    grid, columns, rows = [], 0, 0
    gx = x.min() + step
    while gx <= x.max() - step:
        columns += 1
        gy = y.min() + step
        while gy <= y.max() - step:
            if columns == 1:
                rows += 1
            if abs(winding(polygon, gx, gy)) == 1:
                r = np.sqrt((gx - x) ** 2 + (gy - y) ** 2)
                if (r <= limit).any():
                    value = float(gamma(r) @ w[:n] + w[n])
                    if not np.isnan(value):
                        grid.append([gx, gy, value])
            gy += step
        gx += step
    return grid, columns, rows


def main():
    points = np.loadtxt(sys.argv[1], delimiter=",", ndmin=2)
    lags = int(sys.argv[2])
    step, limit, length, scale, nugget = (float(a) for a in sys.argv[3:8])
    x, y, v = points[:, 0], points[:, 1], points[:, 2]
    samples = variogram(x, y, v, lags)
    grid, columns, rows = krige(x, y, v, step, limit, length, scale, nugget)
    print(json.dumps({"variogram": samples, "fit": fit(samples), "grid": grid, "columns": columns,
                      "rows": rows}))


main()
