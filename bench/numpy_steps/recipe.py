"""The recipe benchmark's chain in its vectorised numpy/scipy form: dewow, background average subtraction,
AGC and envelope in turn, each result held as float32 as the line holds it, reusing the steps of the
processing library's own modules.
"""
import importlib.util
import pathlib

import numpy as np


def _module(name):
    path = pathlib.Path(__file__).resolve().parent / (name + ".py")
    spec = importlib.util.spec_from_file_location("recipe_uses." + name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.STEPS


_FILTERS = _module("corvel4_filters")
_ATTRIBUTES = _module("corvel4_attributes")


def _chain(samples, params):
    """params: "dewow", "agc" and "envelope" half widths in samples."""
    x = _FILTERS["corvel4_dewow"](samples, {"h": params["dewow"]}).astype(np.float32)
    x = _FILTERS["corvel4_background_average"](x, {}).astype(np.float32)
    x = _FILTERS["corvel4_agc"](x, {"h": params["agc"]}).astype(np.float32)
    return _ATTRIBUTES["attributes_envelope"](x, {"h": params["envelope"]}).astype(np.float32)


STEPS = {
    "recipe_chain": _chain,
}
