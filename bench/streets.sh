#!/usr/bin/env bash
# Times imggrayscene rendering seeds' streets with all their truth (the frames, labels, instances,
# depth, motion both ways, occlusion, boxes), frames 1 to 60 on every core this process may run
# on, by view (a seed of each: along the road, from an overpass, across it, obliquely) and size,
# and prints frames a second of each beside the pass's at the same size. Needs hyperfine (Debian
# package hyperfine).
#
# Usage: bench/streets.sh [RUNS]    (default: 3 timed runs of each command)
source "$(dirname "$0")/imggrayscene_common.sh"
runs=${1:-3}

views=("along 2" "overpass 8" "across 4" "oblique 7")
commands=()
for size in 160x120 320x240 640x480; do
  commands+=(--command-name "pass $size" "$scene render --size $size 1-60 $work/pass-$size")
  for view in "${views[@]}"; do
    seed=${view#* }
    commands+=(--command-name "${view% *} (seed $seed) $size"
      "$scene render --seed $seed --size $size 1-60 $work/seed$seed-$size")
  done
done
hyperfine --runs "$runs" --warmup 1 --style none --export-json "$work/times.json" \
  --prepare "rm -rf $work/pass-* $work/seed*" "${commands[@]}" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
print(f"{'render of frames 1-60, all truth':32} {'mean s':>8} {'frames/s':>9}")
for result in results:
    print(f"{result['command']:32} {result['mean']:8.3f} {60 / result['mean']:9.1f}")
PY
