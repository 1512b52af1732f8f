"""The slice viewer's first slice of a grid as a numpy/scipy user writes it: every line's .DT1 bytes read
with numpy, the default processing (dewow, the grid's mean trace removed, Stolt migration, envelope, the
automatic amplitude equalisation from the grid's per-sample minima and maxima), the traces averaged down
to the slice's cells, the first slice's time window averaged, and the lines interpolated onto the cells:
linearly between neighbouring lines within the interpolation limit and faded out over half the limit
beside a line, X lines and Y lines each, the larger of the two kept.

The stages are those of legacy_chain.py. The samples given are a placeholder; params name the lines
(path, x, traces, reduced, start, cross) and give samples, t0, dt, f, dx, v, res, limit, the window's
top and bottom (ns) and the data limits left, right, low and high (metres). The result is the cells,
[y][x].
"""
import importlib.util
import math
import pathlib

import numpy as np

_spec = importlib.util.spec_from_file_location(
    "kordel_opening_chain", pathlib.Path(__file__).resolve().with_name("legacy_chain.py")
)
_chain = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_chain)


def _window(p):
    s0 = math.trunc(p["t0"] - 1 + p["top"] / p["dt"])
    s1 = math.trunc(p["t0"] - 1 + p["bottom"] / p["dt"])
    if s0 == s1:
        s1 = s0 + 1
    return s0, s1 - s0, min(s1, p["samples"])


def _reduce(x, n):
    """Groups of whole traces averaged down to n values, half away from zero."""
    edges = np.floor(np.arange(n + 1) * (x.shape[0] / n)).astype(np.int64)
    sums = np.add.reduceat(x.astype(np.int64), edges[:-1], axis=0)
    counts = np.diff(edges)[:, None]
    return np.sign(sums) * ((2 * np.abs(sums) + counts) // (2 * counts))


def _cells(values, starts, cross, res, a0, na, c0, nc, limit):
    """Lines along axis a at positions cross, onto nc x na cells."""
    order = np.argsort(cross, kind="stable")
    cross = np.asarray(cross, np.float64)[order]
    v = np.full((len(order), na), np.nan)
    along = a0 + np.arange(na) * res
    for row, i in enumerate(order):
        k = np.rint((along - starts[i]) / res).astype(np.int64)
        ok = (k >= 0) & (k < values[i].size)
        v[row, ok] = values[i][k[ok]]
    at = c0 + np.arange(nc) * res
    hi = np.searchsorted(cross, at)
    lo = np.clip(hi - 1, 0, len(cross) - 1)
    hic = np.clip(hi, 0, len(cross) - 1)
    gap = cross[hic] - cross[lo]
    w = np.where(gap > 0, (at - cross[lo]) / np.where(gap > 0, gap, 1.0), 0.0)
    between = (hi > 0) & (hi < len(cross)) & (gap <= limit)
    inner = v[lo] * (1 - w)[:, None] + v[hic] * w[:, None]
    near = np.where(np.abs(at - cross[lo]) <= np.abs(cross[hic] - at), lo, hic)
    half = max(limit / 2, res)
    fade = v[near] * np.clip(1 - np.abs(at - cross[near]) / half, 0, None)[:, None]
    return np.nan_to_num(np.where(between[:, None], inner, fade)).astype(np.int16)


def first_slice(_, p):
    ns, t0, dt, f = p["samples"], p["t0"], p["dt"], p["f"]
    lines = p["lines"]
    dewowed = []
    total = np.zeros(ns, np.int64)
    count = 0
    for line in lines:
        raw = np.fromfile(line["path"], np.int16).reshape(line["traces"], 64 + ns)[:, 64:]
        d = _chain._dewow(raw, {"window": 1.33, "f": f, "dt": dt})
        total += d.sum(axis=0, dtype=np.int64)
        count += d.shape[0]
        dewowed.append(d)
    background = _chain._trunc_div(total, count)
    s0, m, s1 = _window(p)
    lo = np.full(ns, 32767, np.int16)
    hi = np.full(ns, -32767, np.int16)
    windows = []
    width = int((1500 / f) / dt)
    for line, d in zip(lines, dewowed):
        migrated = _chain._stolt(_chain._sat_diff(d, background), {"v": p["v"], "dt": dt, "dx": p["dx"], "t0": t0})
        e = _chain._envelope(migrated, {"width": width})
        np.minimum(lo, e.min(axis=0), out=lo)
        np.maximum(hi, e.max(axis=0), out=hi)
        windows.append(e[:, max(s0, 0) : s1])
    att, start, top = _chain._sec2_auto(
        np.stack([lo, hi]),
        {"a": 0.5, "b": 0.1, "c": 0, "d": 0.01, "epct": 90, "fpct": 250, "t0": t0, "dt": dt, "f": f},
    )
    gains, _ = _chain.sec2_gains(ns, {"attenu": att, "start": start, "max": top, "t0": t0, "dt": dt, "f": f})
    g = gains[max(s0, 0) : s1]
    values = []
    for line, w in zip(lines, windows):
        reduced = _reduce(_chain._round_clip(w * g), line["reduced"])
        sums = reduced.sum(axis=1)
        values.append(np.sign(sums) * (np.abs(sums) // m))
    res, limit = p["res"], p["limit"]
    x0 = res * math.floor(p["left"] / res)
    y0 = res * math.floor(p["low"] / res)
    nx = int(round((res * math.ceil(p["right"] / res) - x0) / res))
    ny = int(round((res * math.ceil(p["high"] / res) - y0) / res))
    starts = [line["start"] for line in lines]
    cross = [line["cross"] for line in lines]
    xs = [i for i, line in enumerate(lines) if line["x"]]
    ys = [i for i, line in enumerate(lines) if not line["x"]]
    xgrid = _cells([values[i] for i in xs], [starts[i] for i in xs], [cross[i] for i in xs], res, x0, nx, y0, ny, limit)
    ygrid = _cells([values[i] for i in ys], [starts[i] for i in ys], [cross[i] for i in ys], res, y0, ny, x0, nx, limit)
    return np.maximum(xgrid, ygrid.T)


STEPS = {"kordel_first_slice": first_slice}
