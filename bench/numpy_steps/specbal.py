"""Steps of the spectral balancing filter bank: the forward and backward real FFT of every trace."""
import numpy as np


def fftpack_round_trip(samples, params):
    n = samples.shape[1]
    return np.fft.irfft(np.fft.rfft(samples, axis=1), n, axis=1).astype(np.float32)


STEPS = {"fftpack_round_trip": fftpack_round_trip}
