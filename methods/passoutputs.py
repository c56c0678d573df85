#!/usr/bin/python3
"""Writes what common methods make of the car's whole pass, in the layouts `imggrayscene score`
reads, so that their scores can be had from the installed program:

    /usr/bin/python3 methods/passoutputs.py PASSDIR OUTDIR
    imggrayscene score masks [--condition ...] [--size WxH] OUTDIR/mog2/*.png
    imggrayscene score flow --truth PASSDIR OUTDIR/farneback/*.flo
    imggrayscene score flow --truth PASSDIR OUTDIR/dis/*.flo
    imggrayscene score boxes --truth PASSDIR --sequence 21-60 OUTDIR/blob.txt

PASSDIR is what `imggrayscene render [--size WxH] [--condition ...] 1-60 PASSDIR` wrote, at any
size and under any conditions: its manifest's record says which (the masks, of frames 21 to 60
only, are scored with the same options, since --truth would ask for all 60). Sizes in pixels
below are at 160 x 120, and scale with the picture. Needs Debian's python3-opencv and
python3-numpy. Written into OUTDIR:
- mog2/bin0000NN.png, frames 21 to 60: OpenCV's MOG2 with its default settings (history 500,
  varThreshold 16, shadows detected and marked 127), learning on frames 1 to 20 and going on
  learning through the scored frames, as the change-detection benchmarks run methods;
- knn/bin0000NN.png, the same of OpenCV's KNN subtractor with its default settings;
- platediff/bin0000NN.png: change where the frame differs from the background plate by more than
  20 grey levels; framediff/bin0000NN.png: where it differs from the previous frame by as much;
- farneback/NN-MM.flo and dis/NN-MM.flo, the 59 pairs: OpenCV's Farneback (3 levels, window 15)
  and DIS (medium preset) dense optical flow, as methods/flowcheck.py runs them;
- blob.txt: a tracker made of MOG2's masks, the box of the largest connected region of change in
  each of frames 21 to 60, one object, in the tracking benchmarks' layout: a sequence of frames
  21 to 60, numbered from 1;
- blobs.txt: a tracker of every region of MOG2's change of 80 pixels or more, each matched to
  the nearest track of the frame before (its centre within 12 pixels), else a new track.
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


class Tracks:
    """Regions of change followed from frame to frame by their centres, within `reach` pixels."""

    def __init__(self, reach):
        self.previous = {}  # track id: centre in the frame before
        self.next_id = 1
        self.lines = []
        self.reach = reach

    def step(self, frame, regions):
        current = {}
        free = dict(self.previous)
        for (left, top, width, height), centre in sorted(regions, key=lambda r: -r[0][2] * r[0][3]):
            near = min(free.items(), key=lambda t: np.hypot(*(t[1] - centre)), default=None)
            if near is not None and np.hypot(*(near[1] - centre)) <= self.reach:
                track = near[0]
                del free[track]
            else:
                track = self.next_id
                self.next_id += 1
            current[track] = centre
            self.lines.append(f"{frame},{track},{left + 1},{top + 1},{width},{height},1,-1,-1,-1\n")
        self.previous = current


def rendered(passdir):
    """The frames, size and conditions a render records in its manifest's second line:
    render FIRST-LAST --size WxH [--condition NAMES]."""
    record = (passdir / ".imggrayscene-render").read_text().splitlines()[1].split()
    if record[0] != "render" or record[2] != "--size":
        raise SystemExit(f"{passdir}: its manifest records no render (render it again)")
    first, last = (int(n) for n in record[1].split("-"))
    width, height = (int(n) for n in record[3].split("x"))
    return first, last, width, height


def main():
    if len(sys.argv) != 3:
        print("usage: passoutputs.py PASSDIR OUTDIR", file=sys.stderr)
        return 2
    passdir, outdir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    first, last, width, _ = rendered(passdir)
    if (first, last) != (1, 60):
        raise SystemExit(f"{passdir}: frames {first} to {last}; the methods need 1 to 60")
    scale = width / 160
    frames = {n: cv2.imread(str(passdir / f"frames/imggray{n:02d}.png"), cv2.IMREAD_GRAYSCALE)
              for n in range(1, 61)}
    for name in ("mog2", "knn", "platediff", "framediff", "farneback", "dis"):
        (outdir / name).mkdir(parents=True, exist_ok=True)
    plate = cv2.imread(str(passdir / "background.png"), cv2.IMREAD_GRAYSCALE).astype(int)

    mog = cv2.createBackgroundSubtractorMOG2()
    knn = cv2.createBackgroundSubtractorKNN()
    for n in range(1, 21):
        mog.apply(frames[n])
        knn.apply(frames[n])
    lines = []
    tracks = Tracks(12 * scale)
    for n in range(21, 61):
        mask = mog.apply(frames[n])
        cv2.imwrite(str(outdir / f"mog2/bin{n:06d}.png"), mask)
        cv2.imwrite(str(outdir / f"knn/bin{n:06d}.png"), knn.apply(frames[n]))
        frame = frames[n].astype(int)
        for name, other in (("platediff", plate), ("framediff", frames[n - 1].astype(int))):
            changed = np.where(np.abs(frame - other) > 20, 255, 0).astype(np.uint8)
            cv2.imwrite(str(outdir / f"{name}/bin{n:06d}.png"), changed)
        count, _, stats, centres = cv2.connectedComponentsWithStats((mask == 255).astype(np.uint8))
        if count > 1:
            largest = 1 + int(np.argmax(stats[1:, cv2.CC_STAT_AREA]))
            left, top, width, height = stats[largest, :4]
            lines.append(f"{n - 20},1,{left + 1},{top + 1},{width},{height},1,-1,-1,-1\n")
        tracks.step(n - 20, [(stats[k, :4], centres[k]) for k in range(1, count)
                             if stats[k, cv2.CC_STAT_AREA] >= 80 * scale * scale])
    (outdir / "blob.txt").write_text("".join(lines))
    (outdir / "blobs.txt").write_text("".join(tracks.lines))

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
