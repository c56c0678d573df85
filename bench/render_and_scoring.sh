#!/usr/bin/env bash
# Times imggrayscene on the whole pass: rendering frames 1 to 60, and scoring the whole pass
# (60 change masks, 59 motion fields, one tracking results file), each on 1, 2, 4 and all
# threads, so that the scaling shows; then rendering the pass at 640 x 480 and 1280 x 960 on all
# threads, the pass with the benchmarks' layouts (KITTI's and CDnet's) beside the plain one at
# 160 x 120 and 640 x 480, scoring the pass in those layouts, and the peak memory of a render at
# each size, and each kind scored with and without its HTML report (of outputs with an error in
# every frame, so that the report draws its worst frames). Needs hyperfine (Debian package
# hyperfine) and GNU time (package time).
#
# Usage: bench/render_and_scoring.sh [RUNS] [largest]    (default: 10 timed runs of each command; with
#        "largest", the peak memory and time of one render at 3840 x 2880 too, written to disk
#        under build/bench: 8.6 GB)
source "$(dirname "$0")/imggrayscene_common.sh"
runs=${1:-10}

# What is scored: the truth itself, written as a program would write its output.
"$scene" render 1-60 "$work/pass" >/dev/null
mkdir "$work/out"
cp "$work"/pass/masks/gt0000*.png "$work/out/"
cp "$work"/pass/flow/*.flo "$work/out/"
cp "$work/pass/mot/gt/gt.txt" "$work/out/tracks.txt"
# The same truth in the benchmarks' layouts: a CDnet results folder, KITTI's flow and tracks.
"$scene" render --layout kitti,cdnet 1-60 "$work/layouts" >/dev/null
mkdir "$work/results"
for gt in "$work"/layouts/cdnet/groundtruth/gt*.png; do
  name=$(basename "$gt")
  cp "$gt" "$work/results/bin${name#gt}"
done

# Outputs with an error in every frame, for the reports to draw: the files of a render with a
# shaking camera, scored against the still camera's truth.
"$scene" render --condition jitter 1-60 "$work/shaken" >/dev/null
mkdir "$work/wrong"
cp "$work"/shaken/masks/gt0000*.png "$work/wrong/"
for field in "$work"/shaken/flow/*.flo; do
  pair=$(basename "$field" .flo)
  if ((10#${pair%-*} < 10#${pair#*-})); then cp "$field" "$work/wrong/"; fi
done
cp "$work/shaken/mot/gt/gt.txt" "$work/wrong/tracks.txt"

cores=$(nproc)
counts=$(printf '%s\n' 1 2 4 "$cores" | sort -nu)
commands=()
for threads in $counts; do
  commands+=(--command-name "render 1-60, $threads threads"
    "$scene render --threads $threads 1-60 $work/render-$threads")
done
for threads in $counts; do
  commands+=(--command-name "score the pass, $threads threads"
    "sh -c '$scene score masks --threads $threads $work/out/gt*.png >/dev/null && $scene score flow --threads $threads $work/out/*.flo >/dev/null && $scene score boxes --threads $threads $work/out/tracks.txt >/dev/null'")
done
for size in 640x480 1280x960; do
  commands+=(--command-name "render --size $size 1-60, $cores threads"
    "$scene render --size $size 1-60 $work/render-$size")
done
for size in 160x120 640x480; do
  commands+=(--command-name "render --layout kitti,cdnet --size $size 1-60, $cores threads"
    "$scene render --layout kitti,cdnet --size $size 1-60 $work/layouts-$size")
done
commands+=(--command-name "score the pass in the layouts, $cores threads"
  "sh -c '$scene score masks --layout cdnet --truth $work/layouts $work/results >/dev/null && $scene score flow --layout kitti $work/layouts/kitti/flow_occ >/dev/null && $scene score boxes --layout kitti $work/layouts/kitti/label_02/0000.txt >/dev/null'")
for kind in masks flow boxes; do
  case $kind in
    masks) files="$work/wrong/gt*.png" ;;
    flow) files="$work/wrong/*.flo" ;;
    boxes) files="$work/wrong/tracks.txt" ;;
  esac
  commands+=(--command-name "score $kind, an error in every frame, $cores threads"
    "$scene score $kind $files >/dev/null")
  commands+=(--command-name "the same with --report, $cores threads"
    "$scene score $kind --report $work/$kind.html $files >/dev/null")
done
cd "$work"
hyperfine --warmup 1 --runs "$runs" "${commands[@]}"

# Peak memory (resident) of a render on all threads, at each size: a take holds a few frames at a
# time, so it grows with the frames' size, not with the take's length.
peak() {
  /usr/bin/time -f "render --size $1 1-60: %e s, peak memory %M kB" \
    "$scene" render --size "$1" 1-60 "$2" 2>&1 >/dev/null | tail -n 1
  rm -rf "$2"
}
for size in 160x120 640x480 1280x960; do
  peak "$size" "$work/peak-$size"
done
for kind in masks flow boxes; do
  echo "report of $kind: $(stat -c %s "$work/$kind.html") bytes"
done
if [[ ${2:-} == largest ]]; then
  peak 3840x2880 "$root/build/bench/largest"
fi
echo "bench: $cores cores"
