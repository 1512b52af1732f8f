"""The slice viewer's slice values: per reduced trace, the truncated mean of the samples of each slice's
time window, the window's divisor fixed before it is cut to the trace."""

import numpy as np


def slice_means(samples, params):
    t0, dt = params["t0"], params["dt"]
    n = samples.shape[1]
    data = samples.astype(np.int64)
    out = []
    for top, bottom in params["times"]:
        s0 = int(np.trunc(t0 - 1 + top / dt))
        s1 = int(np.trunc(t0 - 1 + bottom / dt))
        if s0 == s1:
            s1 = s0 + 1
        m = s1 - s0
        s1 = min(s1, n)
        sums = data[:, max(s0, 0):s1].sum(axis=1) if s1 > max(s0, 0) else np.zeros(data.shape[0], np.int64)
        out.append(np.sign(sums) * (np.abs(sums) // m))
    return np.stack(out, axis=1).astype(np.int16)


STEPS = {"slice_means": slice_means}


def slice_fill(samples, params):
    """The slice between two grid lines (rows 0 and 1 of the samples): along the lines in 16.16 fixed
    point by segments of s rows, then across in c whole steps cut toward zero, as one broadcast."""
    n, c = params["along"], params["across"]
    a = samples[0].astype(np.int64)
    b = samples[1].astype(np.int64)
    length = min(a.size, b.size, n + 1)
    s = n // (length - 1)
    out = np.zeros((n + 1, c + 1), dtype=np.int64)
    j = np.arange(s + 1)

    def along(line):
        start = line[: length - 1] * 65536
        step = np.trunc((line[1:length] * 65536 - start) / s).astype(np.int64)
        return (start[:, None] + j[None, :] * step[:, None]) >> 16

    h = along(a)
    g = along(b)
    step = np.trunc((g - h) / c).astype(np.int64) if c else np.zeros_like(h)
    k = np.arange(c + 1)
    block = h[:, :, None] + k[None, None, :] * step[:, :, None]
    if c == 0:
        block[:, :, 0] = g
    rows = (np.arange(length - 1)[:, None] * s + j[None, :]).reshape(-1)
    out[rows] = block.reshape(-1, c + 1)
    return out.astype(np.int16)


STEPS["slice_fill"] = slice_fill
