"""The Stolt frequency-wavenumber migration in its vectorised numpy form, written from the definition
itself: the forward transform with kernel exp(+2 pi i ...), the inverse with exp(-2 pi i ...) returning
m x n / 2 times its input, the mapping computed on whole arrays. Tests compare the migration with this
evaluation; the benchmark times it.

Parameters: t0 (samples), dx (m), dt_ps, v (m/us), taper and scaling selectors, time_pad and trace_pad,
and earlier (1: the earlier form, with time zero cut off by truncation and no phase shifts). With
"cases", a list of such parameter sets, the results of all of them are stacked in one array. With
"float32": 1 the whole migration runs in single precision, as a practised user would time it.

The transforms are scipy.fft's on all cores. The time axis holds twice the smallest length of factors
2, 3 and 5 not below the sample count, the trace axis the power of two above the trace count; the pads
double them. numpy's forward kernel is exp(-2 pi i ...), the conjugate of the defined one; the mapping
has real weights, so only the time-zero phase shifts change sign.
"""
import numpy as np
import scipy.fft

TWO_PI = 6.28318530717959
FOUR_PI = 12.56637061435918


def _taper(selector, i, size):
    if selector < 2:
        return np.ones(i.shape)
    if selector <= 3:
        return 0.5 + 0.5 * np.cos(TWO_PI * i / size)
    return 0.375 + 0.5 * np.cos(TWO_PI * i / size) + 0.125 * np.cos(FOUR_PI * i / size)


def _time_length(count, pad):
    return 2 * scipy.fft.next_fast_len(max(int(count), 1), real=True) * 2 ** max(0, pad)


def _power_above(count, pad):
    return 2 ** (int(count).bit_length() + max(0, pad))


def _stolt(samples, params):
    if "cases" in params:
        return np.stack([_stolt(samples, case) for case in params["cases"]])
    traces, count = samples.shape
    earlier = bool(params.get("earlier", 0))
    t0, dx, dt, v = params["t0"], params["dx"], params["dt_ps"], params["v"]
    taper, scaling = params.get("taper", 3), params.get("scaling", 1)
    n = _time_length(count, 0 if earlier else params.get("time_pad", 0))
    m = _power_above(traces, 0 if earlier else params.get("trace_pad", 0))
    half = n // 2
    df = 1e6 / (dt * n)
    dk = 1 / (dx * m)
    row0 = (m - traces) // 2
    cut = int(min(max(np.trunc(t0), 0), count)) if earlier else 0

    real = np.float32 if params.get("float32", 0) else np.float64
    x = np.zeros((m, n), real)
    x[row0:row0 + traces, :count - cut] = samples[:, cut:]
    spectrum = scipy.fft.rfft2(x, workers=-1)
    j = np.arange(half + 1)
    if not earlier:
        shift = np.exp(1j * j * (TWO_PI * df * t0 * dt / 1e6)).astype(spectrum.dtype)
        spectrum *= shift
        spectrum[:, 0] = 0
        spectrum[:, half] = 0

    rows = np.arange(m)
    signed = np.where(rows <= m // 2, rows, rows - m).astype(np.float64)
    kx = signed * dk
    kz = j * 2 * df / v
    K = np.sqrt(kx[:, None] ** 2 + kz[None, :] ** 2)
    T = _taper(taper, signed, m)[:, None] * _taper(taper, j.astype(np.float64), n)[None, :]
    with np.errstate(divide="ignore", invalid="ignore"):
        if earlier:
            C = v * T * kz[None, :] / (2 * (K + 0.00001))
        else:
            C = v * T * kz[None, :] / (2 * K)
            C[0, 0] = 0
    cmax = np.abs(C).max()
    q = v * K / (2 * df)
    a = np.trunc(q)
    z = q - a
    z[q < 0] = 0
    a[q < 0] = 0
    top = q >= half
    a[top] = half
    z[top] = 0
    a = a.astype(np.int64)
    r = rows[:, None]
    C, z = C.astype(real), z.astype(real)
    mapped = C * ((1 - z) * spectrum[r, a] + z * spectrum[r, np.minimum(a + 1, half)])
    mapped[top] = 0
    if not earlier:
        mapped *= np.conj(shift)
        mapped[:, 0] = 0
        mapped[:, half] = 0

    y = scipy.fft.irfft2(mapped, s=(m, n), workers=-1) * (m * n / 2)
    if scaling == 0:
        A = (50.0 if earlier else 32767.0) / np.abs(y).max()
    elif earlier or scaling == 1:
        A = 1 / (m * n * cmax)
    elif scaling == 2:
        A = 1 / (m * n)
    else:
        A = 2 * df
    out = A * y[row0:row0 + traces, :count]
    if earlier:
        out = np.concatenate([np.zeros((traces, cut)), out[:, :count - cut]], axis=1)
        out[:, :cut + 1] = 0
    return out


STEPS = {
    "migration_stolt": _stolt,
}
