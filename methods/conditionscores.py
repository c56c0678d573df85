#!/usr/bin/python3
"""Scores common methods on the car's whole pass under each challenge condition, and prints the
table docs/guide/conditions-and-sizes.md shows:

    /usr/bin/python3 methods/conditionscores.py IMGGRAYSCENE [--size WxH] [CONDITIONS...]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene). For the
default scene and each condition (or each set of conditions given, such as noise,traffic) it
renders frames 1 to 60 at 160 x 120 (or WxH), runs methods/passoutputs.py on them (MOG2, KNN,
plate and frame differencing, Farneback, DIS, the blob trackers) and scores their output against
the render's truth: the fields and the tracks with `--truth`, the masks, of frames 21 to 60 only,
with the render's `--condition` and `--size`. Needs Debian's python3-opencv and python3-numpy;
takes about a minute at 160 x 120.
"""
import csv
import io
import pathlib
import subprocess
import sys
import tempfile

CONDITIONS = ["", "noise", "darkening", "light-switch", "jitter", "traffic", "stop", "low-framerate",
              "camouflage", "weather", "compression"]
MASKS = [("mog2", "MOG2"), ("knn", "KNN"), ("platediff", "plate diff."),
         ("framediff", "frame diff.")]
FLOWS = [("farneback", "Farneback"), ("dis", "DIS")]


def pooled(program, arguments):
    out = subprocess.run([program, "score", *arguments, "--csv"], check=True,
                         capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))[-1]


def main():
    arguments = sys.argv[1:]
    size = []
    if len(arguments) >= 3 and arguments[1] == "--size":
        size = arguments[1:3]
        del arguments[1:3]
    if not arguments or arguments[0].startswith("-"):
        print("usage: conditionscores.py IMGGRAYSCENE [--size WxH] [CONDITIONS...]",
              file=sys.stderr)
        return 2
    program = arguments[0]
    conditions = arguments[1:] or CONDITIONS
    here = pathlib.Path(__file__).resolve().parent
    header = (["condition"] + [f"{label} F" for _, label in MASKS] +
              [f"{label} AEE moving" for _, label in FLOWS] +
              ["blobs HOTA", "blobs MOTA", "blobs IDSW"])
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    with tempfile.TemporaryDirectory() as scratch:
        for condition in conditions:
            passdir = pathlib.Path(scratch) / (condition or "default") / "pass"
            outdir = passdir.parent / "out"
            given = size + (["--condition", condition] if condition else [])
            subprocess.run([program, "render", *given, "1-60", str(passdir)], check=True)
            truth = ["--truth", str(passdir)]
            subprocess.run([sys.executable, str(here / "passoutputs.py"), str(passdir),
                            str(outdir)], check=True)
            row = [condition or "(none)"]
            for name, _ in MASKS:
                masks = sorted(str(p) for p in (outdir / name).glob("*.png"))
                row.append(f"{float(pooled(program, ['masks', *given, *masks])['f_measure']):.3f}")
            for name, _ in FLOWS:
                flows = sorted(str(p) for p in (outdir / name).glob("*.flo"))
                row.append(f"{float(pooled(program, ['flow', *truth, *flows])['aee_moving']):.3f}")
            boxes = pooled(program, ["boxes", *truth, "--sequence", "21-60",
                                     str(outdir / "blobs.txt")])
            row += [f"{float(boxes['hota']):.3f}", f"{float(boxes['mota']):.3f}", boxes["idsw"]]
            print("| " + " | ".join(row) + " |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
