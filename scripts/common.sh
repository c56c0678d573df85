# Shared by the check scripts: the project root, a scratch folder removed on exit, and a check
# that a given imggraybin writes the ten files as a user would see them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/imggraybin-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# expect_ten_files PROGRAM: runs PROGRAM in an empty folder and checks the outcome.
expect_ten_files() {
  local program=$1 dir
  dir=$(mktemp -d "$scratch/run.XXXXXX")
  (cd "$dir" && "$program" >"$scratch/stdout" 2>"$scratch/stderr") || fail "$program exited with $?"
  [[ ! -s $scratch/stdout && ! -s $scratch/stderr ]] || fail "$program printed something"
  local frame count=0
  for frame in 21 22 23 24 25; do
    [[ $(stat -c %s "$dir/imggray${frame}_uint.bin") == 76800 ]] || fail "imggray${frame}_uint.bin"
  done
  for name in imggray21_uchar imggray22_uchar imggray23_uchar imggray24_char imggray25_char; do
    [[ $(stat -c %s "$dir/$name.bin") == 19200 ]] || fail "$name.bin"
  done
  count=$(find "$dir" -mindepth 1 | wc -l)
  [[ $count == 10 ]] || fail "$program wrote $count files, not 10"
}

# expect_render PROGRAM: renders frames 20 to 26 with the scene program PROGRAM, and checks that
# its raw/ holds imggraybin's ten files of frames 21 to 25, byte for byte as the imggraybin on
# the PATH (or beside PROGRAM) writes them.
expect_render() {
  local program=$1 dir tool name
  dir=$(mktemp -d "$scratch/render.XXXXXX")
  tool=$(dirname "$program")/imggraybin
  "$program" --version >/dev/null || fail "$program --version failed"
  "$program" render 20-26 "$dir/pass" || fail "$program render 20-26 exited with $?"
  mkdir "$dir/tool"
  (cd "$dir/tool" && "$tool") || fail "$tool exited with $?"
  for name in "$dir"/tool/*; do
    cmp "$name" "$dir/pass/raw/$(basename "$name")" ||
      fail "raw/$(basename "$name") differs from imggraybin's"
  done
  [[ $(find "$dir/pass/raw" -type f | wc -l) == 14 ]] || fail "raw/ holds not 14 files for 7 frames"
}

# need COMMAND...: fails at once, with the reason, if a command is not on the PATH.
need() {
  local command
  for command in "$@"; do
    command -v "$command" >/dev/null || fail "$command is missing (see .ci/run for the Debian packages)"
  done
}

# compile_cached: the builds configured from here on compile through ccache, into build/ccache.
# The release build and the Debian package's compile with the same commands (they differ only in
# how they link), so that whichever of the install and package checks runs second compiles
# nothing; the cache's base folder, the root, makes the commands of build folders at the same
# depth under it the same.
compile_cached() {
  need ccache
  export CCACHE_DIR=$root/build/ccache CCACHE_BASEDIR=$root CMAKE_CXX_COMPILER_LAUNCHER=ccache
}

# The binary packages the deb workflow builds: the programs', and the Python module's.
packages=(imggraybin python3-imggrayscene)

# build_deb: builds the Debian packages afresh with the deb workflow and prints their paths, one a
# line, in the order of `packages`. Older packages in the build folder are removed first, so the
# paths are this build's.
build_deb() {
  local arch debs package
  arch=$(dpkg --print-architecture)
  remove_debs
  cmake --workflow --preset deb >"$scratch/deb.log" 2>&1 || { cat "$scratch/deb.log" >&2; fail "cmake --workflow --preset deb failed"; }
  for package in "${packages[@]}"; do
    debs=(build/package/"$package"_*_"$arch".deb)
    [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "expected one ${package}_*_$arch.deb, found: ${debs[*]}"
    echo "$root/${debs[0]}"
  done
}

# remove_debs: removes the packages built before from the build folder.
remove_debs() {
  local package
  for package in "${packages[@]}"; do
    rm -f build/package/"$package"_*.deb
  done
}
