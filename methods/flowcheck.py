#!/usr/bin/python3
"""Scores standard dense optical-flow methods on the built-in frames against the ground truth.

Needs Debian's python3-opencv and python3-numpy (apt-get install python3-opencv). Runs OpenCV's
Farneback and DIS methods on each consecutive pair of docs/frames/*.png and compares them with
docs/flow/*.flo: the car's median motion against the published displacement, the motion seen
on the still background, and the average endpoint error (AEE) over the moving pixels (the car)
and over the still ones, apart: about 550 of the 18,700 known pixels move, so an average over
all of them would rank a field of zeros first. The zero field is scored beside the methods as
the floor any method must beat on the moving pixels.
"""
import pathlib
import sys

import cv2
import numpy as np

root = pathlib.Path(__file__).resolve().parent.parent


def read_flo(path):
    data = path.read_bytes()
    tag, = np.frombuffer(data[:4], "<f4")
    width, height = np.frombuffer(data[4:12], "<i4")
    assert tag == 202021.25, path
    return np.frombuffer(data[12:], "<f4").reshape(height, width, 2)


def estimators():
    dis = cv2.DISOpticalFlow_create(cv2.DISOPTICAL_FLOW_PRESET_MEDIUM)
    return {
        "Farneback": lambda a, b: cv2.calcOpticalFlowFarneback(
            a, b, None, pyr_scale=0.5, levels=3, winsize=15, iterations=5,
            poly_n=5, poly_sigma=1.2, flags=0),
        "DIS medium": lambda a, b: dis.calc(a, b, None),
        "zero field": lambda a, b: np.zeros(a.shape + (2,), np.float32),
    }


def aee(flow, truth, where):
    """Average endpoint error over the pixels where `where` holds."""
    return np.linalg.norm(flow[where] - truth[where], axis=1).mean()


def main():
    frames = {n: cv2.imread(str(root / f"docs/frames/imggray{n}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(21, 26)}
    worst = 0.0
    for name, estimate in estimators().items():
        print(name)
        moving_aee, still_aee = [], []
        for n in range(21, 25):
            truth = read_flo(root / f"docs/flow/{n}-{n + 1}.flo")
            known = (np.abs(truth) <= 1e9).all(axis=2)
            moving = known & (np.abs(truth).sum(axis=2) > 0)
            still = known & ~moving
            flow = estimate(frames[n], frames[n + 1])
            car = np.median(flow[moving], axis=0)
            expected = truth[moving][0]
            error = np.linalg.norm(car - expected)
            background = np.linalg.norm(flow[still], axis=1)
            moving_aee.append(aee(flow, truth, moving))
            still_aee.append(aee(flow, truth, still))
            if name != "zero field":
                worst = max(worst, error)
            print(f"  {n}-{n + 1}: car median ({car[0]:.3f}, {car[1]:.3f}) vs "
                  f"({expected[0]:.3f}, {expected[1]:.3f}), off by {error:.3f} px; "
                  f"background |flow| median {np.median(background):.3f} px; "
                  f"AEE moving {moving_aee[-1]:.3f} px ({moving.sum()} pixels), "
                  f"still {still_aee[-1]:.3f} px ({still.sum()} pixels)")
        print(f"  AEE moving {min(moving_aee):.3f} to {max(moving_aee):.3f} px, "
              f"still {min(still_aee):.3f} to {max(still_aee):.3f} px")
    print(f"largest error of a method's median motion of the car: {worst:.3f} px")
    return 0 if worst <= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
