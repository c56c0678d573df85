#!/usr/bin/python3
"""Scores standard dense optical-flow methods on the built-in frames against the ground truth.

Needs Debian's python3-opencv and python3-numpy (apt-get install python3-opencv). Runs OpenCV's
Farneback and DIS methods on each consecutive pair of docs/frames/*.png and compares them with
docs/flow/*.flo: the car's median motion against the published displacement, the motion seen
on the still background, and the average endpoint error over all known pixels.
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
    }


def main():
    frames = {n: cv2.imread(str(root / f"docs/frames/imggray{n}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(21, 26)}
    worst = 0.0
    for name, estimate in estimators().items():
        print(name)
        for n in range(21, 25):
            truth = read_flo(root / f"docs/flow/{n}-{n + 1}.flo")
            known = (np.abs(truth) < 1e9).all(axis=2)
            moving = known & (np.abs(truth).sum(axis=2) > 0)
            still = known & ~moving
            flow = estimate(frames[n], frames[n + 1])
            car = np.median(flow[moving], axis=0)
            expected = truth[moving][0]
            error = np.linalg.norm(car - expected)
            background = np.linalg.norm(flow[still], axis=1)
            aee = np.linalg.norm(flow[known] - truth[known], axis=1).mean()
            car_aee = np.linalg.norm(flow[moving] - truth[moving], axis=1).mean()
            worst = max(worst, error)
            print(f"  {n}-{n + 1}: car median ({car[0]:.3f}, {car[1]:.3f}) vs "
                  f"({expected[0]:.3f}, {expected[1]:.3f}), off by {error:.3f} px; "
                  f"background |flow| median {np.median(background):.3f}, mean {background.mean():.3f} px "
                  f"(95th pct {np.percentile(background, 95):.3f}); "
                  f"AEE known {aee:.3f} px, car pixels {car_aee:.3f} px")
    print(f"largest error of the car's median motion: {worst:.3f} px")
    return 0 if worst <= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
