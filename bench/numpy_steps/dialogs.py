"""Steps of the dialog library's benchmark."""

import numpy as np


def pcd_readings(samples, params):
    """The PCD reading of every trace of a .DT1: one header word of each record, read with np.fromfile and
    taken by a strided view, turned into field strength by the first of bytes 3, 2, 1 below 250 (else byte 0).
    The samples handed in are not used: the file itself is read inside the timed step."""
    record = params["record"]
    word = params["word"]
    raw = np.fromfile(params["path"], dtype=np.uint8)
    records = raw[: params["traces"] * record].reshape(-1, record)
    b = records[:, 4 * word : 4 * word + 4].astype(np.float64)
    return np.select(
        [b[:, 3] < 250, b[:, 2] < 250, b[:, 1] < 250],
        [b[:, 3] / 375.0, b[:, 2] / 75.0, b[:, 1] / 15.0],
        b[:, 0] / 3.0,
    ) * 463.68


STEPS = {
    "pcd_readings": pcd_readings,
}
