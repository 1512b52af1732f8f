"""The line exports' peers: numpy.savetxt writing the A/D counts as a CSV table (one row per sample,
one column per trace, CR LF line ends), Python's csv.writer writing the export's whole table (trace
numbers, positions, then a row per sample with its point, time and counts) once for each of
params["lines"] lines, and segyio writing the same 16-bit traces with their trace headers (big-endian,
the byte order segyio writes correctly).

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


def _csv_writer(samples, params):
    import csv

    traces, n = samples.shape
    positions = [i * 0.05 for i in range(traces)]
    counts = None
    for _ in range(int(params.get("lines", 1))):
        # Each line's samples are turned into counts, as the export does once a line.
        counts = _counts(samples)
        fd, path = tempfile.mkstemp(suffix=".csv")
        os.close(fd)
        try:
            with open(path, "w", newline="") as f:
                writer = csv.writer(f)
                writer.writerow(["", "TRACE"] + list(range(1, traces + 1)))
                writer.writerow(["", "Position (m)"] + positions)
                writer.writerow(["Point", "Time (ns)"])
                for j, row in enumerate(counts.T.tolist()):
                    writer.writerow([j + 1, (j - 24) * 0.4] + row)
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
    "exports_csv_writer": _csv_writer,
    "exports_segy_segyio": _segyio,
}
