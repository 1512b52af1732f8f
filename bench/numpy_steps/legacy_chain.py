"""The stages of the legacy processing chain (gains, filters, migration), evaluated with numpy over
16-bit samples.

Every step rounds as floor(x + 0.5) and clips to -32767..32767 as the stages do. Header values come in
the params: t0 (1-based time-zero sample), dt (ns), f (MHz).
"""
import math

import numpy as np
import scipy.fft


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


def _sat_diff(x, y):
    """x - y in 16 bits: 32767 above, -32767 below the 16-bit range."""
    d = x.astype(np.int64) - y
    return np.where(d > 32767, 32767, np.where(d < -32768, -32767, d)).astype(np.int16)


def _trunc_div(s, n):
    """s / n truncated toward zero, in whole numbers."""
    q = np.abs(s) // n
    return np.where(s < 0, -q, q)


def _dewow(x, p):
    n = x.shape[1]
    w = math.floor(1500.0 * p["window"] / (p["f"] * p["dt"]))
    if w % 2 == 0:
        w += 1
    h = max((w - 1) // 2, 0)
    sums = np.zeros((x.shape[0], n + 1), np.int64)
    np.cumsum(x, axis=1, dtype=np.int64, out=sums[:, 1:])
    k = np.arange(n)
    lo = np.maximum(k - h, 0)
    hi = np.minimum(k + h, n - 1)
    return _sat_diff(x, _trunc_div(sums[:, hi + 1] - sums[:, lo], hi - lo + 1))


def _bgsub(x, p):
    ntr = x.shape[0]
    h = min(int(p["window"]), ntr - 1)
    sums = np.zeros((ntr + 1, x.shape[1]), np.int64)
    np.cumsum(x, axis=0, dtype=np.int64, out=sums[1:, :])
    j = np.arange(ntr)
    lo = np.maximum(j - h, 0)
    hi = np.minimum(j + h, ntr - 1)
    return _sat_diff(x, _trunc_div(sums[hi + 1, :] - sums[lo, :], (hi - lo + 1)[:, None]))


def _envelope(x, p):
    a = x.shape[1]
    big = min((int(p["width"]) // 4) * 2 + 1, a - 1)
    xf = x.astype(np.float64)
    q = np.zeros_like(xf)
    k = np.arange(a)
    for m in range(1, big + 1, 2):
        fw = k + m
        fw = np.where(fw >= a, 2 * a - fw - 2, fw)
        bw = k - m
        bw = np.where(bw < 0, m - k, bw)
        q += (xf[:, fw] - xf[:, bw]) / m
    q *= 0.6366197832271441
    e = np.minimum(np.sqrt((xf * xf + q * q) / 2), 32767.0)
    return np.trunc(e + 0.5).astype(np.int16)


def _stolt(x, p):
    """Stolt migration on whole arrays: rfft2, the mapping of every (wavenumber, frequency) point at once,
    irfft2; the time axis at least twice the samples, the trace axis the power of two above the traces.
    numpy's forward transform is the conjugate of the one the stage's mapping was written for; the
    mapping has real weights, so it carries over unchanged."""
    ntr, ns = x.shape
    v = 1000.0 * p["v"]
    dt = 1000.0 * p["dt"]
    dx = p["dx"]
    t0 = int(math.trunc(p["t0"]))
    nt = 2 * scipy.fft.next_fast_len(ns, real=True)  # at least twice the samples: no wrap-around in time
    nx = 2 ** int(1 + math.log(ntr) / math.log(2))
    fn = 1000000.0 / (2 * dt)
    df = 2 * fn / nt
    dk = 2 * (1 / (2 * dx)) / nx
    off = (nx - ntr) // 2
    d = np.zeros((nx, nt), np.float64)
    if t0 < ns:
        d[off:off + ntr, : ns - t0] = x[:, t0:]
    spec = np.fft.rfft2(d)
    half = nt // 2
    pi = 3.141592653589795
    i = np.arange(nx)
    ip = np.where(i <= nx // 2, i, i - nx).astype(np.float64)
    j = np.arange(half + 1).astype(np.float64)
    w = (0.5 + 0.5 * np.cos(2 * pi * ip / nx))[:, None] * (0.5 + 0.5 * np.cos(2 * pi * j / nt))[None, :]
    scale = 2 * df / v
    kx = (ip * dk)[:, None]
    kz = (j * scale)[None, :]
    big_k = np.sqrt(kx * kx + kz * kz)
    fm = v * big_k / (2 * df)
    f = w * v * kz / (2 * (big_k + 0.00001))
    fmax = np.abs(f).max()
    ii = np.trunc(fm).astype(np.int64)
    u = fm - ii
    neg = ii < 0
    ii[neg] = 0
    u[neg] = 0
    top = ii >= half
    ii[top] = half
    u[top] = 0
    rows = np.broadcast_to(i[:, None], ii.shape)
    nxt = np.minimum(ii + 1, half)
    y = f * ((1 - u) * spec[rows, ii] + u * spec[rows, nxt])
    y[top] = 0
    r = np.fft.irfft2(y, s=(nx, nt))
    out = np.zeros((ntr, ns), np.int16)
    if fmax > 0 and t0 + 1 < ns:
        vals = np.trunc(r[off:off + ntr, 1: ns - t0] / (2 * fmax))
        out[:, t0 + 1:] = np.clip(vals, -32768, 32767).astype(np.int16)
    return out


def _display_chain(x, p):
    """DEWOW@ (window "dewow"), BGSUB@ (window "window"), MIGRAT and ENVLP@ in turn."""
    y = _bgsub(_dewow(x, dict(p, window=p["dewow"])), p)
    return _envelope(_stolt(y, p), p)


STEPS = {
    "legacy_agc": _agc,
    "legacy_const": _const,
    "legacy_sec2": _sec2,
    "legacy_sec2_last": _sec2_last,
    "legacy_ktq": _ktq,
    "legacy_chain": _chain,
    "legacy_sec2_auto": _sec2_auto,
    "legacy_sample_minmax": _sample_minmax,
    "legacy_dewow": _dewow,
    "legacy_bgsub": _bgsub,
    "legacy_envelope": _envelope,
    "legacy_stolt": _stolt,
    "legacy_display_chain": _display_chain,
}
