"""The ordinary kriging of the bridge-deck report in its numpy and scipy form: the (n + 1) x (n + 1)
system of the exponential variogram (1 - exp(-r / length)) * scale + nugget factorised and solved with
scipy.linalg.lu_factor and lu_solve, the grid nodes one step apart from one step inside the points' box,
those inside the convex hull (scipy.spatial.Delaunay) and within the limit of a point
(scipy.spatial.cKDTree) estimated on whole arrays, a few thousand nodes at a time.

Samples: one row per point, x, y, value (float64, metres). Parameters: length, scale, nugget, step and
limit. The result: the estimated values in node order (x outer, y inner).
"""
import numpy as np
from scipy.linalg import lu_factor, lu_solve
from scipy.spatial import Delaunay, cKDTree


def _steps(low, high, step):
    values = []
    value = low + step
    while value <= high - step:
        values.append(value)
        value += step
    return np.array(values)


def _krige(samples, params):
    x, y, v = samples[:, 0], samples[:, 1], samples[:, 2]
    length, scale, nugget = params["length"], params["scale"], params["nugget"]
    step, limit = params["step"], params["limit"]
    n = len(x)

    def gamma(r):
        return (1.0 - np.exp(-r / length)) * scale + nugget

    a = np.ones((n + 1, n + 1))
    a[:n, :n] = gamma(np.hypot(x[:, None] - x[None, :], y[:, None] - y[None, :]))
    a[n, n] = 0.0
    w = lu_solve(lu_factor(a), np.append(v, 0.0))

    gx, gy = np.meshgrid(_steps(x.min(), x.max(), step), _steps(y.min(), y.max(), step), indexing="ij")
    nodes = np.column_stack([gx.ravel(), gy.ravel()])
    points = np.column_stack([x, y])
    inside = Delaunay(points).find_simplex(nodes) >= 0
    near = np.isfinite(cKDTree(points).query(nodes, distance_upper_bound=limit * (1 + 1e-12))[0])
    nodes = nodes[inside & near]
    out = np.empty(len(nodes))
    for start in range(0, len(nodes), 4096):
        chunk = nodes[start:start + 4096]
        r = np.hypot(chunk[:, 0, None] - x[None, :], chunk[:, 1, None] - y[None, :])
        out[start:start + len(chunk)] = gamma(r) @ w[:n] + w[n]
    return out


STEPS = {
    "bridge_deck_krige": _krige,
}
