"""The line exports' peers: numpy.savetxt writing the A/D counts as a CSV table (one row per sample,
one column per trace, CR LF line ends) and segyio writing the same 16-bit traces with their trace headers
(big-endian, the byte order segyio writes correctly).

Both write into a temporary file that is removed afterwards; the result is the table of counts.
"""
import os
import tempfile

import numpy as np


def _counts(samples):
    c = np.clip(samples.astype(np.float64) / 50.0 * 32767.0, -32767.0, 32767.0)
    return np.where(c > 0, c + 0.5, c - 0.5).astype(np.int16)


def _savetxt(samples, params):
    counts = _counts(samples)
    fd, path = tempfile.mkstemp(suffix=".csv")
    os.close(fd)
    try:
        np.savetxt(path, counts.T, fmt="%d", delimiter=",", newline="\r\n")
    finally:
        os.remove(path)
    return counts


def _segyio(samples, params):
    import segyio

    counts = _counts(samples)
    traces, n = counts.shape
    fd, path = tempfile.mkstemp(suffix=".sgy")
    os.close(fd)
    spec = segyio.spec()
    spec.format = 3
    spec.samples = np.arange(n)
    spec.tracecount = traces
    try:
        with segyio.create(path, spec) as f:
            f.bin.update(hdt=100, hns=n, format=3, tsort=3)
            for k in range(traces):
                f.header[k] = {
                    segyio.TraceField.TRACE_SEQUENCE_LINE: k + 1,
                    segyio.TraceField.TRACE_SEQUENCE_FILE: k + 1,
                    segyio.TraceField.TRACE_SAMPLE_COUNT: n,
                    segyio.TraceField.TRACE_SAMPLE_INTERVAL: 100,
                }
                f.trace[k] = counts[k]
    finally:
        os.remove(path)
    return counts


STEPS = {
    "exports_csv_savetxt": _savetxt,
    "exports_segy_segyio": _segyio,
}
