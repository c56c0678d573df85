#!/usr/bin/env bash
# Times `imggrayscene score boxes --truth DATASET RESULTS` on datasets of 10 and 40 sequences (60
# frames each at 160 x 120, each sequence's results its own true boxes), on one core and on all,
# beside TrackEval's MotChallenge2DBox on the same folders (HOTA, CLEAR, Identity, one process),
# and prints the time per sequence of each: the difference between the two sizes over the 30
# sequences between them, so that each program's start-up is left out. TrackEval is a checkout
# of its repository named by TRACKEVAL (it needs Debian's python3-numpy and python3-scipy; it is
# left out where TRACKEVAL is unset). Needs hyperfine and GNU time.
#
# Usage: [TRACKEVAL=DIR] bench/dataset_scoring.sh [RUNS]    (default: 5 timed runs of each)
source "$(dirname "$0")/imggrayscene_common.sh"
runs=${1:-5}
cores=$(nproc)
sizes=(10 40)

for count in "${sizes[@]}"; do
  "$scene" dataset --seeds "1-$count" --frames 1-60 "$work/data$count" >/dev/null
  mkdir "$work/tracks$count"
  # A tracker's lines: the true boxes, each with a confidence and no class (TrackEval refuses
  # results that name a class other than pedestrian).
  for sequence in "$work/data$count"/train/*/; do
    awk -F, -v OFS=, '{ print $1, $2, $3, $4, $5, $6, 1, -1, -1, -1 }' "$sequence/gt/gt.txt" \
      >"$work/tracks$count/$(basename "$sequence").txt"
  done
  # TrackEval reads a tracker's files from TRACKERS_FOLDER/NAME/data/.
  mkdir -p "$work/trackers$count/truth"
  ln -s "$work/tracks$count" "$work/trackers$count/truth/data"
done

# TrackEval on one folder, as its MotChallenge2DBox reads a dataset (docs/guide/datasets-and-slurm.md).
cat >"$work/trackeval.py" <<'PY'
import sys
import numpy
# TrackEval's code still names numpy's aliases of the builtin types, which numpy 1.24 removed.
numpy.float, numpy.int, numpy.bool = float, int, bool
sys.path.insert(0, sys.argv[1])
import trackeval
data, trackers = sys.argv[2], sys.argv[3]
evaluator = trackeval.Evaluator({"USE_PARALLEL": False, "PRINT_RESULTS": False,
                                 "PRINT_CONFIG": False, "TIME_PROGRESS": False,
                                 "OUTPUT_SUMMARY": False, "OUTPUT_DETAILED": False,
                                 "PLOT_CURVES": False})
dataset = trackeval.datasets.MotChallenge2DBox({
    "GT_FOLDER": data + "/train", "SKIP_SPLIT_FOL": True, "SEQMAP_FILE": data + "/seqmaps/train.txt",
    "TRACKERS_FOLDER": trackers, "TRACKERS_TO_EVAL": ["truth"], "PRINT_CONFIG": False})
evaluator.evaluate([dataset], [trackeval.metrics.HOTA(), trackeval.metrics.CLEAR(),
                               trackeval.metrics.Identity()])
PY

commands=()
for count in "${sizes[@]}"; do
  commands+=(--command-name "imggrayscene on 1 core / $count"
    "taskset -c 0 $scene score boxes --truth $work/data$count $work/tracks$count >/dev/null")
  commands+=(--command-name "imggrayscene on $cores cores / $count"
    "$scene score boxes --truth $work/data$count $work/tracks$count >/dev/null")
  if [[ -n ${TRACKEVAL:-} ]]; then
    commands+=(--command-name "TrackEval / $count"
      "/usr/bin/python3 $work/trackeval.py $TRACKEVAL $work/data$count $work/trackers$count >/dev/null")
  fi
done
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}"

# Per sequence: the time for the larger dataset less that for the smaller, over the sequences
# between them.
/usr/bin/python3 - "$work/times.json" "${sizes[0]}" "${sizes[1]}" <<'PY'
import json, sys
results, small, large = json.load(open(sys.argv[1]))["results"], sys.argv[2], sys.argv[3]
median = {tuple(result["command"].split(" / ")): result["median"] for result in results}
print(f"\nper sequence (median of {large} sequences less that of {small}, over the difference):")
for program in dict.fromkeys(name for name, _ in median):
    each = (median[program, large] - median[program, small]) / (int(large) - int(small))
    print(f"  {program:28} {1000 * each:7.2f} ms")
PY
