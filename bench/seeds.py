#!/usr/bin/python3
"""Renders many seeds' scenes and checks the truth's invariants in each, then prints the spread of
what the seeds drew (objects in view, kinds, occlusions, speeds, stops, crossings) and the time:

    /usr/bin/python3 bench/seeds.py IMGGRAYSCENE [COUNT] [FRAMES]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene); COUNT seeds
from 1 (default 1000), frames FRAMES of each (default 1-60), at 160 x 120, one render per core at
a time (each on one thread). In every frame of every seed it checks that
- the instances are the labels' objects: a pixel is an object's (or shared, 65535) exactly where
  the labels say object (255) or unknown (170), and one object's pixel is labelled 255;
- each object's pixels lie in its gt.txt box of the frame, and every box is in the picture;
- gt.txt's objects are scene.json's, its classes their kinds' (1 person, 3 car, van or truck,
  5 motorbike), a visibility from 0 to 1;
- two vehicles of one lane (facing the same way) never overlap; a person whole in the picture
  stands 12 to 15 pixels tall;
- an object comes into the picture, and leaves it, at its edge.
Any fault is printed with its seed and frame, and the run fails. Needs Debian's python3-opencv
and python3-numpy.
"""
import collections
import json
import multiprocessing
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import cv2
import numpy as np

WIDTH, HEIGHT = 160, 120
CLASSES = {"car": 3, "van": 3, "truck": 3, "motorbike": 5, "person": 1}


def tracklines(path):
    lines = []
    for text in path.read_text().splitlines():
        f = text.split(",")
        lines.append((int(f[0]), int(f[1]), int(f[2]) - 1, int(f[3]) - 1, int(f[4]), int(f[5]),
                      int(f[7]), float(f[8])))
    return lines


def check(program, seed, first, last):
    """Renders a seed and returns its faults and what it drew."""
    faults = []
    with tempfile.TemporaryDirectory(dir="/dev/shm") as scratch:
        out = pathlib.Path(scratch) / "scene"
        start = time.monotonic()
        subprocess.run([program, "render", "--threads", "1", "--seed", str(seed),
                        f"{first}-{last}", str(out)], check=True, capture_output=True)
        seconds = time.monotonic() - start
        scene = json.loads((out / "scene.json").read_text())
        drawn = {o["id"]: o for o in scene["objects"]}
        lines = tracklines(out / "mot/gt/gt.txt")
        byframe = collections.defaultdict(list)
        byid = collections.defaultdict(list)
        for line in lines:
            frame, oid, left, top, w, h, cls, vis = line
            byframe[frame].append(line)
            byid[oid].append(line)
            if oid not in drawn:
                faults.append(f"seed {seed}: object {oid} in gt.txt, not in scene.json")
                continue
            if cls != CLASSES[drawn[oid]["kind"]] or not 0.0 <= vis <= 1.0:
                faults.append(f"seed {seed}: object {oid} of class {cls}, visibility {vis}")
            if left + w <= 0 or top + h <= 0 or left >= WIDTH or top >= HEIGHT:
                faults.append(f"seed {seed}: object {oid}'s box out of the picture")
        count = last - first + 1
        for k in range(count):
            number = first + k
            labels = cv2.imread(str(out / f"masks/gt{number:06d}.png"), cv2.IMREAD_GRAYSCALE)
            ids = cv2.imread(str(out / f"instances/{number:06d}.png"), cv2.IMREAD_UNCHANGED)
            if not np.array_equal(ids != 0, (labels == 255) | (labels == 170)):
                faults.append(f"seed {seed}, frame {number}: instances are not the labels' objects")
            single = (ids != 0) & (ids != 65535)
            if np.any(labels[single] != 255):
                faults.append(f"seed {seed}, frame {number}: an object's own pixel not labelled 255")
            boxes = {line[1]: line for line in byframe[k + 1]}
            for oid in np.unique(ids[single]):
                rows, columns = np.nonzero(ids == oid)
                box = boxes.get(int(oid))
                if box is None or columns.min() < box[2] or rows.min() < box[3] or \
                        columns.max() >= box[2] + box[4] or rows.max() >= box[3] + box[5]:
                    faults.append(f"seed {seed}, frame {number}: object {oid} outside its box")
            for a in byframe[k + 1]:
                kind = drawn.get(a[1], {}).get("kind")
                whole = a[2] > 0 and a[3] > 0 and a[2] + a[4] < WIDTH and a[3] + a[5] < HEIGHT
                if kind == "person" and whole and not 12 <= a[5] <= 15:
                    faults.append(f"seed {seed}, frame {number}: person {a[1]} {a[5]} px tall")
                for b in byframe[k + 1]:
                    other = drawn.get(b[1], {})
                    if a[1] >= b[1] or "person" in (kind, other.get("kind")) or \
                            drawn[a[1]]["facing"] != other.get("facing"):
                        continue
                    if a[2] < b[2] + b[4] - 1 and b[2] < a[2] + a[4] - 1 and \
                            a[3] < b[3] + b[5] and b[3] < a[3] + a[5]:
                        faults.append(f"seed {seed}, frame {number}: vehicles {a[1]} and {b[1]} "
                                      "of one lane overlap")
        for oid, seen in byid.items():
            for end in (seen[0], seen[-1]):
                frame, _, left, top, w, h, _, _ = end
                if 1 < frame < count and not (left <= 0 or top <= 0 or left + w >= WIDTH or
                                              top + h >= HEIGHT):
                    faults.append(f"seed {seed}: object {oid} appears or vanishes inside the "
                                  f"picture in frame {first + frame - 1}")
        inview = [len(byframe[k + 1]) for k in range(count)]
        occluded = sum(1 for line in lines if line[7] < 1.0 and
                       line[2] > 0 and line[3] > 0 and line[2] + line[4] < WIDTH and
                       line[3] + line[5] < HEIGHT)
        objects = [(o["kind"], abs(o["path"]["velocity"][0]) or abs(o["path"]["velocity"][1]),
                    o["path"]["brake"] != 0, o["path"]["turn"] != 0) for o in drawn.values()]
    return {"seed": seed, "faults": faults, "seconds": seconds, "inview": inview,
            "occluded": occluded, "lines": len(lines), "objects": objects}


def spread(values):
    if not values:
        return "none"
    ordered = sorted(values)
    return (f"min {ordered[0]:g}, median {statistics.median(ordered):g}, "
            f"90th {ordered[int(0.9 * (len(ordered) - 1))]:g}, max {ordered[-1]:g}")


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: seeds.py IMGGRAYSCENE [COUNT] [FRAMES]", file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    first, last = (int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "1-60").split("-"))
    start = time.monotonic()
    with multiprocessing.Pool(os.cpu_count()) as pool:
        results = pool.starmap(check, [(program, seed, first, last) for seed in
                                       range(1, count + 1)])
    wall = time.monotonic() - start
    faults = [fault for result in results for fault in result["faults"]]
    frames = [n for result in results for n in result["inview"]]
    kinds = collections.Counter(o[0] for result in results for o in result["objects"])
    print(f"{count} seeds, frames {first} to {last} at {WIDTH} x {HEIGHT}: "
          f"{wall:.1f} s on {os.cpu_count()} cores, "
          f"{statistics.mean(r['seconds'] for r in results):.2f} s a seed on one thread")
    print(f"objects in view in a frame: {spread(frames)}; frames with none "
          f"{sum(1 for n in frames if n == 0) / len(frames):.1%}")
    print(f"objects in view in a seed's take: {spread([len(r['objects']) for r in results])}")
    print("kinds: " + ", ".join(f"{kind} {n}" for kind, n in kinds.most_common()))
    lines = sum(r["lines"] for r in results)
    occluded = sum(r["occluded"] for r in results)
    print(f"gt.txt lines: {lines}, of objects whole in the picture but partly hidden: {occluded} "
          f"({occluded / max(lines, 1):.1%})")
    for kind in kinds:
        speeds = [o[1] for r in results for o in r["objects"] if o[0] == kind]
        print(f"speed of {kind} (px a frame): {spread([round(s, 2) for s in speeds])}")
    vehicles = [o for r in results for o in r["objects"] if o[0] != "person"]
    people = [o for r in results for o in r["objects"] if o[0] == "person"]
    print(f"vehicles that stop: {sum(o[2] for o in vehicles)} of {len(vehicles)}; "
          f"people crossing: {sum(o[3] for o in people)} of {len(people)}")
    for fault in faults[:20]:
        print(fault)
    print(f"faults: {len(faults)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
