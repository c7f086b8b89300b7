#!/usr/bin/env bash
# The desktop program's command line: desktop_command_line_test.sh PROGRAM VERSION.
# --help and --version need no display; any other option of the program's
# own is a usage error (2) before any window; Qt's options go to Qt; a bare
# path and what follows "--" are passed over and the program runs.
set -Eeuo pipefail
trap 'echo "desktop_command_line_test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
program=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
usage='Usage: CorvaneConvert [--help | --version]'
failures=0

# check STATUS STDOUT STDERR [VARIABLE=VALUE...] -- [ARGUMENT...]: the
# program run with no display named; STDOUT is its first line of standard
# output, STDERR the start of a line of standard error ("" wants nothing).
check() {
  wanted=$1 out_line=$2 err_start=$3
  shift 3
  variables=
  while [ "$1" != -- ]; do variables="$variables $1"; shift; done
  shift
  status=0
  # shellcheck disable=SC2086 # one word per assignment
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $variables "$program" "$@" \
    >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  ok=1
  [ "$status" = "$wanted" ] || ok=0
  [ "$(head -n 1 "$scratch/out")" = "$out_line" ] || ok=0
  if [ -z "$err_start" ]; then
    [ ! -s "$scratch/err" ] || ok=0
  else
    awk -v start="$err_start" 'index($0, start) == 1 { found = 1 } END { exit !found }' "$scratch/err" || ok=0
  fi
  if [ "$ok" = 0 ]; then
    echo "FAIL:$variables $*: status $status (wanted $wanted)"
    sed 's/^/  stdout: /' "$scratch/out"
    sed 's/^/  stderr: /' "$scratch/err"
    failures=$((failures + 1))
  fi
}

check 0 "$usage" "" -- --help
check 0 "CorvaneConvert $version" "" -- --version
check 0 "$usage" "" -- /data/A.D/epatemp.txt -h
check 0 "$usage" "" -- -platform offscreen --help
check 2 "" "CorvaneConvert: unknown option --bogus" QT_QPA_PLATFORM=offscreen -- --bogus
check 2 "" "$usage" QT_QPA_PLATFORM=offscreen -- --bogus
check 2 "" "CorvaneConvert: unknown option --help=all" QT_QPA_PLATFORM=offscreen -- --help=all
check 2 "" "CorvaneConvert: unknown option -x" -- -platform offscreen /data/A.D/epatemp.txt -x
check 2 "" "CorvaneConvert: unknown option -x" -- --platform offscreen -x
# Qt's -platform and -display reach Qt, which cannot use them here.
check 1 "" 'CorvaneConvert: cannot open a display: Could not find the Qt platform plugin "nosuch"' \
  -- -platform nosuch
check 1 "" "CorvaneConvert: cannot open a display: could not connect to display :8261" -- -display :8261

# A full disk: the help is not lost in silence.
status=0
"$program" --help >/dev/full 2>"$scratch/err" || status=$?
if [ "$status" != 1 ] || [ "$(cat "$scratch/err")" != "CorvaneConvert: cannot write to standard output: No space left on device" ]; then
  echo "FAIL: --help >/dev/full: status $status: $(cat "$scratch/err")"
  failures=$((failures + 1))
fi

# The windows open: the program runs until it is stopped.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 2 "$program" -platform offscreen /data/A.D/epatemp.txt -- --bogus \
  >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
if [ "$status" != 124 ]; then
  echo "FAIL: a bare path and an option after --: status $status, wanted it still running"
  cat "$scratch/out" "$scratch/err"
  failures=$((failures + 1))
fi

if [ "$failures" != 0 ]; then
  echo "desktop_command_line_test.sh: $failures of the checks above failed"
  exit 1
fi
