#!/usr/bin/env bash
# Times a whole run of imggraybin against a floor program that writes the same ten files with
# bare open/write/close, on a tmpfs folder, and counts the instructions and write calls of one
# run. Needs hyperfine, valgrind and strace (Debian packages of those names).
#
# Usage: bench/run.sh [RUNS]    (default 500 timed runs of each program)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-500}
build=$root/build/bench
work=$(mktemp -d /dev/shm/imggraybin-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

for tool in hyperfine valgrind strace; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done

# The tool as released (static), the same linked dynamically, and the floor (static, like the
# tool, so that both pay the same start-up).
cmake -S "$root" -B "$build/static" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DIMGGRAYBIN_BUILD_TOOLS=OFF -DIMGGRAYBIN_STATIC=ON >/dev/null
cmake -S "$root" -B "$build/dynamic" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DIMGGRAYBIN_BUILD_TOOLS=OFF -DIMGGRAYBIN_STATIC=OFF >/dev/null
cmake --build "$build/static" >/dev/null
cmake --build "$build/dynamic" >/dev/null
c++ -std=c++20 -O2 -static -I"$root/src" -o "$build/floor" "$root/bench/floor.cpp" \
  "$root"/src/imggray2[1-5].cpp

cd "$work"
hyperfine --shell=none --warmup 50 --runs "$runs" --export-json "$work/times.json" \
  --command-name floor "$build/floor" \
  --command-name imggraybin "$build/static/imggraybin" \
  --command-name "imggraybin (dynamic)" "$build/dynamic/imggraybin" >/dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]["median"]
print(f"{'program':<22} {'median':>10} {'mean':>10} {'vs floor':>9}")
for name, r in results.items():
    print(f"{name:<22} {r['median'] * 1e6:8.1f} us {r['mean'] * 1e6:8.1f} us {r['median'] / floor:8.2f}x")
PY

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
writes() {
  strace -f -e trace=write -o "$work/strace.txt" "$1" && grep -c '^[0-9]* *write(' "$work/strace.txt"
}
echo
printf '%-22s %14s %12s\n' program instructions "write calls"
for program in floor static/imggraybin dynamic/imggraybin; do
  printf '%-22s %14s %12s\n' "$program" "$(instructions "$build/$program")" "$(writes "$build/$program")"
done
