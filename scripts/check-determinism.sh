#!/usr/bin/env bash
# The scene renders the same bytes whatever compiles it: imggrayscene built by GCC at -O0 and
# -O3 -march=native, and by clang at -O2 (the sanitizer gate's build, build/asan, made here if
# missing: clang's optimiser as it ships, AddressSanitizer's checks added after it), renders the
# default pass, the pass under every condition at once, and takes at other sizes (the smallest
# step past 160 x 120, 640 x 480 under every condition, 1280 x 960, 320 x 240 under conditions at
# strengths of their own, 1280 x 720 under every condition), the two under every condition in the
# KITTI and CDnet layouts too, and a handful of seeds' streets (a crossroads in KITTI's layout
# with its 3D labels, one at 16:9 under conditions with a shaken and sweeping camera in both
# layouts, one of the far frames, the largest seed), and every file must equal what the
# first build rendered. The pictures' bytes depend on libpng, zlib and libjpeg, the same for all
# three here.
source "$(dirname "$0")/common.sh"
cd "$root"
need clang++
builds=("gcc-O0:g++:-O0" "gcc-O3-native:g++:-O3 -march=native")
conditions=noise,darkening,light-switch,jitter,traffic,low-framerate,camouflage,weather,compression,stop
strengths=noise=12.5,darkening=0.2,light-switch=1.5@33,jitter=3.5,stop=3,low-framerate=2,camouflage=0.4,traffic,weather=0.3,compression=5
programs=()
for build in "${builds[@]}"; do
  IFS=: read -r name compiler flags <<<"$build"
  dir=build/determinism/$name
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS="$flags" -DBUILD_TESTING=OFF -DIMGGRAYBIN_BUILD_TOOLS=ON -DIMGGRAYBIN_PYTHON=OFF >/dev/null
  cmake --build "$dir" --target imggrayscene >/dev/null
  programs+=("$name:$dir/imggrayscene/imggrayscene")
done
cmake --preset asan >/dev/null
cmake --build --preset asan --target imggrayscene >/dev/null
programs+=("clang-O2-sanitized:build/asan/imggrayscene/imggrayscene")
first=
for program in "${programs[@]}"; do
  IFS=: read -r name scene <<<"$program"
  "$scene" render 1-60 "$scratch/$name/default"
  "$scene" render --condition "$conditions" --layout kitti,cdnet 1-60 "$scratch/$name/conditions"
  "$scene" render --size 164x123 1-60 "$scratch/$name/164x123"
  "$scene" render --size 640x480 --condition "$conditions" --layout kitti,cdnet 30-35 \
    "$scratch/$name/640x480"
  "$scene" render --size 1280x960 30-32 "$scratch/$name/1280x960"
  "$scene" render --size 320x240 --condition "$strengths" 30-35 "$scratch/$name/strengths"
  "$scene" render --size 1280x720 --condition "$conditions" 30-32 "$scratch/$name/1280x720"
  "$scene" render --seed 1 --layout kitti 1-12 "$scratch/$name/seed1"
  "$scene" render --seed 14 --size 256x144 --condition noise=6,jitter=2,weather,low-framerate,pan \
    --layout kitti,cdnet 1-10 "$scratch/$name/seed14"
  "$scene" render --seed 3 --size 320x240 9995-10000 "$scratch/$name/seed3"
  "$scene" render --seed 4294967295 1-10 "$scratch/$name/seedlargest"
  if [[ -z $first ]]; then
    first=$name
  else
    diff -r "$scratch/$first" "$scratch/$name" >"$scratch/diff.txt" ||
      { head -n 20 "$scratch/diff.txt" >&2; fail "$name renders other bytes than $first"; }
  fi
  echo "determinism: $name renders $(find "$scratch/$name" -type f | wc -l) files, the same as $first"
done
