#!/usr/bin/env bash
# Times a whole run of imggraybin against a floor program that writes the same ten files with
# bare open/write/close, on a tmpfs folder, and counts the instructions and write calls of one
# run. Needs hyperfine, valgrind and strace (Debian packages of those names).
#
# Usage: bench/imggraybin.sh [RUNS [ROUNDS]]    (default: 5 rounds of 300 timed runs of each program)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-300}
rounds=${2:-5}
build=$root/build/bench
work=$(mktemp -d /dev/shm/imggraybin-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

for tool in hyperfine valgrind strace; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done

# The tool as the release preset builds it (static), as the Debian package ships it (the package
# preset: dynamic, hardened), and the floor (static, like the tool, so that both pay the same
# start-up).
cmake --preset release -B "$build/static" >/dev/null
cmake --preset package -B "$build/dynamic" >/dev/null
cmake --build "$build/static" >/dev/null
cmake --build "$build/dynamic" >/dev/null
c++ -std=c++20 -O2 -static -I"$root/src" -o "$build/floor" "$root/bench/imggraybin_floor.cpp" \
  "$root"/src/imggray2[1-5].cpp

# Machines like this one drift by tens of per cent over a few seconds, and hyperfine times one
# command's runs back to back; so time all three in several short rounds and take the median of
# the rounds' medians. CPU time (user + system) is steadier than wall time, so it is shown too.
cd "$work"
for round in $(seq "$rounds"); do
  hyperfine --shell=none --warmup 30 --runs "$runs" --export-json "$work/round$round.json" \
    --command-name floor "$build/floor" \
    --command-name imggraybin "$build/static/imggraybin" \
    --command-name "imggraybin (package)" "$build/dynamic/imggraybin" >/dev/null 2>&1
done

python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
rounds = [{r["command"]: r for r in json.load(open(path))["results"]} for path in sys.argv[1:]]
names = list(rounds[0])
median = {n: statistics.median(r[n]["median"] for r in rounds) for n in names}
cpu = {n: statistics.median(r[n]["user"] + r[n]["system"] for r in rounds) for n in names}
print(f"{len(rounds)} rounds; wall time: median of the rounds' medians")
print(f"{'program':<22} {'median':>10} {'vs floor':>9} {'cpu time':>10} {'vs floor':>9}   round medians")
for n in names:
    per = " ".join(f"{r[n]['median'] * 1e3:.2f}" for r in rounds)
    print(f"{n:<22} {median[n] * 1e3:7.2f} ms {median[n] / median['floor']:8.2f}x "
          f"{cpu[n] * 1e3:7.2f} ms {cpu[n] / cpu['floor']:8.2f}x   {per}")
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
