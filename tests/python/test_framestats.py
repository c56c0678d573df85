"""The statistics methods/framestats.py prints, against pictures and samples whose figures are
known: the power spectrum's slope of noise made with that slope, the generalized Gaussian's
shape of samples drawn with that shape, a road user's contrast against the ground around it."""

import math
import pathlib
import sys

import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "methods"))
import framestats  # noqa: E402


def powerlawnoise(slope, height=240, width=320, seed=7):
    """Noise whose power spectrum falls as frequency ** slope, at random phases."""
    random = np.random.default_rng(seed)
    fy = np.fft.fftfreq(height)[:, None]
    fx = np.fft.fftfreq(width)[None, :]
    radius = np.hypot(fy, fx)
    radius[0, 0] = 1.0
    amplitude = radius ** (slope / 2.0)
    amplitude[0, 0] = 0.0
    phases = np.exp(2j * np.pi * random.random((height, width)))
    return np.real(np.fft.ifft2(amplitude * phases))


@pytest.mark.parametrize("slope", [-1.5, -2.0, -3.0])
def test_the_spectrum_slope_of_power_law_noise_is_its_own(slope):
    level = powerlawnoise(slope)
    frame = 128 + 40 * level / level.std()
    assert framestats.spectrumslope(frame) == pytest.approx(slope, abs=0.2)


def generalizedgaussian(shape, count=200000, seed=3):
    """Samples of density proportional to exp(-|x| ** shape)."""
    random = np.random.default_rng(seed)
    magnitude = random.gamma(1.0 / shape, 1.0, count) ** (1.0 / shape)
    return magnitude * random.choice([-1.0, 1.0], count)


@pytest.mark.parametrize("shape", [0.5, 1.0, 2.0])
def test_the_generalized_shape_of_samples_is_the_one_drawn(shape):
    assert framestats.generalizedshape(generalizedgaussian(shape)) == pytest.approx(shape,
                                                                                  rel=0.05)


def test_a_road_users_contrast_is_against_the_ground_around_it():
    frame = np.full((60, 80), 100.0)
    instances = np.zeros((60, 80), np.uint16)
    frame[10:20, 10:20] = 150.0  # road user 7, 100 pixels: contrast 0.5
    instances[10:20, 10:20] = 7
    frame[40:45, 40:45] = 20.0  # road user 8, 25 pixels: too few to tell
    instances[40:45, 40:45] = 8
    frame[30:40, 60:70] = 60.0  # road user 9, its box's ground darker beside it
    instances[30:40, 60:70] = 9
    frame[26:44, 56:60] = 80.0
    found = framestats.contrasts(frame, instances)
    assert len(found) == 2
    assert found[0] == pytest.approx(0.5)
    ground = np.concatenate([np.full(4 * 18, 80.0), np.full(18 * 18 - 100 - 4 * 18, 100.0)])
    assert found[1] == pytest.approx(abs(60.0 - ground.mean()) / ground.mean())
    assert not math.isnan(found[1])
