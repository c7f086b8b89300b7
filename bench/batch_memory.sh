#!/usr/bin/env bash
# Peak resident memory of one `corvane-convert data` call over N small
# reports, for several N: beyond a fixed part, the peak may grow only by what
# the run keeps per data file written (its identity and the report it came
# from, for the line that tells a replaced data file), at most 150 bytes each.
#
#   bench/batch_memory.sh [N...]        (default: 1000 10000 100000)
#
# For each N it generates N reports of three compounds each in a tree
# (at most 100 entries per folder: gXX/seqYY/SNNNNNNN.D/epatemp.txt), runs
# the release build of the command over the tree's root under
# /usr/bin/time -v, checks that it exits 0 without a message and wrote N data
# files, and prints the peak resident set. It fails when the peak at the
# largest N is more than 150 bytes per additional report (and 1 MiB) above
# the peak at the smallest.
# Generated trees are kept under build/batch-memory/ for the next run.
set -Eeuo pipefail
trap 'echo "batch_memory.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)

build=build/batch-memory
cmake --preset release -B "$build" -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target corvane-convert -j "${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
cli="$build/batch/corvane-convert"

# N -> a tree of N reports, made once.
make_tree() {
  local count=$1 tree="$build/data/tree-$1"
  if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree"
    awk -v root="$tree" -v n="$count" 'BEGIN {
      for (i = 0; i < n; i++)
        printf "%s/g%02d/seq%02d/S%07d.D\n", root, int(i / 10000), int(i / 100) % 100, i
    }' | xargs mkdir -p
    awk -v root="$tree" -v n="$count" 'BEGIN {
      split("Benzene|Toluene|Methyl tert-butyl ether", names, "|")
      for (i = 0; i < n; i++) {
        folder = sprintf("S%07d.D", i)
        file = sprintf("%s/g%02d/seq%02d/%s/epatemp.txt", root, int(i / 10000), int(i / 100) % 100, folder)
        printf "  Data File : C:\\HPCHEM\\1\\DATA\\%s\r\n", folder > file
        printf "  Acq On    :  9 Mar 2006  10:15\r\n" > file
        printf "  Sample    : CCV %d PPB\r\n\r\n", i > file
        for (r = 1; r <= 3; r++)
          printf "%6d) %-27s%d.91   78   %dm   20.15 ug/L   97\r\n", r, names[r], r, 800 + r > file
        printf "------------------------------------------------------------\r\n" > file
        close(file)
      }
    }'
    touch "$tree/.complete"
  fi
  echo "$tree"
}

printf '%8s  %10s  %14s  %9s\n' reports converted "peak RSS KiB" seconds
first_peak=""
first_count=""
last_peak=""
last_count=""
for count in "${counts[@]}"; do
  tree=$(make_tree "$count")
  out="$build/out"
  rm -rf "$out"
  mkdir -p "$out"
  status=0
  /usr/bin/time -v -o "$build/time.txt" "$cli" data --dest "$out" "$tree" 2>"$build/stderr.txt" || status=$?
  converted=$(find "$out" -type f -name '*.txt' | wc -l)
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$build/time.txt")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$build/time.txt")
  printf '%8s  %10s  %14s  %9s\n' "$count" "$converted" "$peak" "$elapsed"
  if [ "$status" -ne 0 ] || [ -s "$build/stderr.txt" ] || [ "$converted" -ne "$count" ]; then
    echo "batch_memory: the batch of $count failed (exit $status, $converted converted):" >&2
    head -n 5 "$build/stderr.txt" >&2
    exit 1
  fi
  [ -n "$first_peak" ] || { first_peak=$peak; first_count=$count; }
  last_peak=$peak
  last_count=$count
done
rm -rf "$build/out"

growth=$(( (last_count - first_count) * 150 / 1024 ))
limit=$(( first_peak + (growth > 1024 ? growth : 1024) ))
if [ "$last_peak" -gt "$limit" ]; then
  echo "batch_memory: peak resident memory grew from $first_peak KiB to $last_peak KiB (limit $limit KiB)" >&2
  exit 1
fi
echo "batch_memory: the peak stays within $limit KiB ($(( (last_peak - first_peak) * 1024 / (last_count - first_count > 0 ? last_count - first_count : 1) )) bytes per additional report)"
