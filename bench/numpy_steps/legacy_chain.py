"""The gain stages of the legacy processing chain, evaluated with numpy over 16-bit samples.

Every step rounds as floor(x + 0.5) and clips to -32767..32767 as the stages do. Header values come in
the params: t0 (1-based time-zero sample), dt (ns), f (MHz).
"""
import math

import numpy as np


def _round_clip(v):
    return np.clip(np.floor(v + 0.5), -32767, 32767).astype(np.int16)


def _agc(x, p):
    n = x.shape[1]
    w = math.floor(1500.0 * p["window"] / (p["f"] * p["dt"]))
    if w % 2 == 0:
        w += 1
    h = max((w - 1) // 2, 0)
    sums = np.zeros((x.shape[0], n + 1), np.float64)
    np.cumsum(np.abs(x.astype(np.float64)), axis=1, out=sums[:, 1:])
    k = np.arange(n)
    lo = np.maximum(k - h, 0)
    hi = np.minimum(k + h, n - 1)
    mean = (sums[:, hi + 1] - sums[:, lo]) / (hi - lo + 1).astype(np.float64)
    top = min(p["maxgain"], 32767.0)
    gain = np.where(mean <= 1, top, np.minimum(p["maxgain"], 32767.0 / np.maximum(mean, 1.0)))
    return _round_clip(x * gain)


def _const(x, p):
    return _round_clip(x * float(p["gain"]))


def sec2_gains(n, p):
    """The gain of each sample index 0..n-1 and the last index whose gain is below the maximum."""
    a, s, m = p["attenu"], p["start"], p["max"]
    t0, dt, f = p["t0"], p["dt"], p["f"]
    pw = 1500.0 / f
    alpha = a * 0.1 / 8.68588964
    c = min(s, m)
    low = min(c, 1.0)
    z = math.ceil(t0) - 1
    d = math.ceil(t0 - 1 + pw / dt)
    x0 = d * dt - ((t0 - 1) * dt + pw)
    i = np.arange(n)
    gains = np.where(i < z, low, c).astype(np.float64)
    ramp = i >= d
    # x grows by dt per sample, added up one at a time as the stage does
    xs = np.cumsum(np.concatenate(([x0], np.full(max(int(ramp.sum()) - 1, 0), dt))))[: int(ramp.sum())]
    g = s * (1 + (xs / pw) * np.exp(alpha * xs))
    over = np.nonzero(g > m)[0]
    last = n - 1
    if over.size:
        g[over[0]:] = m
        last = int(i[ramp][over[0]]) - 1
    gains[ramp] = g
    return gains, last


def _sec2(x, p):
    gains, _ = sec2_gains(x.shape[1], p)
    return _round_clip(x * gains)


def _sec2_last(x, p):
    return np.array([sec2_gains(x.shape[1], p)[1]], np.int32)


def _ktq(x, p):
    n = x.shape[1]
    step = p["beta"] * p["dt"]
    t0 = p["t0"]
    z = math.ceil(t0) - 1
    i = np.arange(n)
    ramp = i >= z
    g = np.ones(n)
    g[ramp] = np.cumsum(np.concatenate(([1 + (t0 - math.floor(t0)) * step], np.full(max(int(ramp.sum()) - 1, 0), step))))[: int(ramp.sum())]
    k = (1 + p["alpha"]) * 32767
    q = p["alpha"] * 32767
    v = x * g
    return np.where(i < z, x, _round_clip(k * v / (np.abs(v) + q))).astype(np.int16)


def _chain(x, p):
    """CONST@, AGC@@@ and SECCGN in turn."""
    return _sec2(_agc(_const(x, p), p), p)


def _sec2_auto(x, p):
    """The automatic SEC2 values [attenuation, start gain, maximum gain] from the line's per-sample
    minimum and maximum."""
    amp = np.maximum(np.abs(x.min(axis=0).astype(np.float64)), np.abs(x.max(axis=0).astype(np.float64)))
    n = amp.size
    working = np.minimum(amp, 32767.0)
    t0, dt, f = p["t0"], p["dt"], p["f"]
    a, b, c, d = p["a"], p["b"], p["c"], p["d"]
    pw = 1500.0 / f
    z = math.ceil(t0) - 1
    start_after = z + math.floor(pw / dt + 0.5)
    a_max = max(amp.max(), 1.0)
    a_after = max(amp[start_after:].max() if start_after < n else 0.0, 1.0)
    tail = min(max(math.floor(n * (1 - b) + 0.5), 0), n - 1) if b < 1 else n - 1
    a_tail = max(amp[tail:].mean(), 1.0)
    s = min(32767.0 * p["fpct"] / (100 * a_max), 32767.0 * p["epct"] / (100 * a_after))
    m = a if a >= 1 else max(a * a_max / a_tail, 1.0)
    s = min(s, m)
    att = 0.0
    previous = 32767.0
    while True:
        gains, last = sec2_gains(n, {"attenu": att, "start": s, "max": m, "t0": t0, "dt": dt, "f": f})
        if not z < last:
            break
        first = max(z, 0)
        y = np.clip(np.floor(working[first:last + 1] * gains[first:last + 1] + 0.5), -32767, 32767)
        pos = np.arange(y.size) - (y.size - 1) / 2.0
        slope = float(np.dot(pos, y) / np.dot(pos, pos))
        att += d
        if slope < c and att <= 500:
            previous = slope
            continue
        att -= d
        if slope != previous:
            att -= (slope - c) * d / (slope - previous)
        break
    return np.array([att, s, m], np.float64)


def _sample_minmax(x, p):
    """Per sample index, the minimum and the maximum over the traces: two rows."""
    return np.stack([x.min(axis=0), x.max(axis=0)])


STEPS = {
    "legacy_agc": _agc,
    "legacy_const": _const,
    "legacy_sec2": _sec2,
    "legacy_sec2_last": _sec2_last,
    "legacy_ktq": _ktq,
    "legacy_chain": _chain,
    "legacy_sec2_auto": _sec2_auto,
    "legacy_sample_minmax": _sample_minmax,
}
