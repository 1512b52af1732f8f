"""The slice builder's peers. Linear interpolation of the lines' points onto the slice's cells with
scipy's griddata (triangulation and evaluation every run) and with a LinearNDInterpolator whose
triangulation is built once and kept between repeats (so the best repeat times the evaluation alone);
the samples are the points as rows of x, y and value, params give the cells: nx, ny, x0, y0, res.
The result is the cells, [x][y], NaN outside the points' hull.

The comma-separated export's peer: numpy.savetxt of the same lines the export writes (x, y, -z, z and
the value per cell, columns outer, CR LF), for every slice, into one file in params["folder"],
followed by os.fsync of the file and of its folder; the samples are the slices' cells as int16,
[slice][x][y]; params: nx, ny, x0, y0, res, step. The file is removed afterwards.
"""
import os

import numpy as np
from scipy.interpolate import LinearNDInterpolator, griddata

_built = {}


def _cells(params):
    xs = params["x0"] + np.arange(params["nx"]) * params["res"]
    ys = params["y0"] + np.arange(params["ny"]) * params["res"]
    return np.meshgrid(xs, ys, indexing="ij")


def _griddata(samples, params):
    gx, gy = _cells(params)
    return griddata(samples[:, :2], samples[:, 2], (gx, gy), method="linear")


def _prebuilt(samples, params):
    key = (samples.shape, samples[0, 0], samples[-1, 2])
    if key not in _built:
        _built[key] = LinearNDInterpolator(samples[:, :2], samples[:, 2])
    gx, gy = _cells(params)
    return _built[key](gx, gy)


def _savetxt(samples, params):
    nx, ny, res, step = params["nx"], params["ny"], params["res"], params["step"]
    values = samples.reshape(-1, nx, ny)
    gx, gy = _cells(params)
    gx = gx + res / 2
    gy = gy + res / 2
    path = os.path.join(params["folder"], "peer.csv")
    try:
        with open(path, "wb") as f:
            f.write(b"X \xb1 0.0250m, Y \xb1 0.0250m, Z \xb1 0.0125m, Depth \xb1 0.0125m, Amplitude A/D\r\n")
            for k in range(values.shape[0]):
                z = step * (k + 0.5)
                table = np.column_stack(
                    (gx.ravel(), gy.ravel(), np.full(nx * ny, -z), np.full(nx * ny, z), values[k].ravel())
                )
                np.savetxt(f, table, fmt="%.4f, %.4f, %.4f, %.4f, %d", newline="\r\n")
            f.flush()
            os.fsync(f.fileno())
        folder = os.open(params["folder"], os.O_RDONLY)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)
    finally:
        if os.path.exists(path):
            os.remove(path)
    return values[:, 0, 0].astype(np.float64)


STEPS = {
    "slice_griddata_linear": _griddata,
    "slice_linear_nd_prebuilt": _prebuilt,
    "slice_csv_savetxt": _savetxt,
}
