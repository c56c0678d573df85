#!/usr/bin/env bash
# Holds imggrayscene's writing to the disk's own speed, side by side in one run: each job is timed
# to the end of its data on disk (its files synced), and then the same number of bytes is written
# to the same disk by dd and synced, through the kernel's cache and direct, the faster of the two
# the floor no program that writes those bytes can beat. Prints each job's time, the floors' and
# the ratio to the faster:
#   - the pass at 3840 x 2880, frames 1 to 6 (about 1.3 GB), several times over;
#   - a dataset of 100 sequences at 640 x 480 (frames 1 to 60 each) on all cores, with its rate in
#     sequences a second.
# The folders go under build/bench on the project's disk (not tmpfs, where nothing would be
# written), removed on exit. Needs GNU time (Debian package time) for the peak memory.
#
# Usage: [SETTLE=SECONDS] bench/disk_floor.sh [ROUNDS [SEQUENCES]]
#   (default: 3 rounds of the pass, 100 sequences, no pause before each job)
source "$(dirname "$0")/imggrayscene_common.sh"
rounds=${1:-3}
sequences=${2:-100}
disk=$root/build/bench/disk
rm -rf "$disk"
mkdir -p "$disk"
trap 'rm -rf "$work" "$disk"' EXIT

# Seconds since the epoch, to the nanosecond.
now() { date +%s.%N; }

# Runs a command and syncs the disk; prints its seconds. With SETTLE=SECONDS, waits that long
# first, so that every job starts from the same idle machine: a job run at once after another
# finds the memory the other let go still at hand, which a virtual machine otherwise hands back
# to its host and must take afresh, at a cost (dd through the cache, for one, ran 1.3 s at once
# after a render and 3.7 s after a pause here).
timed() {
  sync
  sleep "${SETTLE:-0}"
  local start
  start=$(now)
  "$@" >/dev/null
  sync
  echo "$(now) - $start" | bc -l
}

# Bytes as a render writes them, not zeros, which a virtual disk may store without writing: 256
# MiB of random bytes in memory, copied as often as the floor needs.
head -c $((256 << 20)) /dev/urandom >"$work/chunk"

# Writes `bytes` bytes to the disk with dd in blocks of 4 MiB, with dd's output flags `flags`
# (none: through the kernel's cache; direct: straight to the disk), and syncs; prints its seconds.
floorwith() {
  local bytes=$1 flags=$2 seconds
  local blocks=$(((bytes + 4194303) / 4194304))
  seconds=$(timed sh -c "for k in \$(seq 0 64 $((blocks - 1))); do
      dd if='$work/chunk' of='$disk/floor' bs=4M seek=\$k count=\$(( $blocks - k < 64 ? $blocks - k : 64 )) \
        conv=notrunc status=none $flags
    done && sync")
  rm -f "$disk/floor"
  echo "$seconds"
}

# The floor for `bytes` bytes: dd through the cache and dd direct, the faster of the two counts.
# Which is faster depends on the machine: where the kernel must take fresh pages for its cache
# (a virtual machine's memory handed back to its host), writing past the cache can be twice as
# fast. Prints both.
floor() {
  echo "$(floorwith "$1" "") $(floorwith "$1" oflag=direct)"
}

report() {
  local what=$1 seconds=$2 bytes=$3 cached direct fastest
  read -r cached direct <<<"$4"
  fastest=$(echo "if ($cached < $direct) $cached else $direct" | bc -l)
  printf '%-40s %6.2f s %5.0f MB  dd: cached %5.2f s, direct %5.2f s  ratio %.2f\n' "$what" \
    "$seconds" "$(echo "$bytes / 1000000" | bc -l)" "$cached" "$direct" \
    "$(echo "$seconds / $fastest" | bc -l)"
}

echo "imggrayscene $("$scene" --version | head -1), $(nproc) cores, disk: $(df --output=source "$disk" | tail -1)"
for ((round = 1; round <= rounds; round++)); do
  seconds=$(timed "$scene" render --size 3840x2880 1-6 "$disk/pass")
  bytes=$(du -sb "$disk/pass" | cut -f1)
  rm -rf "$disk/pass"
  report "render --size 3840x2880 1-6 (round $round)" "$seconds" "$bytes" "$(floor "$bytes")"
done

/usr/bin/time -f "%M" -o "$work/peak" true
sync
sleep "${SETTLE:-0}"
start=$(now)
/usr/bin/time -f "%M" -o "$work/peak" "$scene" dataset --seeds "1-$sequences" --size 640x480 \
  "$disk/dataset" >/dev/null
sync
seconds=$(echo "$(now) - $start" | bc -l)
bytes=$(du -sb "$disk/dataset" | cut -f1)
rm -rf "$disk/dataset"
report "dataset of $sequences sequences at 640x480" "$seconds" "$bytes" "$(floor "$bytes")"
printf '%-40s %6.2f sequences a second, peak memory %d MB\n' "" \
  "$(echo "$sequences / $seconds" | bc -l)" "$(($(cat "$work/peak") / 1024))"
