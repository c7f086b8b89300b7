#!/usr/bin/env bash
# What `corvane-convert watch` costs, on trees of small reports (100 to a
# sequence folder, one per data folder):
#
#   bench/watch_bench.sh
#
# 1. build/bench/bench/watch_bench: the time of one look over 1,000, 10,000
#    and 100,000 unchanged reports, the file status calls and reads per report,
#    the heap the watcher holds per report, and the folder walk alone. It makes
#    the trees (kept in build/bench-data/watch-N) and converts each once.
# 2. The peak resident memory of the command at each size: one `--once` pass
#    that converts the whole tree into an empty folder, and a watch restarted
#    on the converted folder, stopped by SIGTERM after a few looks.
# 3. The system calls of one look over 10,000 unchanged reports, counted with
#    strace in a running watch (the calls between two of its waits).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench --target watch_bench corvane-convert >/dev/null
cli=build/bench/batch/corvane-convert
work=${CORVANE_BENCH_DIR:-build/bench-data}
export CORVANE_BENCH_DIR=$work

echo "== one look over unchanged reports (watch_bench)"
build/bench/bench/watch_bench

echo "== peak resident memory"
printf '%8s  %22s  %22s\n' reports "--once into empty KiB" "restarted watch KiB"
for count in 1000 10000 100000; do
  tree="$work/watch-$count/tree"
  out="$work/watch-$count/fresh"
  rm -rf "$out"
  once=$(/usr/bin/time -f %M "$cli" watch --once --settle 0 --dest "$out" "$tree" 2>&1 >/dev/null | tail -n 1)
  [ "$(find "$out" -type f | wc -l)" = "$count" ] || { echo "watch_bench: the --once pass missed reports" >&2; exit 1; }
  rm -rf "$out"
  "$cli" watch --interval 0.5 --settle 0 --dest "$work/watch-$count/out" "$tree" 2>/dev/null &
  pid=$!
  sleep 6
  restarted=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid"
  printf '%8s  %22s  %22s\n' "$count" "$once" "$restarted"
done

echo "== system calls of one look over 10,000 unchanged reports (strace)"
log="$work/watch-strace.txt"
rm -f "$log"
strace -f -qq -o "$log" -e trace=%stat,%file,read,pread64,getdents64,fcntl,close,clock_nanosleep \
  "$cli" watch --interval 1 --settle 0 --dest "$work/watch-10000/out" "$work/watch-10000/tree" 2>/dev/null &
tracer=$!
# Under strace a look takes seconds; wait for the waits after the second look.
for _ in $(seq 1 120); do
  [ "$(grep -c clock_nanosleep "$log" 2>/dev/null || true)" -gt 60 ] && break
  sleep 1
done
kill -TERM "$(pgrep -P "$tracer")"
wait "$tracer" || true
# The calls between two runs of waits are one look; the second look is the
# first over reports already known (the first one also looks at each data file).
awk '
  /clock_nanosleep/ { if (n > 0) { looks++; if (looks == 2) { for (k in calls) printf "%-12s %7d\n", k, calls[k]; exit } } n = 0; delete calls; next }
  { name = $2; sub(/\(.*/, "", name); calls[name]++; n++ }
' "$log" | sort
