#!/usr/bin/env bash
# What `corvane-convert watch` costs, on trees of small reports two days old
# (25 to a sequence folder, one per data folder: 100,000 reports are 4,000
# sequences):
#
#   bench/watch_bench.sh
#
# 1. build/bench/bench/watch_bench: the CPU time of one look over 1,000,
#    10,000 and 100,000 unchanged reports of a polled tree (a poll, which
#    passes over what is unchanged for a day, and a rescan that lists every
#    folder and looks at every report), the file status calls and reads per
#    report, the heap the watcher holds per report, the first look of a tree
#    watched by notice, and the folder walk alone. It makes the trees (kept
#    in build/bench-data/watch-N) and converts each once.
# 2. The peak resident memory of the command at each size: one `--once` pass
#    that converts the whole tree into an empty folder, and a watch restarted
#    on the converted folder, watched by notice and with --poll, stopped by
#    SIGTERM after a few seconds.
# 3. A watch by notice over 100,000 unchanged reports: its CPU time over
#    CORVANE_BENCH_IDLE_SECONDS (default 600, the rescan interval, so that
#    one rescan falls inside), then how long after its last change a new
#    report's data file is there, less the settle time.
# 4. The system calls over 5 s of a watch over 10,000 unchanged reports once
#    its first look is done, by notice and with --poll (strace -c).
# 5. A stop during the first look of a watch that converts 10,000 reports:
#    SIGTERM once 1,000 data files are there, then how long until it ends and
#    how many data files it named after the signal (at most the one in hand).
set -Eeuo pipefail
trap 'echo "watch_bench.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench --target watch_bench corvane-convert >/dev/null
cli=build/bench/batch/corvane-convert
work=${CORVANE_BENCH_DIR:-build/bench-data}
idle=${CORVANE_BENCH_IDLE_SECONDS:-600}
export CORVANE_BENCH_DIR=$work
ticks=$(getconf CLK_TCK)

# CPU seconds a process has used, its threads included.
cpu_of() { awk -v t="$ticks" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }
# Waits until the process has used less than a tenth of a CPU second in each
# of three seconds in a row: its first look is done.
wait_quiet() {
  local last=0 quiet=0 now
  while [ "$quiet" -lt 3 ]; do
    sleep 1
    now=$(cpu_of "$1")
    if awk -v a="$last" -v b="$now" 'BEGIN { exit !(b - a < 0.1) }'; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
  done
}

echo "== one look over unchanged reports (watch_bench)"
build/bench/bench/watch_bench

echo "== peak resident memory"
printf '%8s  %22s  %22s  %22s\n' reports "--once into empty KiB" "restarted, notices KiB" "restarted, --poll KiB"
for count in 1000 10000 100000; do
  tree="$work/watch-$count/tree"
  out="$work/watch-$count/fresh"
  rm -rf "$out"
  once=$(/usr/bin/time -f %M "$cli" watch --once --settle 0 --dest "$out" "$tree" 2>&1 >/dev/null | tail -n 1)
  [ "$(find "$out" -type f | wc -l)" = "$count" ] || { echo "watch_bench: the --once pass missed reports" >&2; exit 1; }
  rm -rf "$out"
  restarted=()
  for mode in --notify --poll; do
    "$cli" watch $mode --interval 5 --settle 0 --dest "$work/watch-$count/out" "$tree" 2>/dev/null &
    pid=$!
    wait_quiet "$pid"
    # Past the first poll (5 s after the first look).
    sleep 7
    restarted+=("$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")")
    kill -TERM "$pid"
    wait "$pid"
  done
  printf '%8s  %22s  %22s  %22s\n' "$count" "$once" "${restarted[0]}" "${restarted[1]}"
done

echo "== a watch by notice over 100,000 unchanged reports"
tree="$work/watch-100000/tree"
out="$work/watch-100000/out"
rm -rf "$tree/new"
"$cli" watch --rescan "$idle" --dest "$out" "$tree" 2>"$work/watch-idle.err" &
pid=$!
wait_quiet "$pid"
before=$(cpu_of "$pid")
sleep "$idle"
sleep 5
after=$(cpu_of "$pid")
awk -v a="$before" -v b="$after" -v s="$idle" \
  'BEGIN { printf "CPU over %d s (one rescan in it): %.2f s, %.3f%% of one core\n", s + 5, b - a, 100 * (b - a) / (s + 5) }'
for trial in 1 2 3; do
  rm -f "$out/N$trial.txt"
  mkdir -p "$tree/new/N$trial.D"
  head -c 2000 "$tree/g00/seq000/S0000000.D/epatemp.txt" >"$tree/new/N$trial.D/epatemp.txt"
  sleep 0.5
  cat "$tree/g00/seq000/S0000000.D/epatemp.txt" >"$tree/new/N$trial.D/epatemp.txt"
  changed=$(date +%s.%N)
  while [ ! -e "$out/N$trial.txt" ]; do sleep 0.02; done
  awk -v c="$changed" -v d="$(date +%s.%N)" \
    'BEGIN { printf "new report %d: its data file %.2f s after its last change (settle 5 s)\n", '"$trial"', d - c }'
done
kill -TERM "$pid"
wait "$pid"
rm -rf "$tree/new"
[ -s "$work/watch-idle.err" ] && { echo "watch_bench: the watch gave lines:" >&2; cat "$work/watch-idle.err" >&2; }

echo "== system calls over 5 s of a watch over 10,000 unchanged reports, after its first look (strace -c)"
for mode in --notify --poll; do
  "$cli" watch $mode --interval 1 --dest "$work/watch-10000/out" "$work/watch-10000/tree" 2>/dev/null &
  pid=$!
  wait_quiet "$pid"
  echo "-- $mode"
  timeout 5 strace -f -c -p "$pid" 2>&1 | awk '/^------/ { table = 1; next } table && NF >= 5 { print "   ", $NF, $(NF - 1) == "" ? "" : $4 }' |
    grep -v total || true
  kill -TERM "$pid"
  wait "$pid"
done

echo "== a stop during a first look that converts 10,000 reports"
# A rename sets the file's change time: what is newer than the mark was
# named after the signal.
tree="$work/watch-10000/tree"
out="$work/watch-10000/stopped"
for trial in 1 2 3; do
  rm -rf "$out"
  "$cli" watch --settle 0 --dest "$out" "$tree" 2>/dev/null &
  pid=$!
  while [ "$(ls "$out" 2>/dev/null | wc -l)" -lt 1000 ]; do sleep 0.01; done
  touch "$work/stop-mark"
  stopped=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid"
  awk -v s="$stopped" -v e="$(date +%s.%N)" -v after="$(find "$out" -name '*.txt' -cnewer "$work/stop-mark" | wc -l)" \
    'BEGIN { printf "trial '"$trial"': ended %.2f s after SIGTERM, %d data files named after it\n", e - s, after }'
done
