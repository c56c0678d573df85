#!/usr/bin/python3
"""Prints the statistics of seeds' frames that tell a scene from real footage, beside what is
published for real images and roads:

    /usr/bin/python3 methods/framestats.py IMGGRAYSCENE [SEEDS] [SIZE] [FRAMES]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene); SEEDS a range
(default 1-10), SIZE the picture's (default 320x240), FRAMES the take's (default 1-40), as
methods/rankings.py takes them. Each seed is rendered, and over all its frames:

- the power spectrum's slope: each frame's, less its mean and under a Hann window, averaged over
  rings of frequency and fitted on a log-log scale from 1/32 to 1/4 cycles a pixel;
- the horizontal derivative's distribution (the difference of neighbouring pixels): its
  kurtosis (3 for a Gaussian) and the shape of the generalized Gaussian with its moments (2 a
  Gaussian, 1 a Laplacian, smaller for heavier tails);
- the contrast of each road user in view (its pixels of 30 or more) against the road around it:
  |its mean grey - the mean grey of the ground within 4 pixels of its box| / that of the ground;
- the share of each frame's pixels labelled change (255);
- the motion of the pixels labelled change (px a frame): its percentiles, and its share in
  Sintel's speed bins s0-10, s10-40 and s40+.

Needs Debian's python3-opencv and python3-numpy.
"""
import math
import multiprocessing
import os
import pathlib
import subprocess
import sys
import tempfile

import numpy as np

from seedtakes import readflo, seedoptions

# What is published for real images and roads, printed beside the figures.
PUBLISHED = {
    "slope": "natural photographs: amplitude spectra falling with slopes of -0.8 to -1.5, mean "
             "-1.2, i.e. power spectra of -1.6 to -3.0, mean -2.4 (Tolhurst, Tadmor and Chao, "
             "Amplitude spectra of natural images, Ophthalmic and Physiological Optics 12, 1992; "
             "135 photographs)",
    "derivative": "natural photographs: derivatives and wavelet coefficients with extended heavy "
                  "tails, far from a Gaussian (Wainwright and Simoncelli, Scale mixtures of "
                  "Gaussians and the statistics of natural images, NIPS 1999): kurtosis well above "
                  "3, shape below 2",
    "contrast": "vehicles' paint on the roads (Axalta, Global Automotive Color Popularity Report "
                "2020): white 38 %, black 19 %, grey 15 %, blue 10 %, silver 9 %, red 7 %",
}


def spectrumslope(frame):
    """The slope of the frame's radially averaged power spectrum on a log-log scale."""
    level = frame.astype(np.float64)
    level -= level.mean()
    height, width = level.shape
    window = np.outer(np.hanning(height), np.hanning(width))
    power = np.abs(np.fft.fftshift(np.fft.fft2(level * window))) ** 2
    fy = np.fft.fftshift(np.fft.fftfreq(height))[:, None]
    fx = np.fft.fftshift(np.fft.fftfreq(width))[None, :]
    radius = np.hypot(fy, fx)
    edges = np.geomspace(1 / 32, 1 / 4, 13)
    rings = [(power[(radius >= low) & (radius < high)].mean(), math.sqrt(low * high))
             for low, high in zip(edges[:-1], edges[1:])]
    logpower = np.log([p for p, _ in rings])
    logfrequency = np.log([f for _, f in rings])
    return float(np.polyfit(logfrequency, logpower, 1)[0])


def generalizedshape(values):
    """The shape of the generalized Gaussian whose ratio E|x| / sqrt(E x^2) the values have."""
    ratio = np.mean(np.abs(values)) / math.sqrt(np.mean(values ** 2))

    def ratioof(shape):
        return math.gamma(2 / shape) / math.sqrt(math.gamma(1 / shape) * math.gamma(3 / shape))

    low, high = 0.1, 10.0  # the ratio grows with the shape
    for _ in range(60):
        middle = (low + high) / 2
        low, high = (middle, high) if ratioof(middle) < ratio else (low, middle)
    return (low + high) / 2


def contrasts(frame, instances):
    """Each road user's contrast against the ground around it."""
    found = []
    height, width = frame.shape
    for user in np.unique(instances):
        if user in (0, 65535):
            continue
        mask = instances == user
        if mask.sum() < 30:
            continue
        rows, columns = np.nonzero(mask)
        top, bottom = max(0, rows.min() - 4), min(height, rows.max() + 5)
        left, right = max(0, columns.min() - 4), min(width, columns.max() + 5)
        ground = instances[top:bottom, left:right] == 0
        if ground.sum() < 30:
            continue
        road = frame[top:bottom, left:right][ground].mean()
        found.append(abs(frame[mask].mean() - road) / max(road, 1.0))
    return found


def seedstats(program, seed, size, first, last):
    """The figures of one seed's frames, pooled as lists."""
    import cv2  # only to read the render's pictures: the figures' helpers need numpy alone

    with tempfile.TemporaryDirectory(dir="/dev/shm") as scratch:
        render = pathlib.Path(scratch) / "render"
        subprocess.run([program, "render", "--threads", "1", "--seed", str(seed), "--size", size,
                        f"{first}-{last}", str(render)], check=True, capture_output=True)
        stats = {"slope": [], "derivative": [], "contrast": [], "change": [], "motion": []}
        for n in range(first, last + 1):
            frame = cv2.imread(str(render / "frames" / f"imggray{n:02d}.png"),
                               cv2.IMREAD_GRAYSCALE)
            instances = cv2.imread(str(render / "instances" / f"{n:06d}.png"),
                                   cv2.IMREAD_UNCHANGED)
            labels = cv2.imread(str(render / "masks" / f"gt{n:06d}.png"), cv2.IMREAD_GRAYSCALE)
            stats["slope"].append(spectrumslope(frame))
            stats["derivative"].extend(np.diff(frame.astype(np.float64), axis=1).ravel())
            stats["contrast"].extend(contrasts(frame, instances))
            stats["change"].append(float(np.mean(labels == 255)))
            if n < last:
                flow = readflo(render / "flow" / f"{n:02d}-{n + 1:02d}.flo")
                speed = np.hypot(flow[..., 0], flow[..., 1])
                stats["motion"].extend(speed[labels == 255].ravel())
        return stats


def percentiles(values, points=(50, 90, 99)):
    return ", ".join(f"{p}th {np.percentile(values, p):.3g}" for p in points)


def main():
    options = seedoptions("framestats.py")
    if options is None:
        return 2
    program, seedrange, size, first, last = options
    with multiprocessing.Pool(len(os.sched_getaffinity(0))) as pool:
        seeds = pool.starmap(seedstats, [(program, seed, size, first, last)
                                         for seed in seedrange])
    pooled = {key: np.concatenate([np.asarray(s[key], np.float64) for s in seeds])
              for key in seeds[0]}
    print(f"seeds {seedrange[0]} to {seedrange[-1]} at {size}, frames {first}-{last}")
    slopes = pooled["slope"]
    print(f"power spectrum slope: median {np.median(slopes):.2f}, "
          f"10th to 90th {np.percentile(slopes, 10):.2f} to {np.percentile(slopes, 90):.2f}")
    print(f"  published: {PUBLISHED['slope']}")
    derivative = pooled["derivative"]
    kurtosis = np.mean((derivative - derivative.mean()) ** 4) / np.var(derivative) ** 2
    print(f"horizontal derivative: kurtosis {kurtosis:.1f}, "
          f"generalized Gaussian shape {generalizedshape(derivative):.2f}")
    print(f"  published: {PUBLISHED['derivative']}")
    contrast = pooled["contrast"]
    print(f"road users' contrast against the road: median {np.median(contrast):.3f}, "
          f"below 0.1 {np.mean(contrast < 0.1):.1%}, below 0.2 {np.mean(contrast < 0.2):.1%} "
          f"({contrast.size} seen)")
    print(f"  published: {PUBLISHED['contrast']}")
    print(f"share of pixels labelled change: {percentiles(pooled['change'])}")
    motion = pooled["motion"]
    bins = [np.mean(motion < 10), np.mean((motion >= 10) & (motion < 40)), np.mean(motion >= 40)]
    print(f"motion of changed pixels (px a frame): {percentiles(motion)}; "
          f"s0-10 {bins[0]:.1%}, s10-40 {bins[1]:.1%}, s40+ {bins[2]:.1%}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
