"""The line viewer's open as a numpy user reads a line: the whole .DT1 read into fresh memory with
numpy.fromfile and its samples taken as a [trace][sample] view past the 64 header words of each trace.

The samples given are a placeholder; params name the file ("path") and give "traces" and "samples".
"""
import numpy as np


def _read(_, p):
    ns = p["samples"]
    return np.fromfile(p["path"], np.int16).reshape(p["traces"], 64 + ns)[:, 64:]


STEPS = {
    "line_open_read": _read,
}
