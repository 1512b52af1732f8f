"""Steps of the trace-editing processes in numpy: deleting and inserting whole traces (the peers of the
benchmarks) and the first-break picking and trace shifting of "Repick First Break" (read back by tests).
"""
import math

import numpy as np


def _delete(samples, params):
    """Deletes `count` traces from `first` on."""
    first = int(params["first"])
    return np.delete(samples, np.s_[first:first + int(params["count"])], axis=0)


def _insert(samples, params):
    """Inserts `count` zero traces before trace `at`."""
    count = int(params["count"])
    return np.insert(samples, int(params["at"]), np.zeros((count, samples.shape[1]), samples.dtype), axis=0)


def _picks(x, first, method, threshold, transition, search_back):
    """One fractional first-break index per trace; NaN where the absolute method finds no crossing."""
    ntr, ns = x.shape
    if method == "relative":
        shaped = x if transition == 1 else -x if transition == 2 else np.abs(x)
        peaks = np.argmax(shaped, axis=1)
        scale = np.abs(x[np.arange(ntr), peaks]).mean()
    else:
        peaks = None
        scale = 1.0
    level = threshold * scale
    picks = np.full(ntr, np.nan)
    counts = np.arange(1, ns + 1, dtype=np.float64)
    for i in range(ntr):
        tr = x[i]
        prev = np.concatenate(([tr[0]], tr[:-1]))
        if method == "relative":
            end = max(0, int(peaks[i]) - search_back)
            m = np.cumsum(tr) / counts
            m[end + 1:] = m[end]
            up = bool(transition & 1) & (tr > m + level)
            down = bool(transition & 2) & (tr < m - level)
            hit = np.nonzero(up | down)[0]
            if hit.size == 0:
                picks[i] = first + peaks[i]
                continue
            j = hit[0]
            t = m[j] + level if up[j] else m[j] - level
        else:
            hit = np.nonzero(tr > level if level >= 0 else tr < level)[0]
            if hit.size == 0:
                continue
            j = hit[0]
            t = level
        p, g = prev[j], tr[j]
        picks[i] = first + j if g == p else first + j - 1 + (t - p) / (g - p)
    return picks


def _repick(samples, params):
    """The samples after "Repick First Break" (float64, [trace][sample])."""
    x = samples.astype(np.float64)
    ntr, ns = x.shape
    first = int(params.get("first", 0))
    t0 = float(params["t0"])
    method = params["method"]
    threshold = float(params["threshold"])
    if method == "relative":
        threshold /= 100.0
    transition = int(params.get("transition", 3))
    search_back = math.floor(750.0 / float(params["freq"]) / float(params["dt"]))
    picks = _picks(x, first, method, threshold, transition, search_back)
    ordered = np.sort(np.where(np.isnan(picks), t0, picks))
    median = ordered[ntr // 2]
    r = math.floor(ordered[ntr // 4])
    out = x.copy()
    if median != t0 and params.get("shift", True):
        lo, hi = first, first + ns - 1
        j = first + np.arange(ns)
        for i in range(ntr):
            if np.isnan(picks[i]):
                continue
            d = picks[i] - r
            o = math.floor(d)
            frac = d - o
            k = j + o
            kk = np.clip(k - first, 0, ns - 2)
            between = x[i, kk] + (x[i, kk + 1] - x[i, kk]) * frac
            out[i] = np.where(k <= lo, x[i, 0], np.where(k > hi - 1, x[i, -1], between))
    return out


STEPS = {
    "corvel4_delete_traces": _delete,
    "corvel4_insert_traces": _insert,
    "corvel4_repick_first_break": _repick,
}
