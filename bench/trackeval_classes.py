#!/usr/bin/python3
"""Each class's tracking figures from `imggrayscene score boxes --class`, beside TrackEval's on the
same files, and the largest difference between them.

    /usr/bin/python3 bench/trackeval_classes.py IMGGRAYSCENE TRACKEVAL [WORKDIR]

IMGGRAYSCENE is the scene program, TRACKEVAL a checkout of TrackEval's repository (it needs
Debian's python3-numpy and python3-scipy). In WORKDIR (default: a new temporary folder) it makes
a dataset of four seeds whose scenes hold people, cars, vans, trucks and motorbikes, and for it
results files of several kinds: every true box (a perfect tracker of every object), the people's
alone, every box shifted by whole pixels (so that IoUs land on HOTA's thresholds), every box
twice as wide (an IoU of exactly 0.5, CLEAR's threshold and one of HOTA's), and boxes
jittered, dropped, given other ids and joined by false boxes from a fixed random seed. Then:

- pedestrians, MOT layout: ours with --class pedestrian against TrackEval's MotChallenge2DBox as
  it runs by default (class pedestrian), per sequence and combined;
- cars, MOT layout: ours with --class car against MotChallenge2DBox on a copy of the dataset
  whose gt.txt gives the cars class 1 and the people class 3 (MotChallenge2DBox evaluates class 1
  alone), the same preparation with the classes' numbers exchanged;
- KITTI layout: each seed's render in KITTI's layout, ours with --layout kitti --class
  car,pedestrian against Kitti2DBox for car and pedestrian.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy

# TrackEval's code still names numpy's aliases of the builtin types, which numpy 1.24 removed.
numpy.float, numpy.int, numpy.bool = float, int, bool

FIGURES = {  # our column: (TrackEval's metric, its field)
    "hota": ("HOTA", "HOTA"), "deta": ("HOTA", "DetA"), "assa": ("HOTA", "AssA"),
    "loca": ("HOTA", "LocA"), "detre": ("HOTA", "DetRe"), "detpr": ("HOTA", "DetPr"),
    "assre": ("HOTA", "AssRe"), "asspr": ("HOTA", "AssPr"), "mota": ("CLEAR", "MOTA"),
    "motp": ("CLEAR", "MOTP"), "idsw": ("CLEAR", "IDSW"), "matches": ("CLEAR", "CLR_TP"),
    "fn": ("CLEAR", "CLR_FN"), "fp": ("CLEAR", "CLR_FP"), "idf1": ("Identity", "IDF1"),
    "idtp": ("Identity", "IDTP"), "idfp": ("Identity", "IDFP"), "idfn": ("Identity", "IDFN"),
}
SEEDS = (1, 3, 4, 9)
FRAMES = "1-20"


def run(*arguments):
    return subprocess.run(arguments, check=True, capture_output=True, text=True).stdout


def ours(scene, arguments):
    """Our figures, exactly as --json gives them: {class: {row name: {column: number}}}."""
    report = json.loads(run(scene, "score", "boxes", "--json", *arguments))
    rows = {}
    for block in report["classes"]:
        for row in block["rows"] + [block["pooled"]]:
            rows.setdefault(block["class"], {})[row.get("sequence") or row["frame"]] = row
    return rows


def trackeval_figures(trackeval, dataset_class, dataset_config, classes):
    sys.path.insert(0, trackeval)
    import trackeval as te
    evaluator = te.Evaluator({"USE_PARALLEL": False, "PRINT_RESULTS": False, "PRINT_CONFIG": False,
                              "TIME_PROGRESS": False, "OUTPUT_SUMMARY": False,
                              "OUTPUT_DETAILED": False, "PLOT_CURVES": False,
                              "BREAK_ON_ERROR": True})
    dataset = getattr(te.datasets, dataset_class)(dict(dataset_config, PRINT_CONFIG=False))
    metrics = [te.metrics.HOTA(), te.metrics.CLEAR(), te.metrics.Identity()]
    results, _ = evaluator.evaluate([dataset], metrics)
    (tracker_results,) = results[dataset_class].values()
    figures = {}
    for sequence, by_class in tracker_results.items():
        for cls in classes:
            got = by_class[cls]
            figures[cls, sequence] = {
                ours_name: float(numpy.mean(got[metric][field]))
                for ours_name, (metric, field) in FIGURES.items()}
    return figures


def compare(label, mine, theirs, worst):
    """Prints one line per row compared; returns the largest difference so far."""
    for key, figures in sorted(theirs.items()):
        row = mine[key]
        difference = max(abs(row[column] - value) if row[column] is not None
                         else (0.0 if numpy.isnan(value) else float("inf"))
                         for column, value in figures.items())
        worst = max(worst, difference)
        print(f"{label:34} {key[0]:10} {key[1]:16} hota {figures['hota']:.6f} "
              f"mota {figures['mota']:+.6f} idf1 {figures['idf1']:.6f}  max diff {difference:.1e}")
    return worst


def results_variants(gt_lines, rng):
    """Results files' lines made from a sequence's true lines, by name."""
    boxes = [line.split(",") for line in gt_lines]
    out = {"all": [], "people": [], "shifted": [], "halved": [], "random": []}
    for fields in boxes:
        frame, identity, left, top, width, height = fields[:6]
        tracker = [frame, identity, left, top, width, height, "1", "-1", "-1", "-1"]
        out["all"].append(tracker)
        if fields[7] == "1":
            out["people"].append(tracker)
        shift = (int(identity) % 5) * 2
        out["shifted"].append([frame, identity, str(float(left) + shift), top, width, height,
                               "1", "-1", "-1", "-1"])
        # Twice as wide from the same left: an IoU of exactly 0.5 with the true box.
        out["halved"].append([frame, identity, left, top, str(2 * float(width)), height,
                              "1", "-1", "-1", "-1"])
        if rng.random() < 0.85:
            jitter = [float(v) + rng.uniform(-3, 3) for v in (left, top)]
            new_id = identity if rng.random() < 0.9 else str(int(identity) + 100)
            out["random"].append([frame, new_id, f"{jitter[0]:.3f}", f"{jitter[1]:.3f}", width,
                                  height, "1", "-1", "-1", "-1"])
        if rng.random() < 0.2:  # a false box, of an id of its own
            out["random"].append([frame, str(1000 + len(out["random"])), str(rng.uniform(0, 140)),
                                  str(rng.uniform(0, 100)), "12", "20", "1", "-1", "-1", "-1"])
    return {name: "".join(",".join(line) + "\n" for line in lines) for name, lines in out.items()}


def main():
    scene, trackeval = sys.argv[1], sys.argv[2]
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="trackeval-classes.")
    rng = random.Random(20270102)
    dataset = os.path.join(work, "data")
    seeds = f"{min(SEEDS)}-{max(SEEDS)}"
    run(scene, "dataset", "--seeds", seeds, "--frames", FRAMES, "--layout", "kitti", dataset)
    sequences = sorted(os.listdir(os.path.join(dataset, "train")))
    # The swapped copy: cars (3) as class 1 and people (1) as class 3, for TrackEval's car figures.
    swapped = os.path.join(work, "swapped")
    shutil.copytree(os.path.join(dataset, "seqmaps"), os.path.join(swapped, "seqmaps"))
    for sequence in sequences:
        source = os.path.join(dataset, "train", sequence)
        target = os.path.join(swapped, "train", sequence)
        os.makedirs(os.path.join(target, "gt"))
        shutil.copy(os.path.join(source, "seqinfo.ini"), target)
        with open(os.path.join(source, "gt", "gt.txt")) as lines, \
                open(os.path.join(target, "gt", "gt.txt"), "w") as out:
            for line in lines:
                fields = line.rstrip("\n").split(",")
                fields[7] = {"1": "3", "3": "1"}.get(fields[7], fields[7])
                out.write(",".join(fields) + "\n")
    worst = 0.0
    for variant in ("all", "people", "shifted", "halved", "random"):
        results = os.path.join(work, "results", variant)
        trackers = os.path.join(work, "trackers", variant)
        os.makedirs(results)
        os.makedirs(trackers)
        os.symlink(results, os.path.join(trackers, "data"))
        for sequence in sequences:
            with open(os.path.join(dataset, "train", sequence, "gt", "gt.txt")) as gt:
                text = results_variants(gt.readlines(), rng)[variant]
            with open(os.path.join(results, sequence + ".txt"), "w") as out:
                out.write(text)
        mine = ours(scene, ["--truth", dataset, "--class", "pedestrian,car", results])
        for name, folder, cls in (("pedestrian", dataset, "pedestrian"), ("car", swapped, "car")):
            theirs = trackeval_figures(trackeval, "MotChallenge2DBox", {
                "GT_FOLDER": os.path.join(folder, "train"), "SKIP_SPLIT_FOL": True,
                "SEQMAP_FILE": os.path.join(folder, "seqmaps", "train.txt"),
                "TRACKERS_FOLDER": os.path.join(work, "trackers"), "TRACKERS_TO_EVAL": [variant]},
                ["pedestrian"])
            mapped = {(cls, "combined" if sequence == "COMBINED_SEQ" else sequence): figures
                      for (_, sequence), figures in theirs.items()}
            mine_rows = {(cls, row): values for row, values in mine[cls].items()}
            worst = compare(f"MOT {variant}", mine_rows, mapped, worst)
    # KITTI: each sequence's kitti/ folder as TrackEval's ground truth, its labels as results,
    # shifted, and jittered with false boxes.
    for sequence in sequences:
        truth = os.path.join(dataset, "train", sequence)
        labels = open(os.path.join(truth, "kitti", "label_02", "0000.txt")).read().splitlines()
        for variant in ("labels", "shifted", "halved", "random"):
            lines = []
            for line in labels:
                fields = line.split(" ")
                if variant == "halved":  # twice as wide: an IoU of exactly 0.5
                    fields[8] = str(2 * float(fields[8]) - float(fields[6]))
                if variant == "shifted":
                    shift = (int(fields[1]) % 5) * 1.5
                    fields[6], fields[8] = str(float(fields[6]) + shift), str(float(fields[8]) + shift)
                if variant == "random":
                    if rng.random() < 0.15:
                        continue
                    # Moved by up to 2 pixels each way, and grown by up to one.
                    dx, dy, grow = rng.uniform(-2, 2), rng.uniform(-2, 2), rng.uniform(0, 1)
                    for k, move in ((6, dx - grow), (7, dy - grow), (8, dx + grow), (9, dy + grow)):
                        fields[k] = f"{float(fields[k]) + move:.3f}"
                lines.append(" ".join(fields[:17] + ["1"]))
                if variant == "random" and rng.random() < 0.2:  # a false box, of an id of its own
                    lines.append(f"{fields[0]} {1000 + len(lines)} {rng.choice(['Car', 'Pedestrian'])}"
                                 f" 0 0 -10 {rng.uniform(0, 120):.2f} 10 {rng.uniform(121, 160):.2f}"
                                 f" {rng.uniform(36, 119):.2f} -1 -1 -1 -1000 -1000 -1000 -10 1")
            trackers = os.path.join(work, "kittitrackers", sequence, variant, "data")
            os.makedirs(trackers)
            with open(os.path.join(trackers, "0000.txt"), "w") as out:
                out.write("\n".join(lines) + "\n")
            mine = ours(scene, ["--truth", truth, "--layout", "kitti", "--class", "car,pedestrian",
                                os.path.join(trackers, "0000.txt")])
            theirs = trackeval_figures(trackeval, "Kitti2DBox", {
                "GT_FOLDER": os.path.join(truth, "kitti"),
                "TRACKERS_FOLDER": os.path.join(work, "kittitrackers", sequence),
                "TRACKERS_TO_EVAL": [variant], "SPLIT_TO_EVAL": "training",
                "CLASSES_TO_EVAL": ["car", "pedestrian"]}, ["car", "pedestrian"])
            mapped = {(cls, "all"): figures for (cls, seq), figures in theirs.items()
                      if seq == "0000"}
            mine_rows = {(cls, "all"): mine[cls]["all"] for cls in ("car", "pedestrian")}
            worst = compare(f"KITTI {sequence} {variant}", mine_rows, mapped, worst)
    print(f"largest difference over every figure compared: {worst:.2e}")


if __name__ == "__main__":
    main()
