"""Steps of the line-editing processes of the trace processing library in their vectorised numpy form:
padding in time, rectifying and DC removal.

Benchmarks time them against a whole run of the process on the same samples.
"""
import numpy as np


def _pad_vertical(samples, params):
    before = int(params.get("before", 0))
    after = int(params.get("after", 0))
    return np.pad(samples, ((0, 0), (before, after)))


def _rectify(samples, params):
    return np.abs(samples)


def _dc_removal(samples, params):
    offset = float(params.get("offset", 0.0))
    if offset == 0.0:
        centred = samples - samples.mean(axis=1, keepdims=True)
    else:
        centred = samples - offset
    return np.clip(centred, -32767.0, 32767.0)


STEPS = {
    "corvel4_pad_vertical": _pad_vertical,
    "corvel4_rectify": _rectify,
    "corvel4_dc_removal": _dc_removal,
}
