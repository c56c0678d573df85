#!/usr/bin/python3
"""Draws the README's contact sheet of a dozen seeds' scenes, docs/seeds.png:

    /usr/bin/python3 methods/contactsheet.py IMGGRAYSCENE [OUT.png]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene). For seeds 1
to 12 it renders frames 29 and 30 at 320 x 240 and lays out frame 30 beside its instance labels,
each road user in a colour of its own (Okabe and Ito's eight, by id), shared and edge pixels
white, and its depth map (near bright, far dark, black the sky and what lies past KITTI's 256 m),
with the seed, its view and road, and what it holds in view written under them. Needs Debian's
python3-opencv and python3-numpy; takes a few seconds.
"""
import json
import pathlib
import subprocess
import sys
import tempfile

import cv2
import numpy as np

SEEDS = range(1, 13)
FRAME = 30
SIZE = "320x240"
COLUMNS = 2
# Okabe and Ito's colours (BGR for OpenCV), for the objects by id; black is the road.
COLOURS = [(0, 159, 230), (233, 180, 86), (115, 158, 0), (66, 228, 240), (178, 114, 0),
           (0, 94, 213), (167, 121, 204), (153, 153, 153)]
# Depths shown from 2 m (white) to 200 m (dark grey), by their logarithm.
NEAREST, FARTHEST = 2.0, 200.0


def depthpicture(stored):
    metres = stored.astype(np.float64) / 256.0
    shade = 1.0 - np.log(np.clip(metres, NEAREST, FARTHEST) / NEAREST) / np.log(FARTHEST / NEAREST)
    grey = (40 + 215 * shade).astype(np.uint8)
    grey[stored == 0] = 0
    return cv2.cvtColor(grey, cv2.COLOR_GRAY2BGR)


def tile(program, scratch, seed):
    out = pathlib.Path(scratch) / str(seed)
    subprocess.run([program, "render", "--seed", str(seed), "--size", SIZE,
                    f"{FRAME - 1}-{FRAME}", str(out)], check=True, capture_output=True)
    frame = cv2.imread(str(out / f"frames/imggray{FRAME:02d}.png"), cv2.IMREAD_GRAYSCALE)
    ids = cv2.imread(str(out / f"instances/{FRAME:06d}.png"), cv2.IMREAD_UNCHANGED)
    depth = cv2.imread(str(out / f"depth/{FRAME:06d}.png"), cv2.IMREAD_UNCHANGED)
    labels = np.zeros(ids.shape + (3,), np.uint8)
    for value in np.unique(ids):
        if value == 0:
            continue
        labels[ids == value] = (255, 255, 255) if value == 65535 else COLOURS[value % len(COLOURS)]
    scene = json.loads((out / "scene.json").read_text())
    lines = [line.split(",") for line in (out / "mot/gt/gt.txt").read_text().splitlines()]
    inview = {int(line[1]) for line in lines if int(line[0]) == 2}
    kinds = {}
    for drawn in scene["objects"]:
        if drawn["id"] in inview:
            kinds[drawn["kind"]] = kinds.get(drawn["kind"], 0) + 1
    plural = {"person": "people", "bus": "buses"}
    said = ", ".join(f"{count} {kind if count == 1 else plural.get(kind, kind + 's')}"
                     for kind, count in sorted(kinds.items())) or "an empty road"
    row = np.hstack([cv2.cvtColor(frame, cv2.COLOR_GRAY2BGR), labels, depthpicture(depth)])
    caption = np.full((40, row.shape[1], 3), 255, np.uint8)
    cv2.putText(caption, f"seed {seed}: {scene['view']}, {scene['layout']}", (4, 16),
                cv2.FONT_HERSHEY_SIMPLEX, 0.45, (0, 0, 0), 1, cv2.LINE_AA)
    cv2.putText(caption, f"in view: {said}", (4, 34), cv2.FONT_HERSHEY_SIMPLEX, 0.45,
                (0, 0, 0), 1, cv2.LINE_AA)
    return np.vstack([row, caption])


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: contactsheet.py IMGGRAYSCENE [OUT.png]", file=sys.stderr)
        return 2
    program = sys.argv[1]
    here = pathlib.Path(__file__).resolve().parent
    picture = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else here.parent / "docs/seeds.png"
    with tempfile.TemporaryDirectory() as scratch:
        tiles = [tile(program, scratch, seed) for seed in SEEDS]
    gap = 6
    rows = []
    for start in range(0, len(tiles), COLUMNS):
        row = []
        for t in tiles[start:start + COLUMNS]:
            row += [t, np.full((t.shape[0], gap, 3), 255, np.uint8)]
        rows += [np.hstack(row[:-1]), np.full((gap, sum(r.shape[1] for r in row[:-1]), 3), 255,
                                              np.uint8)]
    cv2.imwrite(str(picture), np.vstack(rows[:-1]))
    print(f"written: {picture}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
