"""The line statistics report's peer: Python's csv.writer writing one file a line, as the report does:
the line's name, the two column titles, then one row a sample with the frequency and the average
amplitude in the "%g" form (six significant digits), CR LF row ends.

The second step does the same and then makes the files durable as the report does: each file flushed
to disk (os.fsync) before it is closed, and the folder flushed once at the end.

The input holds the rows of every line one after the other, two float64 columns; params "lines" says
how many lines share them. The files go to a temporary folder that is removed afterwards.
"""
import csv
import os
import tempfile


def _write(samples, params, sync):
    lines = int(params.get("lines", 1))
    rows = samples.shape[0] // lines
    with tempfile.TemporaryDirectory() as folder:
        for k in range(lines):
            name = "bench/LINE%02d" % (k + 1)
            with open(os.path.join(folder, "LINE%02d_AFS.csv" % (k + 1)), "w", newline="") as f:
                writer = csv.writer(f)
                writer.writerow(["Line", name])
                writer.writerow(["Frequency (MHz)", "Average Amplitude (mV)"])
                part = samples[k * rows:(k + 1) * rows]
                writer.writerows(("%g" % x, "%g" % y) for x, y in part.tolist())
                if sync:
                    f.flush()
                    os.fsync(f.fileno())
        if sync:
            fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
    return samples


def _csv_writer(samples, params):
    return _write(samples, params, False)


def _csv_writer_fsync(samples, params):
    return _write(samples, params, True)


STEPS = {
    "line_plots_csv_writer": _csv_writer,
    "line_plots_csv_writer_fsync": _csv_writer_fsync,
}
