#!/usr/bin/env bash
# Times a batch conversion against the cost of reading and of copying its
# input, and prints the conversion's peak resident memory.
#
#   bench/batch_bench.sh [N] [RUNS]      (defaults: 10000 reports, 5 runs)
#
# Generates N reports (fixed seed, 2 KB to 40 KB, some tables past 149 rows),
# then runs, alternating, RUNS times each:
#   convert:  corvane-convert data --dest OUT TREE
#   read:     find TREE -name epatemp.txt -print0 | xargs -0 cat > /dev/null
#   copy:     cp -r TREE OUT2
# and prints the medians and their ratios. Memory is measured at N = 1000
# and at N. CORVANE_BENCH_JOBS=K passes --jobs K to the conversion.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
runs=${2:-5}
work=${CORVANE_BENCH_DIR:-build/bench-data}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=build/bench/batch/corvane-convert
maker=build/bench/bench/make_report_tree

make_tree() {  # N -> folder
  local tree="$work/tree-$1"
  if [ ! -d "$tree" ]; then
    "$maker" "$tree.partial" "$1" 8261
    mv "$tree.partial" "$tree"
  fi
  echo "$tree"
}

seconds() {  # command... -> elapsed seconds
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' 
}

# Each timed command starts from an empty output; the clean-up is not timed.
convert() { "$cli" data ${CORVANE_BENCH_JOBS:+--jobs "$CORVANE_BENCH_JOBS"} --dest "$work/out" "$1" 2>/dev/null || true; }
read_floor() { find "$1" -name epatemp.txt -print0 | xargs -0 cat >/dev/null; }
copy() { cp -r "$1" "$work/copy"; }
clean() { rm -rf "$work/out" "$work/copy"; mkdir -p "$work/out"; sync; }

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

peak_kb() {  # tree -> peak resident KiB of one conversion
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -f %M "$cli" data --dest "$work/out" "$1" 2>&1 >/dev/null | tail -n 1
}

mkdir -p "$work"
tree=$(make_tree "$count")
read_floor "$tree"  # warm the cache once
: >"$work/convert.times"; : >"$work/read.times"; : >"$work/copy.times"
for ((run = 1; run <= runs; run++)); do
  clean
  seconds convert "$tree" >>"$work/convert.times"
  seconds read_floor "$tree" >>"$work/read.times"
  seconds copy "$tree" >>"$work/copy.times"
done
converted=$(find "$work/out" -name '*.txt' | wc -l)

t_convert=$(median <"$work/convert.times")
t_read=$(median <"$work/read.times")
t_copy=$(median <"$work/copy.times")
printf 'reports: %s (%s data files written), runs: %s, cores: %s\n' "$count" "$converted" "$runs" "$(nproc)"
printf 'median seconds: convert %.3f, read %.3f, copy %.3f\n' "$t_convert" "$t_read" "$t_copy"
awk -v c="$t_convert" -v r="$t_read" -v p="$t_copy" \
  'BEGIN { printf "convert / read: %.2f   convert / copy: %.2f\n", c / r, c / p }' 
for n in 1000 "$count"; do
  printf 'peak resident memory at N = %s: %s KiB\n' "$n" "$(peak_kb "$(make_tree "$n")")"
done
