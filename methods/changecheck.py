#!/usr/bin/python3
"""Scores two simple change detectors on the built-in frames against docs/masks/.

Needs Debian's python3-opencv and python3-numpy (apt-get install python3-opencv). The labels
follow the change-detection benchmarks: 255 car, 170 unknown, 50 shadow, 0 static background.
Scoring follows their rules: pixels labelled 170 are left out; 50 counts as background, so a
detector that flags the moving shadow pays for it in precision. Each detector is also scored
with the shadow left out, like 170, to show what the shadow costs.

  plate difference:  |frame - docs/background.png| > threshold, frames 21 to 25
  frame difference:  |frame - previous frame| > threshold, frames 22 to 25
"""
import pathlib
import sys

import cv2
import numpy as np

root = pathlib.Path(__file__).resolve().parent.parent
THRESHOLD = 20  # grey levels: the sensor noise stays within 4, a difference of two within 8


def gray(relative):
    return cv2.imread(str(root / relative), cv2.IMREAD_GRAYSCALE).astype(np.int32)


def score(flagged, labels, shadow_counts):
    """Recall, precision and F-measure of a binary mask against the labels."""
    counted = labels != 170
    if not shadow_counts:
        counted &= labels != 50
    car = labels == 255
    tp = np.sum(flagged & car & counted)
    fp = np.sum(flagged & ~car & counted)
    fn = np.sum(~flagged & car & counted)
    recall = tp / (tp + fn)
    precision = tp / (tp + fp)
    return recall, precision, 2 * recall * precision / (recall + precision)


def main():
    frames = {n: gray(f"docs/frames/imggray{n}.png") for n in range(21, 26)}
    labels = {n: cv2.imread(str(root / f"docs/masks/gt{n:06d}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(21, 26)}
    plate = gray("docs/background.png")
    detectors = {
        "plate difference": {n: np.abs(frames[n] - plate) > THRESHOLD for n in range(21, 26)},
        "frame difference": {n: np.abs(frames[n] - frames[n - 1]) > THRESHOLD
                             for n in range(22, 26)},
    }
    print(f"threshold {THRESHOLD} grey levels; recall, precision, F-measure over all its frames")
    for name, masks in detectors.items():
        for shadow_counts in (True, False):
            stacked = lambda source: np.stack([source[n] for n in masks])
            r, p, f = score(stacked(masks), stacked(labels), shadow_counts)
            rule = "shadow counted as background" if shadow_counts else "shadow left out"
            print(f"  {name:17} {rule:29} recall {r:.3f}  precision {p:.3f}  F {f:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
