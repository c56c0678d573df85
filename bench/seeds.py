#!/usr/bin/python3
"""Renders many seeds' streets and checks the truth's invariants in each, then prints the spread
of what the seeds drew (views and roads, road users in view and their kinds, occlusion, the
motion's magnitudes) and the time:

    /usr/bin/python3 bench/seeds.py IMGGRAYSCENE [COUNT] [FRAMES] [SIZE]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene); COUNT seeds
from 1 (default 1000), frames FRAMES of each (default 1-60), at SIZE (default 160x120), one
render per core at a time (each on one thread). In every frame of every seed it checks that
- labels and instances agree: a pixel of one road user alone is labelled 255 where it moves and 0
  where it is parked, has a depth, and lies in its gt.txt box of the frame; a pixel of none is
  labelled 0, 50 (a shadow) or 170 (a shadow's edge);
- gt.txt's road users are scene.json's, their classes their kinds' (1 person, 3 car, van, truck
  or bus, 4 bicycle, 5 motorbike), their visibility from 0 to 1, their boxes reaching into the
  picture;
- no two vehicles' footprints (scene.json's paths and dimensions) overlap in any frame, and a
  parked vehicle never moves.
Any fault is printed with its seed and frame, and the run fails. Needs Debian's python3-numpy;
reads the files with tests/python/pngfile.py.
"""
import collections
import json
import math
import multiprocessing
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "python"))
import pngfile  # noqa: E402

CLASSES = {"car": 3, "van": 3, "truck": 3, "bus": 3, "motorbike": 5, "bicycle": 4, "person": 1}


def tracklines(path):
    lines = []
    for text in path.read_text().splitlines():
        f = text.split(",")
        lines.append((int(f[0]), int(f[1]), int(f[2]) - 1, int(f[3]) - 1, int(f[4]), int(f[5]),
                      int(f[7]), float(f[8])))
    return lines


def footprint(user, place):
    """A road user's footprint's corners where it stands: place is (x, y, heading)."""
    x, y, heading = place
    c, s = math.cos(heading), math.sin(heading)
    return [(x + a * c - b * s, y + a * s + b * c)
            for a in (-user["dimensions"][0] / 2, user["dimensions"][0] / 2)
            for b in (-user["dimensions"][1] / 2, user["dimensions"][1] / 2)]


def overlap(a, pa, b, pb):
    """Whether two footprints overlap: unless one of their sides' four directions parts them."""
    ca, cb = footprint(a, pa), footprint(b, pb)
    for heading in (pa[2], pa[2] + math.pi / 2, pb[2], pb[2] + math.pi / 2):
        c, s = math.cos(heading), math.sin(heading)
        sa = [x * c + y * s for x, y in ca]
        sb = [x * c + y * s for x, y in cb]
        if max(sa) <= min(sb) or max(sb) <= min(sa):
            return False
    return True


def distance(user, number, camera):
    """How far a road user's base stands from the camera in a frame, metres."""
    at = next(p for p in user["path"] if p[0] == number)
    return math.dist(at[1:4], camera["position"])


def checkframe(seed, number, out, drawn, boxes, camera, faults):
    labels = pngfile.read(out / f"masks/gt{number:06d}.png")
    ids = pngfile.read(out / f"instances/{number:06d}.png")
    depth = pngfile.read(out / f"depth/{number:06d}.png")
    where = f"seed {seed}, frame {number}"
    none = ids == 0
    if not np.all(np.isin(labels[none], (0, 50, 170))):
        faults.append(f"{where}: a pixel of no road user labelled change")
    single = ~none & (ids != 65535)
    for oid in np.unique(ids[single]):
        mine = ids == oid
        user = drawn.get(int(oid))
        if user is None:
            faults.append(f"{where}: road user {oid} in the instances, not in scene.json")
            continue
        if np.any(labels[mine] != (0 if user["parked"] else 255)):
            faults.append(f"{where}: {user['kind']} {oid}'s pixels labelled amiss")
        # No depth only past what KITTI's 16 bits hold, 256 m.
        if np.any(depth[mine] == 0) and distance(user, number, camera) < 250.0:
            faults.append(f"{where}: {user['kind']} {oid}'s pixels without a depth")
        rows, columns = np.nonzero(mine)
        box = boxes.get(int(oid))
        if box is None or columns.min() < box[2] or rows.min() < box[3] or \
                columns.max() >= box[2] + box[4] or rows.max() >= box[3] + box[5]:
            faults.append(f"{where}: {user['kind']} {oid} outside its box")
    flow = pngfile.read_flo(out / f"flow/{number:02d}-{number + 1:02d}.flo") \
        if (out / f"flow/{number:02d}-{number + 1:02d}.flo").exists() else None
    moving = labels == 255
    return flow, moving.mean()


def check(program, seed, first, last, size):
    """Renders a seed and returns its faults and what it drew."""
    faults = []
    width, height = (int(n) for n in size.split("x"))
    with tempfile.TemporaryDirectory(dir="/dev/shm") as scratch:
        out = pathlib.Path(scratch) / "scene"
        start = time.monotonic()
        subprocess.run([program, "render", "--threads", "1", "--seed", str(seed), "--size", size,
                        f"{first}-{last}", str(out)], check=True, capture_output=True)
        seconds = time.monotonic() - start
        scene = json.loads((out / "scene.json").read_text())
        drawn = {o["id"]: o for o in scene["objects"]}
        lines = tracklines(out / "mot/gt/gt.txt")
        byframe = collections.defaultdict(dict)
        for line in lines:
            frame, oid, left, top, w, h, cls, vis = line
            byframe[frame][oid] = line
            user = drawn.get(oid)
            if user is None:
                faults.append(f"seed {seed}: road user {oid} in gt.txt, not in scene.json")
                continue
            if cls != CLASSES[user["kind"]] or not 0.0 <= vis <= 1.0:
                faults.append(f"seed {seed}: road user {oid} of class {cls}, visibility {vis}")
            if left + w <= 0 or top + h <= 0 or left >= width or top >= height:
                faults.append(f"seed {seed}: road user {oid}'s box out of the picture")
        paths = {oid: {p[0]: (p[1], p[2], p[4]) for p in user["path"]}
                 for oid, user in drawn.items()}
        for oid, user in drawn.items():
            places = set(paths[oid].values())
            if user["parked"] and len(places) > 1:
                faults.append(f"seed {seed}: parked {user['kind']} {oid} moves")
        vehicles = [oid for oid, user in drawn.items() if user["kind"] not in ("person", "bicycle")]
        speeds = []
        moving = []
        for k in range(last - first + 1):
            number = first + k
            here = [oid for oid in vehicles if number in paths[oid]]
            for i, a in enumerate(here):
                for b in here[i + 1:]:
                    if overlap(drawn[a], paths[a][number], drawn[b], paths[b][number]):
                        faults.append(f"seed {seed}, frame {number}: vehicles {a} and {b} overlap")
            flow, share = checkframe(seed, number, out, drawn, byframe[k + 1], scene["camera"],
                                     faults)
            moving.append(share)
            if flow is not None:
                ids = pngfile.read(out / f"instances/{number:06d}.png")
                onmover = np.isin(ids, [oid for oid, u in drawn.items() if not u["parked"]])
                known = np.abs(flow[..., 0]) < 1e9
                magnitude = np.hypot(flow[..., 0], flow[..., 1])[onmover & known]
                speeds.extend(magnitude[::max(1, magnitude.size // 200)].tolist())
        inview = [len(byframe[k + 1]) for k in range(last - first + 1)]
        occluded = sum(1 for line in lines if line[7] < 1.0)
    return {"seed": seed, "faults": faults, "seconds": seconds, "inview": inview,
            "occluded": occluded, "lines": len(lines), "view": scene["view"],
            "layout": scene["layout"], "kinds": [drawn[line[1]]["kind"] for line in lines],
            "speeds": speeds, "moving": moving}


def spread(values):
    if not values:
        return "none"
    ordered = sorted(values)
    return (f"min {ordered[0]:.3g}, median {statistics.median(ordered):.3g}, "
            f"90th {ordered[int(0.9 * (len(ordered) - 1))]:.3g}, max {ordered[-1]:.3g}")


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: seeds.py IMGGRAYSCENE [COUNT] [FRAMES] [SIZE]", file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    first, last = (int(n) for n in (sys.argv[3] if len(sys.argv) > 3 else "1-60").split("-"))
    size = sys.argv[4] if len(sys.argv) > 4 else "160x120"
    start = time.monotonic()
    with multiprocessing.Pool(len(os.sched_getaffinity(0))) as pool:
        results = pool.starmap(check, [(program, seed, first, last, size) for seed in
                                       range(1, count + 1)])
    wall = time.monotonic() - start
    faults = [fault for result in results for fault in result["faults"]]
    frames = [n for result in results for n in result["inview"]]
    print(f"{count} seeds, frames {first} to {last} at {size}: "
          f"{wall:.1f} s on {len(os.sched_getaffinity(0))} cores, "
          f"{statistics.mean(r['seconds'] for r in results):.2f} s a seed on one thread")
    views = collections.Counter((r["view"], r["layout"]) for r in results)
    print("views and roads: " + ", ".join(f"{v} {l} {n}" for (v, l), n in sorted(views.items())))
    print(f"road users in view in a frame: {spread(frames)}; frames with none "
          f"{sum(1 for n in frames if n == 0) / len(frames):.1%}")
    kinds = collections.Counter(kind for r in results for kind in r["kinds"])
    print("gt.txt lines by kind: " + ", ".join(f"{kind} {n}" for kind, n in kinds.most_common()))
    lines = sum(r["lines"] for r in results)
    occluded = sum(r["occluded"] for r in results)
    print(f"gt.txt lines: {lines}, of road users partly hidden or cut by the edge: {occluded} "
          f"({occluded / max(lines, 1):.1%})")
    print(f"share of pixels labelled change in a frame: "
          f"{spread([m for r in results for m in r['moving']])}")
    for view in sorted({r["view"] for r in results}):
        speeds = [s for r in results if r["view"] == view for s in r["speeds"]]
        print(f"motion of a road user's pixels, {view} (px a frame at {size}): {spread(speeds)}")
    for fault in faults[:20]:
        print(fault)
    print(f"faults: {len(faults)}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
