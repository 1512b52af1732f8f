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
