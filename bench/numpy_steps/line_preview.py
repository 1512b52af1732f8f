"""The line preview's picture in its vectorised numpy/scipy form: dewow, background subtraction (each
trace less the running mean of its neighbours across a window of traces), SEC2 with the parameters worked
out from the data, each result held as float32 as the line holds it; then the columns picked down to the
picture's width and every sample coloured through a 256-entry table with numpy.take.
"""
import importlib.util
import pathlib

import numpy as np
from scipy.ndimage import uniform_filter1d


def _module(name):
    path = pathlib.Path(__file__).resolve().parent / (name + ".py")
    spec = importlib.util.spec_from_file_location("line_preview_uses." + name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.STEPS


_FILTERS = _module("corvel4_filters")
_CORVEL = _module("corvel4")


def _picture(samples, params):
    """params: "dewow" half width in samples, "traces" the background window in traces, "t0", "dt", "f"
    of SEC2, "columns" the picture's width."""
    x = _FILTERS["corvel4_dewow"](samples, {"h": params["dewow"]}).astype(np.float32)
    x = x - uniform_filter1d(x, params["traces"], axis=0, mode="nearest")
    sec2 = {"t0": params["t0"], "dt": params["dt"], "f": params["f"], "attenuation": -1}
    x = _CORVEL["corvel4_sec2_f32"](x, sec2)
    columns = np.linspace(0, x.shape[0] - 1, params["columns"]).astype(np.intp)
    index = np.clip(((x[columns].T + 50.0) * 2.56).astype(np.intp), 0, 255)
    table = np.arange(256, dtype=np.uint32) * 0x010101 | 0xFF000000
    return np.take(table, index)


STEPS = {
    "line_preview_picture": _picture,
}
