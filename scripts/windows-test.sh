#!/usr/bin/env bash
# Windows check: cross-builds the core, the batch command and the core tests
# with mingw-w64 (preset mingw), runs the tests under wine, then converts the
# fixture reports with corvane-convert.exe through Windows paths (backslashes,
# a drive letter, and forward slashes once) and compares every data file and
# the message lines byte for byte with what the Linux build writes; then the
# same with one pass of watch, and a second pass that converts nothing.
# Console programs only: wine runs headless, no X server needed.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

fail() { echo "windows-test: FAIL: $*" >&2; exit 1; }
step() { echo "== windows: $*"; }

wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || fail "wine is not installed (scripts/setup.sh installs wine64)"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

scratch=$(mktemp -d)
export WINEDEBUG=-all
export WINEPREFIX="$scratch/wineprefix"
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A Windows path for a host path: wine shows the host's root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

step "wine prefix"
"$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot could not make a wine prefix"
# One wine server for every run below, instead of one started per program.
"$wineserver" -p >/dev/null 2>&1 || true

step "mingw build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"

step "core tests under wine"
ctest --preset mingw -j "$jobs"

step "Linux build of the batch command, for comparison"
linux_build=build/pkg-release
cmake --preset release -B "$linux_build" -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$linux_build" -j "$jobs" --target corvane-convert >/dev/null
linux_exe="$linux_build/batch/corvane-convert"
windows_exe=build/mingw/batch/corvane-convert.exe

step "conversion of the fixture reports"
in="$scratch/in"
mkdir -p "$in"
cp -R tests/fixtures/reports/0309A "$in/"
report1="$in/0309A/A0309001.D/epatemp.txt"
report2="$in/0309A/A0309002.D/EPATEMP.TXT"

# The folder (sorted walk; the third report ends early and gives a message),
# then single reports, with and without a trailing separator on --dest.
mkdir -p "$scratch/linux/all" "$scratch/linux/one" "$scratch/windows/all" "$scratch/windows/one"
status=0
"$linux_exe" data --dest "$scratch/linux/all/" "$in/0309A" 2>"$scratch/linux/all.err" || status=$?
[ "$status" = 1 ] || fail "Linux: the folder run ended with status $status"
"$linux_exe" data --dest "$scratch/linux/one" "$report1" "$report2" 2>"$scratch/linux/one.err" ||
  fail "Linux: the single reports gave a message"

status=0
"$wine" "$windows_exe" data --dest "$(winpath "$scratch/windows/all")\\" "$(winpath "$in/0309A")" \
  2>"$scratch/windows/all.err" || status=$?
[ "$status" = 1 ] || fail "Windows: the folder run ended with status $status"
"$wine" "$windows_exe" data --dest "$(winpath "$scratch/windows/one")" "$(winpath "$report1")" \
  "Z:$report2" 2>"$scratch/windows/one.err" || fail "Windows: the single reports gave a message"

for run in all one; do
  linux_files=$(cd "$scratch/linux/$run" && ls)
  windows_files=$(cd "$scratch/windows/$run" && ls)
  [ "$linux_files" = "$windows_files" ] ||
    fail "$run: Linux wrote [$linux_files], Windows wrote [$windows_files]"
  for name in $linux_files; do
    cmp "$scratch/linux/$run/$name" "$scratch/windows/$run/$name" || fail "$run/$name differs"
    cmp "$scratch/linux/$run/$name" "tests/fixtures/reports/expected/$name" ||
      fail "$run/$name differs from the expected data file"
  done
done
[ "$(cd "$scratch/windows/all" && ls | wc -l)" = 3 ] || fail "the folder run did not convert three reports"

# The message line names the report as given, with Windows separators, and
# ends in CR LF: standard error is a text-mode stream on Windows.
while IFS= read -r line; do
  line=${line//"$in"/"Z:$in"}
  printf '%s\r\n' "${line//\//\\}"
done <"$scratch/linux/all.err" >"$scratch/expected.err"
[ -s "$scratch/expected.err" ] || fail "Linux: the folder run gave no message line"
cmp "$scratch/expected.err" "$scratch/windows/all.err" || {
  echo "expected: $(cat -A "$scratch/expected.err")"
  echo "Windows:  $(cat -A "$scratch/windows/all.err")"
  fail "the message lines differ"
}
[ -s "$scratch/windows/one.err" ] && fail "Windows: unexpected messages: $(cat "$scratch/windows/one.err")"

step "watch --once"
# One pass over the folder writes what data writes, with the same line; a
# second pass finds every data file newer than its report and converts nothing.
mkdir -p "$scratch/windows/watch"
# Windows keeps whole seconds: reports older than a second, so that their data
# files are newer.
find "$in" -type f -exec touch -d '1 hour ago' {} +
status=0
"$wine" "$windows_exe" watch --once --settle 0 --dest "$(winpath "$scratch/windows/watch")" "$(winpath "$in/0309A")" \
  2>"$scratch/windows/watch.err" || status=$?
[ "$status" = 1 ] || fail "Windows: the watch pass ended with status $status"
for name in $(cd "$scratch/linux/all" && ls); do
  cmp "$scratch/linux/all/$name" "$scratch/windows/watch/$name" || fail "watch/$name differs"
done
[ "$(cd "$scratch/windows/watch" && ls | wc -l)" = 3 ] || fail "the watch pass did not convert three reports"
cmp "$scratch/expected.err" "$scratch/windows/watch.err" || fail "the watch pass gave other lines than data"
status=0
"$wine" "$windows_exe" watch --once --settle 0 --dest "$(winpath "$scratch/windows/watch")" "$(winpath "$in/0309A")" \
  2>"$scratch/windows/watch-again.err" || status=$?
[ "$status" = 0 ] && [ ! -s "$scratch/windows/watch-again.err" ] ||
  fail "Windows: the second watch pass converted again (status $status): $(cat "$scratch/windows/watch-again.err")"

echo "windows-test: the Windows build passes its tests and writes the same bytes as the Linux build"
