#!/usr/bin/python3
"""Sweeps two conditions' strengths and plots where common methods break: docs/sweeps.png, which
docs/guide/conditions-and-sizes.md shows:

    /usr/bin/python3 methods/strengthsweep.py IMGGRAYSCENE [OUT.png]

IMGGRAYSCENE is the program (for instance build/release/imggrayscene/imggrayscene). For each
noise deviation (noise=SIGMA) it renders frames 1 to 60 at 160 x 120, runs
methods/passoutputs.py on them and scores MOG2's and KNN's masks (frames 21 to 60, against the
render's condition); for each reach of the camera's shake (jitter=D) it scores Farneback's and
DIS's fields against the render's truth; and for each of 24 seeds' scenes (render --seed N) it
scores the blob tracker's tracks (blobs.txt, frames 21 to 60) against every object of the scene
and counts the vehicles in view (the mean over those frames). It prints the figures as a table
and draws them, one panel each, into OUT.png (default docs/sweeps.png). Needs Debian's
python3-opencv, python3-numpy and python3-matplotlib; takes about three minutes.
"""
import csv
import io
import pathlib
import subprocess
import sys
import tempfile

NOISE = [0, 2, 4, 8, 12, 16, 24, 32]
JITTER = [0, 0.5, 1, 2, 3, 4, 6, 8]
MASKS = [("mog2", "MOG2"), ("knn", "KNN")]
FLOWS = [("farneback", "Farneback"), ("dis", "DIS")]
SEEDS = range(1, 25)
VEHICLECLASSES = {"3", "5"}  # MOTChallenge's car (cars, vans, trucks) and motorbike


def pooled(program, arguments):
    out = subprocess.run([program, "score", *arguments, "--csv"], check=True,
                         capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))[-1]


def outputs(program, scratch, condition, seed=None):
    """Renders the pass under the condition (or a seed's scene) and runs the methods on it."""
    here = pathlib.Path(__file__).resolve().parent
    passdir = pathlib.Path(scratch) / (condition or f"seed{seed}") / "pass"
    outdir = passdir.parent / "out"
    options = ["--condition", condition] if condition else ["--seed", str(seed)]
    subprocess.run([program, "render", *options, "1-60", str(passdir)],
                   check=True, capture_output=True)
    subprocess.run([sys.executable, str(here / "passoutputs.py"), str(passdir), str(outdir)],
                   check=True, capture_output=True)
    return passdir, outdir


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print("usage: strengthsweep.py IMGGRAYSCENE [OUT.png]", file=sys.stderr)
        return 2
    program = sys.argv[1]
    here = pathlib.Path(__file__).resolve().parent
    picture = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else here.parent / "docs/sweeps.png"
    masks = {name: [] for name, _ in MASKS}
    flows = {name: [] for name, _ in FLOWS}
    with tempfile.TemporaryDirectory() as scratch:
        for sigma in NOISE:
            condition = f"noise={sigma}"
            _, outdir = outputs(program, scratch, condition)
            for name, _ in MASKS:
                files = sorted(str(p) for p in (outdir / name).glob("*.png"))
                f = float(pooled(program, ["masks", "--condition", condition, *files])["f_measure"])
                masks[name].append(f)
            print(f"noise={sigma}: " + ", ".join(
                f"{label} F {masks[name][-1]:.3f}" for name, label in MASKS), flush=True)
        for reach in JITTER:
            condition = f"jitter={reach}"
            passdir, outdir = outputs(program, scratch, condition)
            for name, _ in FLOWS:
                files = sorted(str(p) for p in (outdir / name).glob("*.flo"))
                aee = float(pooled(program, ["flow", "--truth", str(passdir), *files])["aee_moving"])
                flows[name].append(aee)
            print(f"jitter={reach}: " + ", ".join(
                f"{label} AEE moving {flows[name][-1]:.3f}" for name, label in FLOWS), flush=True)
        tracked = []
        for seed in SEEDS:
            passdir, outdir = outputs(program, scratch, None, seed)
            lines = [line.split(",") for line in
                     (passdir / "mot/gt/gt.txt").read_text().splitlines()]
            vehicles = sum(1 for line in lines
                           if int(line[0]) >= 21 and line[7] in VEHICLECLASSES) / 40
            hota = float(pooled(program, ["boxes", "--truth", str(passdir), "--sequence", "21-60",
                                          str(outdir / "blobs.txt")])["hota"])
            tracked.append((vehicles, hota))
            print(f"seed {seed}: {vehicles:.2f} vehicles in view, blobs HOTA {hota:.3f}",
                  flush=True)
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    # Okabe and Ito's colours, and a marker and a line of its own for each method.
    looks = [("#0072B2", "o", "-"), ("#D55E00", "s", "--")]
    figure, (left, right, seeds) = plt.subplots(1, 3, figsize=(13.5, 3.4), dpi=100)
    for (name, label), (colour, marker, line) in zip(MASKS, looks):
        left.plot(NOISE, masks[name], color=colour, marker=marker, linestyle=line, label=label)
    left.set(xlabel="noise: standard deviation (grey levels)", ylabel="F-measure (frames 21-60)",
             ylim=(0, 1), title="Background subtraction under noise")
    for (name, label), (colour, marker, line) in zip(FLOWS, looks):
        right.plot(JITTER, flows[name], color=colour, marker=marker, linestyle=line, label=label)
    right.set(xlabel="jitter: the shake's reach (pixels)", ylabel="AEE of moving pixels (px)",
              ylim=(0, None), title="Optical flow under camera shake")
    seeds.plot([v for v, _ in tracked], [h for _, h in tracked], color=looks[0][0],
               marker=looks[0][1], linestyle="none", label="blob tracker")
    seeds.set(xlabel="vehicles in view (mean, frames 21-60)", ylabel="HOTA (frames 21-60)",
              ylim=(0, 1), title=f"Tracking over {len(SEEDS)} seeds' scenes")
    for axes in (left, right, seeds):
        axes.grid(True, color="#dddddd")
        axes.legend()
    figure.tight_layout()
    figure.savefig(picture)
    print(f"written: {picture}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
