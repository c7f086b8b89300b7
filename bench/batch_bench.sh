#!/usr/bin/env bash
# Times a batch conversion against the floor of its own file operations, the
# read floor and a copy, and prints the conversion's system calls per report
# and peak resident memory.
#
#   bench/batch_bench.sh [N] [RUNS]      (defaults: 10000 reports, 7 runs)
#
# For each tree shape of make_report_tree (N reports of 2 KB to 40 KB, fixed
# seed): "flat" (sequence folders of 100, every data folder name different)
# and "deep" (year/month/sequence folders, two or three subfolders in each
# data folder, data folder names shared across sequences, so that some
# reports replace a data file written earlier in the run), it runs,
# alternating, RUNS times each:
#   floor:    batch_floor --jobs J OUT TREE       (J = 1, the default, 8)
#   convert:  corvane-convert data --jobs J --dest OUT TREE
#   read:     find TREE -name epatemp.txt -print0 | xargs -0 cat > /dev/null
#   copy:     cp -r TREE OUT2
# each into an empty output folder (the clean-up is not timed), and prints
# the medians and the ratios convert / floor for the same thread count.
#
# Environment: CORVANE_BENCH_SHAPES ("flat deep"), CORVANE_BENCH_CPUS (a
# taskset CPU list to pin every timed command to), CORVANE_BENCH_DIR
# (build/bench-data), CORVANE_BENCH_CLI (another build of corvane-convert to
# time, e.g. an older one).
set -Eeuo pipefail
trap 'echo "batch_bench.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."

count=${1:-10000}
runs=${2:-7}
work=${CORVANE_BENCH_DIR:-build/bench-data}
shapes=${CORVANE_BENCH_SHAPES:-flat deep}

cmake --preset bench >/dev/null
cmake --build --preset bench -j "${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
cli=${CORVANE_BENCH_CLI:-build/bench/batch/corvane-convert}
floor=build/bench/bench/batch_floor
maker=build/bench/bench/make_report_tree
# The conversion's default thread count: the number of cores, at most 4
# (DefaultJobs in batch/jobs.cpp).
cores=$(nproc)
default_jobs=$((cores < 4 ? cores : 4))
pin=()
if [ -n "${CORVANE_BENCH_CPUS:-}" ]; then pin=(taskset -c "$CORVANE_BENCH_CPUS"); fi

make_tree() {  # shape N -> folder
  local tree="$work/$1-$2" option=()
  [ "$1" = deep ] && option=(--deep)
  if [ ! -d "$tree" ]; then
    "$maker" "${option[@]}" "$tree.partial" "$2" 8261
    mv "$tree.partial" "$tree"
  fi
  echo "$tree"
}

seconds() {  # command... -> elapsed seconds
  local start=$EPOCHREALTIME
  "$@"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

out="$work/out"
# The conversion gives notices on the deep tree (replaced data files, long
# tables): its status is 1 there.
convert() { "${pin[@]}" "$cli" data --jobs "$2" --dest "$out" "$1" 2>/dev/null || [ $? -eq 1 ]; }
floor_run() { "${pin[@]}" "$floor" --jobs "$2" "$out" "$1" >/dev/null; }
read_floor() { find "$1" -name epatemp.txt -print0 | "${pin[@]}" xargs -0 cat >/dev/null; }
copy() { "${pin[@]}" cp -r "$1" "$work/copy"; }
clean() { rm -rf "$out" "$work/copy"; mkdir -p "$out"; sync; }

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

peak_kb() {  # tree -> peak resident KiB of one conversion with the default thread count
  clean
  /usr/bin/time -f %M "$cli" data --dest "$out" "$1" 2>&1 >/dev/null | tail -n 1
}

calls_per_report() {  # tree N command... -> system calls per report at one thread
  local tree=$1 n=$2
  shift 2
  clean
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1 || true
  awk -v n="$n" '$NF == "total" { printf "%.1f", $(NF - 2) / n }' "$work/strace.txt"
}

mkdir -p "$work"
printf 'reports: %s, runs: %s, cores: %s, default threads: %s, file system: %s\n' "$count" "$runs" "$cores" \
  "$default_jobs" "$(df -T "$work" | awk 'NR == 2 { print $2 }')"
for shape in $shapes; do
  tree=$(make_tree "$shape" "$count")
  read_floor "$tree"  # warm the cache once
  cases=(floor1 convert1 "floor$default_jobs" "convert$default_jobs" floor8 convert8 read copy)
  declare -A seen=()
  unique=()
  for c in "${cases[@]}"; do [ -n "${seen[$c]:-}" ] || { seen[$c]=1; unique+=("$c"); }; done
  for c in "${unique[@]}"; do : >"$work/$c.times"; done
  for ((run = 1; run <= runs; run++)); do
    for c in "${unique[@]}"; do
      clean
      case $c in
        floor*) seconds floor_run "$tree" "${c#floor}" ;;
        convert*) seconds convert "$tree" "${c#convert}" ;;
        read) seconds read_floor "$tree" ;;
        copy) seconds copy "$tree" ;;
      esac >>"$work/$c.times"
    done
  done
  declare -A t=()
  for c in "${unique[@]}"; do t[$c]=$(median <"$work/$c.times"); done
  written=$(clean && convert "$tree" "$default_jobs" && find "$out" -name '*.txt' | wc -l)

  printf '\n%s tree: %s reports, %s folders, %s data files\n' "$shape" "$count" \
    "$(find "$tree" -type d | wc -l)" "$written"
  printf '| run | median s | ratio |\n|---|---|---|\n'
  for jobs in 1 "$default_jobs" 8; do
    [ -n "${shown[$jobs]:-}" ] && continue
    declare -A shown=([$jobs]=1)
    label="--jobs $jobs"
    [ "$jobs" = "$default_jobs" ] && label="default ($jobs threads)"
    awk -v f="${t[floor$jobs]}" -v c="${t[convert$jobs]}" -v l="$label" -v j="$jobs" 'BEGIN {
      printf "| floor, %d thread%s | %.3f | |\n", j, j == 1 ? "" : "s", f
      printf "| convert, %s | %.3f | %.2f x the floor |\n", l, c, c / f }'
  done
  unset shown
  awk -v r="${t[read]}" -v p="${t[copy]}" -v c="${t[convert$default_jobs]}" 'BEGIN {
    printf "| read floor (find | xargs cat) | %.3f | default convert: %.2f x |\n", r, c / r
    printf "| copy (cp -r) | %.3f | default convert: %.2f x |\n", p, c / p }'
  if command -v strace >/dev/null; then
    printf 'system calls per report at one thread: convert %s, floor %s\n' \
      "$(calls_per_report "$tree" "$count" "$cli" data --jobs 1 --dest "$out" "$tree")" \
      "$(calls_per_report "$tree" "$count" "$floor" "$out" "$tree")"
  fi
  for n in 1000 "$count"; do
    printf 'peak resident memory at N = %s: %s KiB\n' "$n" "$(peak_kb "$(make_tree "$shape" "$n")")"
  done
  unset seen t
done
rm -rf "$out" "$work/copy"
