"""Steps of the trace processing library: gains, the real FFT, filters along and across traces, and the
line statistics, in their vectorised numpy/scipy form.

Tests read back the results of these same evaluations; benchmarks time them.
"""
import math

import numpy as np


def _gain(samples, params):
    curve = np.full(samples.shape[1], float(np.float32(params.get("gain", 1.0))))
    return samples * curve


def _gain_f32(samples, params):
    """The gain as a numpy user writes it for float32 samples: times a float32 curve, a float32 result."""
    return samples * np.full(samples.shape[1], params.get("gain", 1.0), dtype=np.float32)


def _mv_to_ad(samples):
    c = samples.astype(np.float64) / 50.0 * 32767.0
    c = np.where(c > 32767.0, 32767.0, c)
    c = np.where(c < -32768.0, -32767.0, c)
    return np.trunc(np.where(c > 0, c + 0.5, c - 0.5))


def _sec2_curve(first, n, t0, dt, f, a, s, m):
    """The gain curve and the last gained sample index (None when none)."""
    tc = math.ceil(t0)
    w = 1500.0 / f
    k = a * 0.1 / 8.68588964
    e = min(s, m)
    p = e if e < 1 else 1
    pe = math.ceil(w / dt + t0)
    l = first + np.arange(n, dtype=np.float64)
    tau = (l - t0) * dt - w
    grow = s * (1 + (tau / w) * np.exp(k * tau))
    curve = np.where(l < tc, p, np.where(l <= pe, e, grow))
    over = np.nonzero((l > pe) & (grow > m))[0]
    stop = over[0] if over.size else n
    curve[stop:] = m
    last = first + stop - 1 if stop > 0 else None
    return curve, last


def _slope(values):
    n = values.size
    x = np.arange(n, dtype=np.float64)
    sx, sy = x.sum(), values.sum()
    sxx, sxy = (x * x).sum(), (x * values).sum()
    dx = n * sxx - sx * sx
    return (n * sxy - sx * sy) / dx if dx != 0 else 0.0


def _sec2_auto(samples, first, t0, dt, f, p1=0.5, p2=0.1, p3=0.0, p4=0.01, p5=90.0, p6=250.0):
    """Attenuation, start and maximum gain worked out from the data; the flag of success."""
    n = samples.shape[1]
    fb = math.trunc(math.floor(1500.0 / (f * dt) + 0.5) + t0)
    tail = n - 1
    if 0 < p2 < 1:
        tail = math.floor((1 - p2) * n + 0.5)
        if tail > n:
            tail = n - 1
    amax = np.abs(_mv_to_ad(samples)).max(axis=0)
    idx = first + np.arange(n)
    peak = max(amax.max(), 1.0)
    post = max(amax[idx >= fb].max() if (idx >= fb).any() else 0.0, 1.0)
    noise = max(amax[tail:].mean() if tail < n else 0.0, 1.0)
    cap = min(p5 * 32767 / (post * 100), p6 * 32767 / (peak * 100))
    maxg = p1 if p1 >= 1 else max(1.0, p1 * peak / noise)
    start = min(cap, maxg)
    att = 0.0
    previous, slope = 32767.0, 0.0
    fit_start = max(math.trunc(t0), first)
    while True:
        curve, last = _sec2_curve(first, n, t0, dt, f, att, start, maxg)
        if last is None or not t0 < last:
            return att, start, maxg, False
        work = curve * amax
        if last - fit_start + 1 < 2:
            return att, start, maxg, False
        slope = _slope(work[fit_start - first:last - first + 1])
        att += p4
        if slope >= p3 or att > 500:
            break
        previous = slope
    if slope != previous:
        att = (att - p4) - p4 * (slope - p3) / (slope - previous)
    else:
        att -= p4
    return att, start, maxg, True


def _sec2_gain_curve(samples, params):
    """The SEC2 curve of the given parameters, or of those worked out from the data when the
    attenuation is negative."""
    first = params.get("first", 0)
    t0, dt, f = params["t0"], params["dt"], params["f"]
    a, s, m = params.get("attenuation", 5.0), params.get("start", 1.0), params.get("max", 500.0)
    if a < 0:
        a, s, m, _ = _sec2_auto(samples, first, t0, dt, f)
    curve, _ = _sec2_curve(first, samples.shape[1], t0, dt, f, a, s, m)
    return curve


def _sec2(samples, params):
    """SEC2 with the given parameters; with "cases" (a list of such parameters) the results stacked."""
    if "cases" in params:
        return np.stack([_sec2(samples, case) for case in params["cases"]])
    return samples * _sec2_gain_curve(samples, params)


def _sec2_f32(samples, params):
    """SEC2 as a numpy user writes it for float32 samples: the same curve cast to float32 before it
    multiplies, so that the result stays float32."""
    return samples * _sec2_gain_curve(samples, params).astype(np.float32)


def _sec2_params(samples, params):
    """The automatic parameters as [attenuation, start, maximum, ok]."""
    a, s, m, ok = _sec2_auto(samples, params.get("first", 0), params["t0"], params["dt"], params["f"])
    return np.array([a, s, m, 1.0 if ok else 0.0])


def _rfft(samples, params):
    return np.fft.rfft(samples, axis=1)


def _rfft_scipy(samples, params):
    """scipy.fft.rfft of every trace on all cores, in "dtype" (float32, the samples' own, or float64)."""
    import scipy.fft

    data = samples.astype(params.get("dtype", "float32"), copy=False)
    return scipy.fft.rfft(data, axis=1, workers=-1)


def _rfft_packed(samples, params):
    """numpy's spectrum in the library's packing and sign: F(0), F(N/2), then Re, Im of F(k), conjugated."""
    spectrum = np.fft.rfft(samples.astype(np.float64), axis=1)
    n = samples.shape[1]
    out = np.empty(samples.shape, dtype=np.float64)
    out[:, 0] = spectrum[:, 0].real
    out[:, 1] = spectrum[:, n // 2].real
    out[:, 2::2] = spectrum[:, 1:n // 2].real
    out[:, 3::2] = -spectrum[:, 1:n // 2].imag
    return out


def _correlate(samples, params):
    from scipy import ndimage  # only this step needs scipy; the others start faster without it

    """One correlation per entry of "weights" (a list of weight lists), stacked."""
    data = samples.astype(np.float64)
    return np.stack([ndimage.correlate1d(data, np.asarray(w, dtype=np.float64), axis=params["axis"], mode="reflect")
                     for w in params["weights"]])


def _window_weights(h, shape):
    """The taps of a window of half length h: "rectangular", "triangular" or "blackman-nuttall"."""
    m = 2 * h + 1
    if h == 0:
        return np.ones(1)
    i = np.arange(m, dtype=np.float64)
    if shape == "triangular":
        w = ((h + 1) - np.abs(i - h)) / (h + 1)
    elif shape == "blackman-nuttall":
        a = 2 * np.pi * i / (m - 1)
        w = 0.3635819 - 0.4891775 * np.cos(a) + 0.1365995 * np.cos(2 * a) - 0.0106411 * np.cos(3 * a)
    else:
        return np.full(m, 1.0 / m)
    return w / w.sum()


def _window(samples, params):
    """The window filter along "axis" for each [h, shape] of "cases", stacked; mode "reflect" repeats the
    edge sample, as the library does."""
    from scipy import ndimage

    data = samples.astype(np.float64)
    return np.stack([ndimage.correlate1d(data, _window_weights(h, shape), axis=params["axis"], mode="reflect")
                     for h, shape in params["cases"]])


def _window_uniform(samples, params):
    """The rectangular window as a scipy user runs it: scipy.ndimage.uniform_filter1d over 2h + 1 samples
    along "axis" for each [h, "rectangular"] of "cases", in the samples' float32, stacked. Mode "reflect"
    repeats the edge sample, as the library does."""
    from scipy import ndimage

    out = []
    for h, shape in params["cases"]:
        if shape != "rectangular":
            raise ValueError("uniform_filter1d is the rectangular window only")
        out.append(ndimage.uniform_filter1d(samples, 2 * h + 1, axis=params["axis"], mode="reflect"))
    return np.stack(out)


def _line_stats(samples, params):
    return np.stack([samples.mean(axis=0, dtype=np.float64), samples.min(axis=0).astype(np.float64),
                     samples.max(axis=0).astype(np.float64), samples.std(axis=0, dtype=np.float64)])


STEPS = {
    "corvel4_gain": _gain,
    "corvel4_gain_f32": _gain_f32,
    "corvel4_sec2": _sec2,
    "corvel4_sec2_f32": _sec2_f32,
    "corvel4_sec2_params": _sec2_params,
    "corvel4_rfft": _rfft,
    "corvel4_rfft_scipy": _rfft_scipy,
    "corvel4_rfft_packed": _rfft_packed,
    "corvel4_correlate": _correlate,
    "corvel4_line_stats": _line_stats,
    "corvel4_window": _window,
    "corvel4_window_uniform": _window_uniform,
}
