#!/usr/bin/python3
"""Ranks common change detectors and dense flow methods on seeds' streets, as a user would:

    /usr/bin/python3 methods/rankings.py IMGGRAYSCENE [SEEDS] [SIZE] [FRAMES]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene); SEEDS a range
(default 1-10), SIZE the picture's (default 320x240), FRAMES the take's (default 1-40). Each seed
is rendered with CDnet's layout; then

- nine background subtractors (OpenCV's MOG2 and KNN, bgsegm's MOG, GMG, CNT, GSOC and LSBP, a
  running average and a 30-frame median, each at its defaults or the threshold said below) learn
  from CDnet's lead-in (the road alone) and the take, and their masks of the take are scored by
  `imggrayscene score masks` against the render, as CDnet scores them (F-measure, 170 left out,
  50 background);
- ten flow methods (Farneback, DIS at its ultrafast, fast and medium presets, TV-L1, DeepFlow,
  PCAFlow, sparse-to-dense Lucas-Kanade, a block matcher and the zero field) run on each pair of
  the take, scored by `imggrayscene score flow`: the average endpoint error over the moving
  pixels (`aee_moving`; a still camera's road is most of a picture, so that the error over
  every pixel, Sintel's, ranks the zero field first), and beside it over every pixel.

It prints each method's mean figure over the seeds and the methods' order, best first, for both
tasks, and Kendall's tau between the order on each seed and the order over all of them (how much
the seeds agree). Needs Debian's python3-opencv (with its contrib modules) and python3-numpy.
"""
import csv
import io
import itertools
import multiprocessing
import os
import pathlib
import subprocess
import sys
import tempfile

import cv2
import numpy as np

from seedtakes import readflo, seedoptions

LEADIN = 100  # CDnet's lead-in frames of the road alone, before the take
THRESHOLD = 25  # grey levels, for the running average and the median


class RunningAverage:
    def __init__(self):
        self.mean = None

    def apply(self, frame):
        level = frame.astype(np.float32)
        if self.mean is None:
            self.mean = level.copy()
        mask = (np.abs(level - self.mean) > THRESHOLD).astype(np.uint8) * 255
        cv2.accumulateWeighted(level, self.mean, 0.05)
        return mask


class Median:
    def __init__(self, frames=30):
        self.frames = frames
        self.kept = []

    def apply(self, frame):
        self.kept = (self.kept + [frame])[-self.frames:]
        median = np.median(np.stack(self.kept), axis=0)
        return (np.abs(frame.astype(np.float32) - median) > THRESHOLD).astype(np.uint8) * 255


def subtractors():
    return {
        "MOG2": cv2.createBackgroundSubtractorMOG2,
        "KNN": cv2.createBackgroundSubtractorKNN,
        "MOG": cv2.bgsegm.createBackgroundSubtractorMOG,
        "GMG": cv2.bgsegm.createBackgroundSubtractorGMG,
        "CNT": cv2.bgsegm.createBackgroundSubtractorCNT,
        "GSOC": cv2.bgsegm.createBackgroundSubtractorGSOC,
        "LSBP": cv2.bgsegm.createBackgroundSubtractorLSBP,
        "running average": RunningAverage,
        "median of 30": Median,
    }


def blockmatch(first, second, block=8, reach=8):
    """The displacement of each block of `block` pixels minimising the sum of absolute
    differences within `reach` pixels, every pixel of the block given its block's."""
    h, w = first.shape
    flow = np.zeros((h, w, 2), np.float32)
    a = first.astype(np.int32)
    b = cv2.copyMakeBorder(second, reach, reach, reach, reach, cv2.BORDER_REPLICATE).astype(np.int32)
    for top in range(0, h, block):
        for left in range(0, w, block):
            patch = a[top:top + block, left:left + block]
            best, chosen = None, (0, 0)
            for dy in range(-reach, reach + 1):
                for dx in range(-reach, reach + 1):
                    y, x = top + dy + reach, left + dx + reach
                    cost = np.abs(b[y:y + patch.shape[0], x:x + patch.shape[1]] - patch).sum()
                    if best is None or cost < best:
                        best, chosen = cost, (dx, dy)
            flow[top:top + block, left:left + block] = chosen
    return flow


def flowmethods():
    dis = {name: cv2.DISOpticalFlow_create(preset) for name, preset in
           (("DIS ultrafast", cv2.DISOPTICAL_FLOW_PRESET_ULTRAFAST),
            ("DIS fast", cv2.DISOPTICAL_FLOW_PRESET_FAST),
            ("DIS medium", cv2.DISOPTICAL_FLOW_PRESET_MEDIUM))}
    methods = {
        "Farneback": lambda a, b: cv2.calcOpticalFlowFarneback(a, b, None, 0.5, 3, 15, 3, 5, 1.2,
                                                               0),
        "TV-L1": lambda a, b: cv2.optflow.DualTVL1OpticalFlow_create().calc(a, b, None),
        "DeepFlow": lambda a, b: cv2.optflow.createOptFlow_DeepFlow().calc(a, b, None),
        "PCAFlow": lambda a, b: cv2.optflow.createOptFlow_PCAFlow().calc(a, b, None),
        "sparse-to-dense LK": lambda a, b: cv2.optflow.calcOpticalFlowSparseToDense(a, b),
        "block matcher": blockmatch,
        "zero": lambda a, b: np.zeros(a.shape + (2,), np.float32),
    }
    for name, method in dis.items():
        methods[name] = lambda a, b, method=method: method.calc(a, b, None)
    return methods


def writeflo(path, flow):
    h, w = flow.shape[:2]
    with open(path, "wb") as out:
        out.write(np.array([202021.25], "<f4").tobytes())
        out.write(np.array([w, h], "<i4").tobytes())
        out.write(flow.astype("<f4").tobytes())


def pooled(program, arguments, cwd):
    done = subprocess.run([program, "score", *arguments], cwd=cwd, capture_output=True,
                          text=True, check=True)
    rows = list(csv.DictReader(io.StringIO(done.stdout)))
    return rows[-1]


def rankseed(program, seed, size, first, last):
    """Each method's figure on one seed: F-measure for the subtractors, AEE for the flows."""
    with tempfile.TemporaryDirectory(dir="/dev/shm") as scratch:
        work = pathlib.Path(scratch)
        render = work / "render"
        subprocess.run([program, "render", "--threads", "1", "--seed", str(seed), "--size", size,
                        "--layout", "cdnet", f"{first}-{last}", str(render)], check=True,
                       capture_output=True)
        inputs = sorted((render / "cdnet" / "input").glob("in*.jpg"))
        frames = [cv2.imread(str(p), cv2.IMREAD_GRAYSCALE) for p in inputs]
        figures = {}
        for name, make in subtractors().items():
            model = make()
            folder = work / "masks" / name.replace(" ", "_")
            folder.mkdir(parents=True)
            files = []
            for index, frame in enumerate(frames, start=1):
                mask = model.apply(frame)
                if index > LEADIN:
                    number = first + index - LEADIN - 1
                    path = folder / f"{number:06d}.png"
                    cv2.imwrite(str(path), np.where(mask == 255, 255, 0).astype(np.uint8))
                    files.append(str(path))
            row = pooled(program, ["masks", "--csv", "--truth", str(render), *files], work)
            figures[("change", name)] = float(row["f_measure"])
        takes = [cv2.imread(str(render / "frames" / f"imggray{n:02d}.png"), cv2.IMREAD_GRAYSCALE)
                 for n in range(first, last + 1)]
        truths = [readflo(render / "flow" / f"{first + k:02d}-{first + k + 1:02d}.flo")
                  for k in range(len(takes) - 1)]
        for name, method in flowmethods().items():
            folder = work / "flow" / name.replace(" ", "_")
            folder.mkdir(parents=True)
            files = []
            errors = []
            for k, truth in enumerate(truths):
                found = method(takes[k], takes[k + 1])
                path = folder / f"{first + k:02d}-{first + k + 1:02d}.flo"
                writeflo(path, found)
                files.append(str(path))
                known = np.abs(truth[..., 0]) < 1e9
                errors.append(np.hypot(*(found - truth)[known].T))
            row = pooled(program, ["flow", "--csv", "--truth", str(render), *files], work)
            figures[("flow", name)] = float(row["aee_moving"])
            figures[("flow, every pixel", name)] = float(np.concatenate(errors).mean())
    return seed, figures


def kendall(a, b):
    """Kendall's tau between two orders of the same names."""
    place = {name: k for k, name in enumerate(b)}
    agree = disagree = 0
    for x, y in itertools.combinations(a, 2):
        if place[x] < place[y]:
            agree += 1
        else:
            disagree += 1
    return (agree - disagree) / max(1, agree + disagree)


def rankedseeds(script):
    """Each seed's figures, ranked as the command line asks (`script` names the script in the
    usage line): {seed: figures}, and a label of the seeds, size and frames; None on a usage
    error."""
    options = seedoptions(script)
    if options is None:
        return None
    program, seeds, size, first, last = options
    cores = len(os.sched_getaffinity(0))
    with multiprocessing.Pool(cores) as pool:
        results = dict(pool.starmap(rankseed, [(program, seed, size, first, last)
                                               for seed in seeds]))
    return results, f"seeds {seeds[0]} to {seeds[-1]} at {size}, frames {first}-{last}"


def meanorder(results, task, better):
    """The task's methods, each one's mean figure over the seeds, and their order, best first
    (`better` is max or min)."""
    names = sorted({name for figures in results.values() for (t, name) in figures if t == task})
    means = {name: float(np.mean([figures[(task, name)] for figures in results.values()]))
             for name in names}
    return names, means, sorted(names, key=lambda name: means[name], reverse=better is max)


def main():
    ranked = rankedseeds("rankings.py")
    if ranked is None:
        return 2
    results, label = ranked
    for task, better, unit in (("change", max, "F-measure"), ("flow", min, "AEE moving"),
                               ("flow, every pixel", min, "AEE")):
        names, means, order = meanorder(results, task, better)
        print(f"{task} ({unit}, mean over {label}):")
        for rank, name in enumerate(order, start=1):
            print(f"  {rank:2d}. {name:20s} {means[name]:.4f}")
        taus = []
        for seed, figures in sorted(results.items()):
            seedorder = sorted(names, key=lambda name: figures[(task, name)],
                               reverse=better is max)
            taus.append(kendall(seedorder, order))
        print("  Kendall's tau of each seed's order against the mean's: "
              + " ".join(f"{tau:+.2f}" for tau in taus))
    return 0


if __name__ == "__main__":
    sys.exit(main())
