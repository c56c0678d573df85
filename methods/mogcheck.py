#!/usr/bin/python3
"""Scores OpenCV's mixture-of-Gaussians background subtractor on the car's whole pass.

Needs Debian's python3-opencv and python3-numpy, and the pass: `imggrayscene render 1-60 DIR`
(or `cmake --build --preset dev --target pass`, into build/dev/pass) writes it; give DIR as the
argument, or it reads build/dev/pass. MOG2, with
OpenCV's default settings (history 500, varThreshold 16), learns on frames 1 to 20 and is scored
on frames 21 to 60 against the pass's masks, with the change-detection benchmarks' rules (see
methods/changecheck.py): 170 left out, 50 (shadow) counted as background. Scored with its shadow
detection on (OpenCV's default; it marks shadows 127, not counted as change) and off, and with
learning going on through the scored frames (as the benchmarks run methods) and frozen after
frame 20.
"""
import pathlib
import sys

import cv2
import numpy as np

from changecheck import score  # the benchmarks' scoring rules

root = pathlib.Path(__file__).resolve().parent.parent


def main():
    passdir = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "build/dev/pass"
    frames = {n: cv2.imread(str(passdir / f"frames/imggray{n:02d}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(1, 61)}
    labels = {n: cv2.imread(str(passdir / f"masks/gt{n:06d}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(21, 61)}
    truth = np.stack([labels[n] for n in range(21, 61)])
    for shadows in (True, False):
        for learning, rate in (("goes on", -1), ("frozen", 0)):
            mog = cv2.createBackgroundSubtractorMOG2(detectShadows=shadows)
            for n in range(1, 21):
                mog.apply(frames[n])
            flagged = np.stack([mog.apply(frames[n], learningRate=rate) == 255
                                for n in range(21, 61)])
            r, p, f = score(flagged, truth, shadow_counts=True)
            print(f"MOG2, shadow detection {'on ' if shadows else 'off'}, learning {learning:7}: "
                  f"recall {r:.3f}  precision {p:.3f}  F {f:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
