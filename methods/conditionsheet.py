#!/usr/bin/python3
"""Draws the README's contact sheet of the conditions at three strengths, docs/strengths.png:

    /usr/bin/python3 methods/conditionsheet.py IMGGRAYSCENE [OUT.png]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene). For each
condition a seed's street takes, it renders seed 7's frames 30 and 31 at 320 x 240 (an oblique
view of a crossroads) at three strengths, mild to strong, and lays out frame 31 of each in a row,
the condition's name and strength under each picture, each at three quarters of its size. Needs Debian's python3-opencv and
python3-numpy; takes a few seconds.
"""
import pathlib
import subprocess
import sys
import tempfile

import cv2
import numpy as np

SEED = "7"
FRAMES = "30-31"
SHOWN = "imggray31.png"
SIZE = "320x240"
# Each condition and its three strengths, mild to strong, as --condition takes them.
STRENGTHS = [
    ("noise", ["noise=3", "noise=8", "noise=16"]),
    ("darkening", ["darkening=0.7", "darkening=0.4", "darkening=0.15"]),
    ("light-switch", ["light-switch=0.8@31", "light-switch=0.5@31", "light-switch=0.25@31"]),
    ("jitter", ["jitter=1", "jitter=3", "jitter=6"]),
    ("camouflage", ["camouflage=0.3", "camouflage=0.6", "camouflage=0.9"]),
    ("weather", ["weather=0.2", "weather=0.4", "weather=0.7"]),
    ("compression", ["compression=40", "compression=15", "compression=4"]),
    ("vignetting", ["vignetting=0.2", "vignetting=0.45", "vignetting=0.8"]),
    ("pan", ["pan=1", "pan=4", "pan=10"]),
    ("night", ["night=0.6", "night=0.85", "night=1"]),
    ("blur", ["blur=0.25", "blur=0.6", "blur=1"]),
    ("wind", ["wind=0.5", "wind=1", "wind=1.5"]),
]
SHOWNAT = 0.75
LABEL = 18  # pixels of caption under each picture


def frame(program, scratch, condition):
    out = pathlib.Path(scratch) / condition.replace("=", "-").replace("@", "-")
    subprocess.run([program, "render", "--seed", SEED, "--size", SIZE, "--condition", condition,
                    FRAMES, str(out)], check=True, capture_output=True)
    picture = cv2.imread(str(out / "frames" / SHOWN), cv2.IMREAD_GRAYSCALE)
    # Shown at three quarters of its size, averaged down, to keep the sheet small.
    return cv2.resize(picture, None, fx=SHOWNAT, fy=SHOWNAT, interpolation=cv2.INTER_AREA)


def captioned(picture, text):
    tile = np.full((picture.shape[0] + LABEL, picture.shape[1]), 255, np.uint8)
    tile[:picture.shape[0]] = picture
    cv2.putText(tile, text, (4, picture.shape[0] + 13), cv2.FONT_HERSHEY_SIMPLEX, 0.42, 0, 1,
                cv2.LINE_AA)
    return tile


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: conditionsheet.py IMGGRAYSCENE [OUT.png]", file=sys.stderr)
        return 2
    program = sys.argv[1]
    here = pathlib.Path(__file__).resolve().parent
    picture = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else here.parent / "docs/strengths.png"
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for _, strengths in STRENGTHS:
            tiles = [captioned(frame(program, scratch, each), each) for each in strengths]
            rows.append(np.hstack([np.pad(tile, ((2, 2), (2, 2)), constant_values=255)
                                   for tile in tiles]))
    sheet = np.vstack(rows)
    if not cv2.imwrite(str(picture), sheet, [cv2.IMWRITE_PNG_COMPRESSION, 9]):
        print(f"conditionsheet.py: {picture}: cannot write", file=sys.stderr)
        return 1
    print(f"wrote {picture}: {len(STRENGTHS)} conditions at three strengths each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
