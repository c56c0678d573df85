#!/usr/bin/env bash
# Times imggrayscene on the whole pass: rendering frames 1 to 60, and scoring the whole pass
# (60 change masks, 59 motion fields, one tracking results file), each on 1, 2, 4 and all
# threads, so that the scaling shows. Needs hyperfine (Debian package hyperfine).
#
# Usage: bench/scene.sh [RUNS]    (default: 10 timed runs of each command)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
build=$root/build/bench/static
work=$(mktemp -d /dev/shm/imggrayscene-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
cmake --preset release -B "$build" -DIMGGRAYBIN_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target imggrayscene >/dev/null
scene=$build/tools/imggrayscene

# What is scored: the truth itself, written as a program would write its output.
"$scene" render 1-60 "$work/pass" >/dev/null
mkdir "$work/out"
cp "$work"/pass/masks/gt0000*.png "$work/out/"
cp "$work"/pass/flow/*.flo "$work/out/"
cp "$work/pass/mot/gt/gt.txt" "$work/out/tracks.txt"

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
cd "$work"
hyperfine --warmup 2 --runs "$runs" "${commands[@]}"
echo "bench: $cores cores"
