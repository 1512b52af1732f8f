"""Steps of the trace processing library's time and background filters in their vectorised numpy/scipy
form: dewow and AGC (running means with truncated end windows, from cumulative sums), the mean trace and
its subtraction, the band-pass as rfft, weights and irfft, and the Butterworth designs and filtfilt that
the high-pass and low-pass follow.

Tests read back the results of these same evaluations; benchmarks time them.
"""
import numpy as np


def _window_means(x, h):
    """Mean of x[:, max(0, i - h) .. min(n - 1, i + h)] for every i, from cumulative sums: whole windows
    by slices, the truncated ones at either end by index."""
    n = x.shape[1]
    c = np.zeros((x.shape[0], n + 1))
    np.cumsum(x, axis=1, out=c[:, 1:])
    m = 2 * h + 1
    if n < m:
        i = np.arange(n)
        lo, hi = np.maximum(i - h, 0), np.minimum(i + h + 1, n)
        return (c[:, hi] - c[:, lo]) / (hi - lo)
    out = np.empty_like(x, dtype=np.float64)
    out[:, h:n - h] = (c[:, m:] - c[:, :n + 1 - m]) / m
    head = np.arange(h)
    out[:, :h] = c[:, head + h + 1] / (head + h + 1)
    tail = np.arange(n - h, n)
    out[:, n - h:] = (c[:, n:n + 1] - c[:, tail - h]) / (n - tail + h)
    return out


def _dewow(samples, params):
    x = samples.astype(np.float64)
    return x - _window_means(x, params["h"])


def _agc(samples, params):
    x = samples.astype(np.float64)
    target = params.get("target", 50.0)
    maximum = params.get("max", 500.0)
    mean = _window_means(np.abs(x), params["h"])
    with np.errstate(divide="ignore"):
        gain = np.where(mean < target / maximum, maximum, target / mean)
    return x * gain


def _average_trace(samples, params):
    return samples.mean(axis=0, dtype=np.float64)


def _background_average(samples, params):
    """Each trace less the mean trace, the mean rounded to single precision first, as the library does;
    with "plain", numpy's own x - x.mean(axis=0)."""
    if params.get("plain"):
        return samples - samples.mean(axis=0)
    return samples.astype(np.float64) - samples.mean(axis=0, dtype=np.float64).astype(np.float32)


def _band_weights(corners, f, dt, length):
    half = length // 2
    df = 1000.0 / (dt * length)
    nyquist = df * half
    b = [int(np.trunc(min(c * f / 100.0, nyquist) / df)) for c in corners]
    k = np.arange(half + 1, dtype=np.float64)
    w = np.zeros(half + 1)
    up = (k >= b[0]) & (k < b[1])
    w[up] = (1 - np.cos(np.pi * (k[up] - b[0]) / max(b[1] - b[0], 1))) / 2
    w[(k >= b[1]) & (k < b[2])] = 1
    down = (k >= b[2]) & (k < b[3])
    w[down] = (1 + np.cos(np.pi * (k[down] - b[2]) / max(b[3] - b[2], 1))) / 2
    return w


def _bandpass(samples, params):
    """Mean removed, zero-padded to "length", weighted, back: the band-pass of the library without its
    edge tapers."""
    n = samples.shape[1]
    length = params["length"]
    w = _band_weights(params.get("corners", [40, 80, 120, 160]), params["f"], params["dt"], length)
    x = samples - samples.mean(axis=1, dtype=np.float64, keepdims=True)
    return np.fft.irfft(np.fft.rfft(x, n=length, axis=1) * w, n=length, axis=1)[:, :n]


def _band_weights_step(samples, params):
    """The weights of each [corners, length] of "cases", one after the other."""
    return np.concatenate([_band_weights(c, params["f"], params["dt"], n) for c, n in params["cases"]])


def _butter(samples, params):
    """butter(4, P/10) for P = 1 .. 9: one row of b (5 values) then a (5 values) each."""
    from scipy import signal

    return np.stack([np.concatenate(signal.butter(4, p / 10.0)) for p in range(1, 10)])


def _filtfilt(samples, params):
    """filtfilt along each trace, no padding, for each [b, a, high] of "cases", stacked; high gives x
    less the filtered trace."""
    from scipy import signal

    x = samples.astype(np.float64)
    out = []
    for b, a, high in params["cases"]:
        y = signal.filtfilt(np.asarray(b), np.asarray(a), x, axis=1, padlen=0)
        out.append(x - y if high else y)
    return np.stack(out)


STEPS = {
    "corvel4_dewow": _dewow,
    "corvel4_agc": _agc,
    "corvel4_average_trace": _average_trace,
    "corvel4_background_average": _background_average,
    "corvel4_bandpass": _bandpass,
    "corvel4_band_weights": _band_weights_step,
    "corvel4_butter": _butter,
    "corvel4_filtfilt": _filtfilt,
}
