# Shared by the benchmarks of imggrayscene: the project root, a scratch folder on tmpfs removed on
# exit, the tools they time with, and the release build of imggrayscene in `scene`.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/bench/static
work=$(mktemp -d /dev/shm/imggrayscene-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (apt-get install hyperfine)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "bench: GNU time is missing (apt-get install time)" >&2; exit 1; }
cmake --preset release -B "$build" -DIMGGRAYBIN_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target imggrayscene >/dev/null
scene=$build/imggrayscene/imggrayscene
