"""Steps of the trace processing library's deconvolution in numpy/scipy form.

"deconvolution": each trace less its mean (kept in single precision, as the library stores it), the
part from time zero on convolved with the filter (scipy.signal.oaconvolve along axis 1), the output
starting at sample 0 and cut to the trace, then rescaled to the input's average half peak-to-peak.
Params: "h" (the filter), "t0" (time-zero sample, an integer), "taken" (samples from time zero on).

"deconvolution_f32": the same in float32 throughout (the fair peer of the benchmark).

"deconvolution_system": the shaping filter's normal equations built from the lengths alone, as the
process describes them (model pulse, triangular spike, their correlations, prewhitening), and their
solution by scipy.linalg.solve_toeplitz. Params: "cases", a list of objects of "Q", "L", "d", "w" and
"whitening". The samples are not read. Returns, case after case, the 2L - 1 autocorrelation values (lag
-(L - 1) first), the L cross-correlation values and the L filter values.

"toeplitz_solve": scipy.linalg.solve_toeplitz((c, r), b) for params "c", "r", "b".
"""
import numpy as np
import scipy.linalg
import scipy.signal


def _deconvolution(samples, params):
    h = np.asarray(params["h"], dtype=np.float64)
    t0, taken = int(params["t0"]), int(params["taken"])
    n = samples.shape[1]
    x = (samples - samples.mean(axis=1, dtype=np.float64, keepdims=True)).astype(np.float32)
    before = (x.max(axis=1).sum(dtype=np.float64) - x.min(axis=1).sum(dtype=np.float64)) / len(x) / 2
    y = scipy.signal.oaconvolve(x[:, t0:t0 + taken].astype(np.float64), h[np.newaxis, :], axes=1)
    m = min(y.shape[1], n)
    out = np.zeros(x.shape, dtype=np.float32)
    out[:, :m] = y[:, :m]
    after = (out.max(axis=1).sum(dtype=np.float64) - out.min(axis=1).sum(dtype=np.float64)) / len(out) / 2
    return out.astype(np.float64) * (before / after if after != 0 else 1.0)


def _deconvolution_f32(samples, params):
    """The same in float32 throughout, as a scipy user runs it on float32 samples: oaconvolve of the
    float32 traces with the float32 filter, the rescale in float32."""
    h = np.asarray(params["h"], dtype=np.float32)
    t0, taken = int(params["t0"]), int(params["taken"])
    n = samples.shape[1]
    x = samples - samples.mean(axis=1, dtype=np.float32, keepdims=True)
    before = (x.max(axis=1).sum(dtype=np.float64) - x.min(axis=1).sum(dtype=np.float64)) / len(x) / 2
    y = scipy.signal.oaconvolve(x[:, t0:t0 + taken], h[np.newaxis, :], axes=1)
    m = min(y.shape[1], n)
    out = np.zeros(x.shape, dtype=np.float32)
    out[:, :m] = y[:, :m]
    after = (out.max(axis=1).sum(dtype=np.float64) - out.min(axis=1).sum(dtype=np.float64)) / len(out) / 2
    out *= np.float32(before / after if after != 0 else 1.0)
    return out


def _system(samples, params):
    return np.concatenate([_one_system(case) for case in params["cases"]])


def _one_system(params):
    Q, L, d, w = (int(params[k]) for k in ("Q", "L", "d", "w"))
    k = np.arange(Q + 1)
    s = np.sin(k * 3.14159 / Q)
    pulse = np.zeros(3 * Q + 1)
    pulse[k] = -16383 * s
    pulse[Q + k] = 32766 * s
    pulse[2 * Q + k] = -16383 * s
    # Each pulse value is written for k = 0 .. Q in turn, so the shared boundaries keep what k = Q wrote.
    pulse[Q] = -16383 * s[Q]
    pulse[2 * Q] = 32766 * s[Q]
    desired = np.zeros(d + w + 1)
    for j in range(w + 1):
        desired[d + j] = desired[d - j] = 32767 * (1 - j / (w + 1))
    full = np.correlate(pulse, pulse, mode="full")[len(pulse) - 1:]
    r = np.zeros(L)
    r[:min(L, len(full))] = full[:L]
    g = np.array([sum(desired[i] * pulse[i - j] for i in range(j, min(d + w, len(pulse) - 1 + j) + 1))
                  for j in range(L)])
    r[0] *= 1 + params["whitening"]
    h = scipy.linalg.solve_toeplitz((r, r), g)
    return np.concatenate([r[:0:-1], r, g, h])


def _toeplitz_solve(samples, params):
    return scipy.linalg.solve_toeplitz((np.asarray(params["c"]), np.asarray(params["r"])),
                                       np.asarray(params["b"]))


STEPS = {
    "deconvolution": _deconvolution,
    "deconvolution_f32": _deconvolution_f32,
    "deconvolution_system": _system,
    "toeplitz_solve": _toeplitz_solve,
}
