#!/usr/bin/env bash
# Times `corvane-convert verify` over a record of N lines and their N data
# files against sha256sum over the same data files, and measures what
# verify keeps per data file.
#
#   bench/verify_bench.sh [N] [RUNS]      (defaults: 100000 reports, 5 runs)
#
# It makes N reports with make_report_tree (flat, fixed seed), converts them
# once with `data --log` (not timed), and then runs, alternating, RUNS times
# each, on a warm cache:
#   sha256sum:  xargs -0 sha256sum < LIST > /dev/null   (LIST: the N data files, made beforehand)
#   verify J:   corvane-convert verify --jobs J LOG      (J = 1, the default, 8)
#   verify all: corvane-convert verify --jobs 1 --dest OUT --reports LOG
# and prints the medians and the ratios to sha256sum. Memory: the peak
# resident set of `verify --jobs 1` over the first 1,000 and the first
# 10,000 lines of the log (each a record of its own) and over all N; what
# the peak grows by per data file beyond the first 1,000 must be at most
# 150 bytes, or the script fails.
#
# Environment: CORVANE_BENCH_CPUS (a taskset CPU list to pin every timed
# command to), CORVANE_BENCH_DIR (build/bench-data).
set -Eeuo pipefail
trap 'echo "verify_bench: line $LINENO: $BASH_COMMAND failed" >&2' ERR
cd "$(dirname "$0")/.."

count=${1:-100000}
runs=${2:-5}
work=${CORVANE_BENCH_DIR:-build/bench-data}
[ "$count" -ge 10000 ] || { echo "verify_bench: N must be at least 10000" >&2; exit 2; }

cmake --preset bench >/dev/null
cmake --build --preset bench -j "${CMAKE_BUILD_PARALLEL_LEVEL:-6}" --target corvane-convert make_report_tree >/dev/null
cli=build/bench/batch/corvane-convert
maker=build/bench/bench/make_report_tree
cores=$(nproc)
default_jobs=$((cores < 4 ? cores : 4))
pin=()
if [ -n "${CORVANE_BENCH_CPUS:-}" ]; then pin=(taskset -c "$CORVANE_BENCH_CPUS"); fi

mkdir -p "$work"
tree="$work/flat-$count"
if [ ! -d "$tree" ]; then
  "$maker" "$tree.partial" "$count" 8261
  mv "$tree.partial" "$tree"
fi
record="$work/verify-$count"
out="$record/out"
log="$record/conversions.jsonl"
if [ ! -f "$record/.complete" ]; then
  rm -rf "$record"
  mkdir -p "$record"
  # The deep tree's reports give notices; the flat one's long tables too.
  "$cli" data --jobs "$default_jobs" --dest "$out" --log "$log" "$tree" 2>/dev/null || [ $? -eq 1 ]
  touch "$record/.complete"
fi
lines=$(wc -l <"$log")
find "$out" -name '*.txt' -print0 | sort -z >"$record/list"
files=$(tr -cd '\0' <"$record/list" | wc -c)
for n in 1000 10000; do head -n "$n" "$log" >"$record/first-$n.jsonl"; done

seconds() {  # command... -> elapsed seconds
  local start=$EPOCHREALTIME
  "$@"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

sums() { "${pin[@]}" xargs -0 sha256sum <"$record/list" >/dev/null; }
check() { "${pin[@]}" "$cli" verify --jobs "$1" "$log" >/dev/null; }
check_all() { "${pin[@]}" "$cli" verify --jobs 1 --dest "$out" --reports "$log" >/dev/null; }

# Everything once, to warm the cache and to see that the record verifies.
sums
"$cli" verify --dest "$out" --reports "$log" >"$record/verify.txt" || { tail -n 5 "$record/verify.txt"; exit 1; }

cases=(sums verify1 "verify$default_jobs" verify8 all)
declare -A seen=()
unique=()
for c in "${cases[@]}"; do [ -n "${seen[$c]:-}" ] || { seen[$c]=1; unique+=("$c"); }; done
for c in "${unique[@]}"; do : >"$record/$c.times"; done
for ((run = 1; run <= runs; run++)); do
  for c in "${unique[@]}"; do
    case $c in
      sums) seconds sums ;;
      verify*) seconds check "${c#verify}" ;;
      all) seconds check_all ;;
    esac >>"$record/$c.times"
  done
done
declare -A t=()
for c in "${unique[@]}"; do t[$c]=$(median <"$record/$c.times"); done

printf 'lines: %s, data files: %s (%s MB), log: %s MB, runs: %s, cores: %s, file system: %s\n' "$lines" "$files" \
  "$(du -sm "$out" | cut -f1)" "$(du -m "$log" | cut -f1)" "$runs" "$cores" "$(df -T "$work" | awk 'NR == 2 { print $2 }')"
printf '| run | median s | ratio to sha256sum |\n|---|---|---|\n'
printf '| sha256sum, 1 process | %.3f | |\n' "${t[sums]}"
for jobs in 1 "$default_jobs" 8; do
  [ -n "${shown[$jobs]:-}" ] && continue
  declare -A shown=([$jobs]=1)
  label="--jobs $jobs"
  [ "$jobs" = "$default_jobs" ] && label="default ($jobs threads)"
  awk -v s="${t[sums]}" -v v="${t[verify$jobs]}" -v l="$label" 'BEGIN { printf "| verify, %s | %.3f | %.2f x |\n", l, v, v / s }'
done
awk -v s="${t[sums]}" -v v="${t[all]}" \
  'BEGIN { printf "| verify --jobs 1 --dest --reports | %.3f | %.2f x (reads the reports too) |\n", v, v / s }'

peak_kb() { /usr/bin/time -f %M "$cli" verify --jobs 1 "$1" 2>&1 >/dev/null | tail -n 1; }
declare -A peak=()
for n in 1000 10000 "$lines"; do
  file="$record/first-$n.jsonl"
  [ "$n" = "$lines" ] && file=$log
  peak[$n]=$(peak_kb "$file")
  printf 'peak resident memory over %s lines: %s KiB\n' "$n" "${peak[$n]}"
done
per_file=$(awk -v a="${peak[1000]}" -v b="${peak[$lines]}" -v n="$lines" 'BEGIN { printf "%.0f", (b - a) * 1024 / (n - 1000) }')
printf 'beyond the first 1,000 lines: %s bytes per data file\n' "$per_file"
if [ "$per_file" -gt 150 ]; then
  echo "verify_bench: more than 150 bytes per data file" >&2
  exit 1
fi
