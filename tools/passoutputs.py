#!/usr/bin/python3
"""Writes what common methods make of the car's whole pass, in the layouts `imggrayscene score`
reads, so that their scores can be had from the installed program:

    /usr/bin/python3 tools/passoutputs.py PASSDIR OUTDIR
    imggrayscene score masks OUTDIR/mog2/*.png
    imggrayscene score flow OUTDIR/farneback/*.flo
    imggrayscene score flow OUTDIR/dis/*.flo
    imggrayscene score boxes --sequence 21-60 OUTDIR/blob.txt

PASSDIR is what `imggrayscene render 1-60 PASSDIR` wrote. Needs Debian's python3-opencv and
python3-numpy. Written into OUTDIR:
- mog2/bin0000NN.png, frames 21 to 60: OpenCV's MOG2 with its default settings (history 500,
  varThreshold 16, shadows detected and marked 127), learning on frames 1 to 20 and going on
  learning through the scored frames, as the change-detection benchmarks run methods;
- farneback/NN-MM.flo and dis/NN-MM.flo, the 59 pairs: OpenCV's Farneback (3 levels, window 15)
  and DIS (medium preset) dense optical flow, as tools/flowcheck.py runs them;
- blob.txt: a tracker made of MOG2's masks, the box of the largest connected region of change in
  each of frames 21 to 60, one object, in the tracking benchmarks' layout: a sequence of frames
  21 to 60, numbered from 1.
"""
import pathlib
import sys

import cv2
import numpy as np


def write_flo(path, flow):
    height, width = flow.shape[:2]
    with open(path, "wb") as out:
        out.write(np.float32(202021.25).tobytes())
        out.write(np.array([width, height], "<i4").tobytes())
        out.write(flow.astype("<f4").tobytes())


def main():
    if len(sys.argv) != 3:
        print("usage: passoutputs.py PASSDIR OUTDIR", file=sys.stderr)
        return 2
    passdir, outdir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    frames = {n: cv2.imread(str(passdir / f"frames/imggray{n:02d}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(1, 61)}
    for name in ("mog2", "farneback", "dis"):
        (outdir / name).mkdir(parents=True, exist_ok=True)

    mog = cv2.createBackgroundSubtractorMOG2()
    for n in range(1, 21):
        mog.apply(frames[n])
    lines = []
    for n in range(21, 61):
        mask = mog.apply(frames[n])
        cv2.imwrite(str(outdir / f"mog2/bin{n:06d}.png"), mask)
        count, _, stats, _ = cv2.connectedComponentsWithStats((mask == 255).astype(np.uint8))
        if count > 1:
            largest = 1 + int(np.argmax(stats[1:, cv2.CC_STAT_AREA]))
            left, top, width, height = stats[largest, :4]
            lines.append(f"{n - 20},1,{left + 1},{top + 1},{width},{height},1,-1,-1,-1\n")
    (outdir / "blob.txt").write_text("".join(lines))

    dis = cv2.DISOpticalFlow_create(cv2.DISOPTICAL_FLOW_PRESET_MEDIUM)
    for n in range(1, 60):
        a, b = frames[n], frames[n + 1]
        pair = f"{n:02d}-{n + 1:02d}.flo"
        write_flo(outdir / "farneback" / pair,
                  cv2.calcOpticalFlowFarneback(a, b, None, pyr_scale=0.5, levels=3, winsize=15,
                                               iterations=5, poly_n=5, poly_sigma=1.2, flags=0))
        write_flo(outdir / "dis" / pair, dis.calc(a, b, None))
    return 0


if __name__ == "__main__":
    sys.exit(main())
