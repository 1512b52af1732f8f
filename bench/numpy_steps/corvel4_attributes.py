"""Steps of the trace attributes, the median filters and the amplitude spectra in their vectorised
numpy/scipy form. Tests read back the results of these same evaluations; benchmarks time them.
"""
import numpy as np


def _median(samples, params):
    """scipy's median filter of the given [traces, samples] size; mode 'nearest' or 'constant' (zeros).
    With "widths" and "axis" instead of "size": one filter per width along that axis, stacked, as doubles."""
    from scipy import ndimage

    mode = params.get("mode", "nearest")
    if "widths" in params:
        sizes = [(1, w) if params["axis"] == 1 else (w, 1) for w in params["widths"]]
        return np.stack([ndimage.median_filter(samples, size=s, mode=mode, cval=0.0).astype(np.float64)
                         for s in sizes])
    return ndimage.median_filter(samples, size=tuple(params["size"]), mode=mode, cval=0.0)


def _odd_lag_kernel(h):
    """Weights w[h + j] of correlate1d for the quadrature: -2/(pi k) at lag +k, +2/(pi k) at lag -k, k odd."""
    w = np.zeros(2 * h + 1)
    for k in range(1, h + 1, 2):
        w[h + k] = -2.0 / (np.pi * k)
        w[h - k] = 2.0 / (np.pi * k)
    return w


def _quadrature(samples, params):
    from scipy import ndimage

    return ndimage.correlate1d(samples.astype(np.float64), _odd_lag_kernel(params["h"]), axis=1, mode="mirror")


def _envelope(samples, params):
    x = samples.astype(np.float64)
    q = _quadrature(samples, params)
    return np.sqrt((x * x + q * q) * 0.5)


def _spectrum(samples, params):
    """2/N |rfft| of each row; rows shorter than "N" are first placed in the middle of N zeros."""
    n = samples.shape[1]
    size = params.get("N", n)
    if size != n:
        buffer = np.zeros((samples.shape[0], size))
        start = (size - n) // 2
        buffer[:, start:start + n] = samples
    else:
        buffer = samples.astype(np.float64)
    return np.abs(np.fft.rfft(buffer, axis=1)) * (2.0 / size)


def _spectrum_scipy(samples, params):
    """The same spectrum as a scipy user takes it of float32 samples: the rows placed in the middle of "N"
    float32 zeros, scipy.fft.rfft on all cores, |F| x 2/N, all in float32."""
    import scipy.fft

    n = samples.shape[1]
    size = params.get("N", n)
    buffer = np.zeros((samples.shape[0], size), dtype=np.float32)
    start = (size - n) // 2
    buffer[:, start:start + n] = samples
    magnitude = np.abs(scipy.fft.rfft(buffer, axis=1, workers=-1))
    magnitude *= np.float32(2.0 / size)
    return magnitude


STEPS = {
    "attributes_median": _median,
    "attributes_quadrature": _quadrature,
    "attributes_envelope": _envelope,
    "attributes_spectrum": _spectrum,
    "attributes_spectrum_scipy": _spectrum_scipy,
}
