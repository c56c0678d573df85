#!/usr/bin/env bash
# Runs each fuzz target of imggrayscene's file readers (fuzz/), side by side, for a bounded time,
# FUZZ_SECONDS each (20 by default), from its checked-in seeds and the published files of its kind, under
# AddressSanitizer and UndefinedBehaviorSanitizer: the targets of the asan preset's build, which the
# sanitizer gate has built already where it ran first. Fails on any crash, hang, leak or report;
# the input that caused it is kept in build/asan/fuzz/artifacts/.
source "$(dirname "$0")/common.sh"
cd "$root"
need clang++
seconds=${FUZZ_SECONDS:-20}
cmake --preset asan >/dev/null
cmake --build --preset asan --target readers_raw_fuzz readers_png_fuzz readers_flo_fuzz \
  readers_kittiflow_fuzz readers_results_fuzz readers_kittiresults_fuzz readers_manifest_fuzz \
  readers_seqmap_fuzz \
  >/dev/null
artifacts=$root/build/asan/fuzz/artifacts
mkdir -p "$artifacts"
declare -A published=([raw]="" [png]=docs/masks [flo]=docs/flow [kittiflow]="" [results]=docs/mot/gt
  [kittiresults]="" [manifest]="" [seqmap]="")
# The targets run side by side, each on one core, then each outcome is read in turn.
names=(raw png flo kittiflow results kittiresults manifest seqmap)
declare -A pids
for name in "${names[@]}"; do
  corpus=$scratch/$name
  mkdir "$corpus"
  seeds=("$root/fuzz/corpus/$name")
  [[ -n ${published[$name]} ]] && seeds+=("$root/${published[$name]}")
  build/asan/fuzz/readers_${name}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/${name}-" "$corpus" "${seeds[@]}" >"$scratch/$name.log" 2>&1 &
  pids[$name]=$!
done
for name in "${names[@]}"; do
  if ! wait "${pids[$name]}"; then
    tail -n 40 "$scratch/$name.log" >&2
    kill "${pids[@]}" 2>/dev/null || true
    fail "readers_${name}_fuzz found a fault (the input is in $artifacts)"
  fi
  runs=$(grep -oE '^#[0-9]+' "$scratch/$name.log" | tail -n 1)
  echo "fuzz: readers_${name}_fuzz ran ${runs#\#} inputs in $seconds s, no fault"
done
