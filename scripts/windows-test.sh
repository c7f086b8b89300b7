#!/usr/bin/env bash
# Windows check, all under wine on one wine prefix, one wine server and one
# Xvfb display that this script starts and stops:
# - cross-builds everything with mingw-w64 (preset mingw): CorvaneConvert.exe
#   on the Win32 backend, corvane-convert.exe and the tests;
# - checks that both programs import no DLL beyond the system's;
# - runs the tests under wine (ctest): the core tests, the window tests on
#   real windows, and CorvaneConvert.exe end to end (its command line too);
#   then the windows' own checks again at 144 dpi;
# - converts the fixture reports with corvane-convert.exe through Windows
#   paths and compares every data file and message line byte for byte with
#   the Linux build's, in plain and in German, Polish and Japanese folders;
#   the same with one pass of watch, then a second that converts nothing;
# - runs a watch by notice: a new report, a report and a data file held open
#   by another process, converted once freed;
# - takes the screenshots of the three windows (into docs/ with --screenshots);
# - builds the NSIS installer and the portable zip, installs silently with
#   the watch service, which converts a report written in pieces and writes
#   its Event Log entries; converts with the installed programs; refuses an
#   upgrade and an uninstall while the programs run; upgrades; uninstalls
#   silently and checks that nothing is left, the service included.
# - runs a compressed week of watch (tests/week), judged against data.
set -Eeuo pipefail
trap 'echo "windows-test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh
jobs=$(nproc 2>/dev/null || echo 2)
update_docs=0
[ "${1:-}" = "--screenshots" ] && update_docs=1

fail() { echo "windows-test: FAIL: $*" >&2; exit 1; }
step() { echo "== windows: $*"; }

wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || fail "wine is not installed (scripts/setup.sh installs wine64)"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
command -v Xvfb >/dev/null || fail "Xvfb is not installed (scripts/setup.sh installs xvfb)"

scratch=$(mktemp -d)
xvfb_pid=""
export WINEDEBUG=-all
export WINEPREFIX="$scratch/wineprefix"
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -d "$scratch/acl-prefix" ]; then WINEPREFIX="$scratch/acl-prefix" "$wineserver" -k >/dev/null 2>&1 || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# set_registry KEY NAME TYPE DATA: a value under HKEY_CURRENT_USER. On a
# loaded machine wine's reg has failed with status 1 now and then, at once
# after the prefix was made: it is tried three times, and then its own words
# are shown.
set_registry() {
  local output
  for _ in 1 2 3; do
    if output=$("$wine" reg add "HKCU\\$1" /v "$2" /t "$3" /d "$4" /f 2>&1); then return 0; fi
    sleep 1
  done
  fail "wine reg add HKCU\\$1 /v $2 failed: $(tr -d '\r' <<<"$output")"
}
# A Windows path for a host path: wine shows the host's root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Waits up to 10 seconds for a condition.
wait_for() {
  local i
  for i in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

step "X display"
for number in $(seq 90 199); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
  Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if wait_for test -S "/tmp/.X11-unix/X$number" && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$number"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || fail "no free display for Xvfb"

step "wine prefix"
"$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot could not make a wine prefix"
# One virtual desktop holds every window: wine then draws the frames itself,
# and hiding a window needs no window manager.
set_registry 'Software\Wine\Explorer' Desktop REG_SZ Default
set_registry 'Software\Wine\Explorer\Desktops' Default REG_SZ 1280x1024
# Wine started from /usr/lib/wine does not find its own fonts (MS Sans Serif,
# Tahoma, Marlett; package fonts-wine): the prefix gets them.
if [ -d /usr/share/wine/fonts ]; then
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# M: a network drive, as a user maps a share (the drive types are read as
# the wine server starts).
mkdir -p "$scratch/mapped/Data"
ln -sfn "$scratch/mapped" "$WINEPREFIX/dosdevices/m:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v m: /d network /f >/dev/null 2>&1
"$wineserver" -w
# One wine server for every run below, instead of one started per program.
# Its services start now, holding no test's output open (ctest would wait
# for them to close it).
"$wineserver" -p >/dev/null 2>&1 || true
# Wine keeps no Event Log; its ReportEventW writes each entry on the eventlog
# debug channel. The services (the watch service among them) inherit this
# setting and this standard error from the first start.
WINEDEBUG=-all,trace+eventlog,warn+eventlog,err+eventlog "$wine" wineboot >/dev/null 2>"$scratch/services.log" </dev/null ||
  fail "wine does not start"

step "mingw build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
build=build/mingw
gui_exe=$build/shell/CorvaneConvert.exe
windows_exe=$build/batch/corvane-convert.exe

step "import tables and image flags"
# Static executables: nothing beyond the DLLs every Windows has. Each is
# loaded where Windows chooses, anywhere in the 64-bit space, with no code
# run from data: DllCharacteristics has DYNAMIC_BASE (0x40),
# HIGH_ENTROPY_VA (0x20) and NX_COMPAT (0x100).
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|ole32|advapi32|msvcrt)\.dll$'
for exe in "$gui_exe" "$windows_exe"; do
  headers=$(x86_64-w64-mingw32-objdump -p "$exe")
  characteristics=$(sed -n 's/^DllCharacteristics\s*\([0-9a-fA-F]*\)$/\1/p' <<<"$headers")
  [ -n "$characteristics" ] || fail "$exe: no DllCharacteristics in its header"
  (( (16#$characteristics & 0x160) == 0x160 )) ||
    fail "$exe: DllCharacteristics $characteristics lacks ASLR, high-entropy ASLR or DEP (0x160)"
  dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$dlls" ] || fail "$exe: no import table found"
  others=$(grep -Ev "$system_dlls" <<<"$dlls" || true)
  [ -z "$others" ] || fail "$exe imports $(echo $others)"
  echo "$(basename "$exe"): $(echo $dlls) ($(stat -c %s "$exe") bytes, DllCharacteristics $characteristics)"
done
grep -q 'user32' <<<"$(x86_64-w64-mingw32-objdump -p "$gui_exe" | tr 'A-Z' 'a-z')" ||
  fail "CorvaneConvert.exe does not use the Win32 windows"

step "screenshots"
shots="$scratch/shots"
mkdir -p "$shots"
"$wine" "$build/tools/corvane-screenshots.exe" "$(winpath "$shots")" || fail "the screenshot tour failed"
for shot in "Form1.png 477 x 145" "Form2.png 503 x 446" "Form3.png 351 x 218"; do
  set -- $shot
  file "$shots/$1" | grep -q "PNG image data, $2 x $4" || fail "$1: $(file "$shots/$1")"
done
if [ "$update_docs" = 1 ]; then
  cp "$shots/Form1.png" docs/windows-main-menu.png
  cp "$shots/Form2.png" docs/windows-data-conversion.png
  cp "$shots/Form3.png" docs/windows-library-conversion.png
  echo "screenshots: docs/windows-main-menu.png docs/windows-data-conversion.png docs/windows-library-conversion.png"
fi

step "tests under wine"
ctest --preset mingw -j "$jobs"

step "the windows at 144 dpi (150 %)"
# A program reads the system's dpi when it starts: the windows' own checks
# (bounds, font, bold, placement in the work area) once more at 144 dpi,
# then back to 96 for the steps below.
set_dpi() { set_registry 'Control Panel\Desktop' LogPixels REG_DWORD "$1"; }
set_dpi 144
CORVANE_TEST_DPI=144 CORVANE_FIXTURES=$(winpath "$(pwd)/tests/fixtures") \
  "$wine" "$build/tests/win32_backend/win32_window_tests.exe" --gtest_filter='Win32Windows.*' >"$scratch/dpi144.log" 2>&1 ||
  { cat "$scratch/dpi144.log"; fail "the windows at 144 dpi"; }
set_dpi 96
grep -E '^\[  PASSED  \]' "$scratch/dpi144.log"

step "Linux build of the batch command, for comparison"
linux_build=build/pkg-release
cmake --preset release -B "$linux_build" -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$linux_build" -j "$jobs" --target corvane-convert >/dev/null
linux_exe="$linux_build/batch/corvane-convert"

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

compare_folders() {  # linux-folder windows-folder what
  local linux_files windows_files name
  linux_files=$(cd "$1" && ls)
  windows_files=$(cd "$2" && ls)
  [ "$linux_files" = "$windows_files" ] || fail "$3: Linux wrote [$linux_files], Windows wrote [$windows_files]"
  while IFS= read -r name; do
    cmp "$1/$name" "$2/$name" || fail "$3: $name differs"
  done <<<"$linux_files"
}
for run in all one; do
  compare_folders "$scratch/linux/$run" "$scratch/windows/$run" "$run"
  for name in $(cd "$scratch/linux/$run" && ls); do
    cmp "$scratch/linux/$run/$name" "tests/fixtures/reports/expected/$name" ||
      fail "$run/$name differs from the expected data file"
  done
done
[ "$(cd "$scratch/windows/all" && ls | wc -l)" = 3 ] || fail "the folder run did not convert three reports"

# The message line names the report as given, with Windows separators, and
# ends in CR LF: standard error is a text-mode stream on Windows.
expected_messages() {  # linux-messages host-folder
  local line
  while IFS= read -r line; do
    line=${line//"$2"/"Z:$2"}
    printf '%s\r\n' "${line//\//\\}"
  done <"$1"
}
expected_messages "$scratch/linux/all.err" "$in" >"$scratch/expected.err"
[ -s "$scratch/expected.err" ] || fail "Linux: the folder run gave no message line"
cmp "$scratch/expected.err" "$scratch/windows/all.err" || {
  echo "expected: $(cat -A "$scratch/expected.err")"
  echo "Windows:  $(cat -A "$scratch/windows/all.err")"
  fail "the message lines differ"
}
[ -s "$scratch/windows/one.err" ] && fail "Windows: unexpected messages: $(cat "$scratch/windows/one.err")"

step "watch --once"
# One pass over the folder writes what data writes, with the same line; a
# second pass finds every data file newer than its report and converts
# nothing. Windows keeps whole seconds: the reports are made older first.
find "$in" -type f -exec touch -d '1 hour ago' {} +
mkdir -p "$scratch/windows/watch"
status=0
"$wine" "$windows_exe" watch --once --settle 0 --dest "$(winpath "$scratch/windows/watch")" "$(winpath "$in/0309A")" \
  2>"$scratch/windows/watch.err" || status=$?
[ "$status" = 1 ] || fail "Windows: the watch pass ended with status $status"
compare_folders "$scratch/linux/all" "$scratch/windows/watch" "watch"
cmp "$scratch/expected.err" "$scratch/windows/watch.err" || fail "the watch pass gave other lines than data"
status=0
"$wine" "$windows_exe" watch --once --settle 0 --dest "$(winpath "$scratch/windows/watch")" "$(winpath "$in/0309A")" \
  2>"$scratch/windows/watch-again.err" || status=$?
[ "$status" = 0 ] && [ ! -s "$scratch/windows/watch-again.err" ] ||
  fail "Windows: the second watch pass converted again (status $status): $(cat "$scratch/windows/watch-again.err")"

step "watch by notice, with reports and data files in use"
# A running watch (notices trusted, polls an hour apart, so that only the
# notices can bring the changes in time): a new report is converted; a
# report that another process holds open without sharing gives one line and
# is converted once freed; a data file held open the same way is replaced
# once freed. The data files are those of the Linux build.
run="$scratch/watch-run"
mkdir -p "$run/in/seq" "$run/out" "$run/linux"
hold="$build/tests/batch/hold_open.exe"
"$wine" "$windows_exe" watch --notify --interval 3600 --settle 1 --dest "$(winpath "$run/out")" "$(winpath "$run/in")" \
  2>"$run/watch.err" &
watch_pid=$!
in_use_line() { printf 'Message: File: %s is in use by another program; it is converted when it is free\r\n' "$(winpath "$1")"; }
has_line() { grep -qF -- "$(in_use_line "$1" | tr -d '\r')" "$run/watch.err"; }
wait_long() { local i; for i in $(seq 600); do "$@" && return 0; sleep 0.1; done; return 1; }
sleep 3
mkdir -p "$run/in/seq/A.D"
cp "$report1" "$run/in/seq/A.D/epatemp.txt"
wait_long test -s "$run/out/A.txt" || fail "watch: a new report was not converted by notice: $(cat "$run/watch.err")"
# A report held from before it settles until after its line.
mkdir -p "$run/in/seq/B.D"
cp "$report1" "$run/in/seq/B.D/epatemp.txt"
"$wine" "$hold" "$(winpath "$run/in/seq/B.D/epatemp.txt")" "$(winpath "$run/release-b")" >"$run/hold-b.out" &
hold_pid=$!
wait_long grep -q held "$run/hold-b.out" || fail "hold_open did not hold the report"
wait_long has_line "$run/in/seq/B.D/epatemp.txt" || fail "watch: no in-use line for the report: $(cat "$run/watch.err")"
[ ! -e "$run/out/B.txt" ] || fail "watch: a report in use was converted"
touch "$run/release-b"
wait "$hold_pid"
wait_long test -s "$run/out/B.txt" || fail "watch: the report freed was not converted"
# A data file held while its report changes.
"$wine" "$hold" "$(winpath "$run/out/A.txt")" "$(winpath "$run/release-a")" >"$run/hold-a.out" &
hold_pid=$!
wait_long grep -q held "$run/hold-a.out" || fail "hold_open did not hold the data file"
cp "$report2" "$run/in/seq/A.D/epatemp.txt"
wait_long has_line "$run/out/A.txt" || fail "watch: no in-use line for the data file: $(cat "$run/watch.err")"
touch "$run/release-a"
wait "$hold_pid"
"$linux_exe" data --dest "$run/linux" "$run/in" 2>/dev/null || fail "Linux: the watched reports gave a message"
wait_long cmp -s "$run/linux/A.txt" "$run/out/A.txt" || fail "watch: the data file freed was not replaced"
compare_folders "$run/linux" "$run/out" "watch by notice"
# One watcher per destination: a second, given the folder in capitals and
# with a separator at its end, is refused and names the first.
status=0
"$wine" "$windows_exe" watch --once --dest "$(winpath "$run/out" | tr '[:lower:]' '[:upper:]')\\" "$(winpath "$run/in")" \
  2>"$run/second.err" || status=$?
[ "$status" = 2 ] && grep -qF "is kept already by corvane-convert watch (process " "$run/second.err" ||
  fail "watch: a second watch of its destination was not refused (status $status): $(cat "$run/second.err")"
# The destination removed and made again: what it lost is written again.
rm -rf "$run/out"
mkdir "$run/out"
wait_long cmp -s "$run/linux/A.txt" "$run/out/A.txt" ||
  fail "watch: the data files its destination lost were not written again: $(cat "$run/watch.err")"
compare_folders "$run/linux" "$run/out" "watch by notice, the destination made again"
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
[ "$(grep -c 'is in use' "$run/watch.err")" = 2 ] || fail "watch: the in-use lines came more than once: $(cat "$run/watch.err")"

step "power cuts"
# The same cuts as the Linux test, through the Windows write path (wine makes
# FlushFileBuffers an fsync and MoveFileExW a rename); skipped without root
# or loop devices.
maker="$scratch/make_report_tree"
g++ -std=c++20 -O2 -I. bench/make_report_tree.cpp bench/report_generator.cpp -o "$maker"
status=0
CORVANE_POWER_CUT_REPORTS=300 bash tests/power_cut/power_cut.sh "$maker" "$wine" "$windows_exe" || status=$?
[ "$status" = 0 ] || [ "$status" = 77 ] || fail "the power cut test failed under wine (status $status)"

step "names outside ASCII and long paths"
# German, Polish and Japanese names in the report folders, the destination
# and the library's paths, through the wide command line and every file call;
# then a destination deeper than MAX_PATH. Same bytes and same names as the
# Linux build.
uni="$scratch/unicode"
mkdir -p "$uni/in/Messreihe Köln 測定/Köln Ühlenbrück.D" "$uni/in/Messreihe Köln 測定/Łódź próbka źdźbło.D" \
  "$uni/in/Messreihe Köln 測定/日本語サンプル.D" "$uni/linux/Ausgabe Łódź 出力" "$uni/windows/Ausgabe Łódź 出力"
cp tests/fixtures/reports/0309A/A0309001.D/epatemp.txt "$uni/in/Messreihe Köln 測定/Köln Ühlenbrück.D/"
cp tests/fixtures/reports/0309A/A0309002.D/EPATEMP.TXT "$uni/in/Messreihe Köln 測定/Łódź próbka źdźbło.D/"
cp tests/fixtures/reports/0309A/A0309003.D/epatemp.txt "$uni/in/Messreihe Köln 測定/日本語サンプル.D/"
status=0
"$linux_exe" data --dest "$uni/linux/Ausgabe Łódź 出力" "$uni/in" 2>"$uni/linux.err" || status=$?
[ "$status" = 1 ] || fail "Linux: the run in folders outside ASCII ended with status $status"
status=0
"$wine" "$windows_exe" data --dest "$(winpath "$uni/windows/Ausgabe Łódź 出力")" "$(winpath "$uni/in")" \
  2>"$uni/windows.err" || status=$?
[ "$status" = 1 ] || fail "Windows: the run in folders outside ASCII ended with status $status"
compare_folders "$uni/linux/Ausgabe Łódź 出力" "$uni/windows/Ausgabe Łódź 出力" "names outside ASCII"
[ "$(ls "$uni/windows/Ausgabe Łódź 出力" | wc -l)" = 3 ] || fail "names outside ASCII: not three data files"
expected_messages "$uni/linux.err" "$uni/in" >"$uni/expected.err"
cmp "$uni/expected.err" "$uni/windows.err" || fail "names outside ASCII: the message lines differ"

library_dir="$uni/HPchem/1/Methods/Ärztliche Prüfung Łódź 日本.m/8261dir"
mkdir -p "$library_dir"
{
  printf '[info]\nformat=8261\n'
  for i in 1 2; do
    printf '[cmpd]\nname=Chlorbenzol-%s\nra=%s.25\nrtb=%s.5\nresp=1.0\nion=91\nkind......a\nvalue=1%s\n' "$i" "$i" "$i" "$i"
    for q in 8 9 10 11 12 13 14 15; do printf 'q%s=0\n' "$q"; done
  done
} >"$library_dir/lib8261.ini"
"$linux_exe" library "$library_dir/lib8261.ini" --out "$uni/linux/PC-Bibliothek Świętokrzyskie 出力.txt" ||
  fail "Linux: the library outside ASCII gave a message"
"$wine" "$windows_exe" library "$(winpath "$library_dir/lib8261.ini")" \
  --out "$(winpath "$uni/windows/PC-Bibliothek Świętokrzyskie 出力.txt")" ||
  fail "Windows: the library outside ASCII gave a message"
cmp "$uni/linux/PC-Bibliothek Świętokrzyskie 出力.txt" "$uni/windows/PC-Bibliothek Świętokrzyskie 出力.txt" ||
  fail "the PC library outside ASCII differs"

# A destination of more than 260 characters: the extended path form.
deep="$scratch/long"
for part in 1 2 3 4 5 6; do deep="$deep/Sehr langer Ordnername für die Ausgabe Nummer $part"; done
mkdir -p "$deep"
[ "${#deep}" -gt 260 ] || fail "the long destination is only ${#deep} characters"
"$wine" "$windows_exe" data --dest "$(winpath "$deep")" "$(winpath "$report1")" ||
  fail "Windows: the long destination gave a message"
cmp "$deep/A0309001.txt" tests/fixtures/reports/expected/A0309001.txt || fail "the data file under the long path differs"

# The walk at any depth and with device names: a data folder 300 characters
# deep and one named CON.D convert like any other.
walk="$scratch/walk"
long="$walk/in"
while [ "${#long}" -lt 300 ]; do long="$long/Sequenz mit langem Namen"; done
mkdir -p "$long/LONG.D" "$walk/in/CON.D" "$walk/out"
cp "$report1" "$long/LONG.D/epatemp.txt"
cp "$report1" "$walk/in/CON.D/epatemp.txt"
"$wine" "$windows_exe" data --dest "$(winpath "$walk/out")" "$(winpath "$walk/in")" 2>"$walk/err" ||
  fail "Windows: the deep and device-named folders gave messages: $(cat "$walk/err")"
for name in CON LONG; do
  cmp "$walk/out/$name.txt" tests/fixtures/reports/expected/A0309001.txt || fail "the data file $name.txt differs"
done

# Destinations as Windows resolves them: relative to a drive's own folder
# (Z:rel) and in the extended form, not there yet; one ending in a dot,
# which Windows would drop, is refused before anything is converted.
(cd "$walk" && "$wine" "$OLDPWD/$windows_exe" data --dest Z:relative "$(winpath "$report1")") ||
  fail "Windows: --dest Z:relative gave a message"
cmp "$walk/relative/A0309001.txt" tests/fixtures/reports/expected/A0309001.txt || fail "--dest Z:relative"
"$wine" "$windows_exe" data --dest "\\\\?\\$(winpath "$walk/new/deeper")" "$(winpath "$report1")" ||
  fail "Windows: a new extended --dest gave a message"
cmp "$walk/new/deeper/A0309001.txt" tests/fixtures/reports/expected/A0309001.txt || fail "extended --dest"
status=0
"$wine" "$windows_exe" data --dest "$(winpath "$walk/dotted.")" "$(winpath "$report1")" 2>"$walk/dotted.err" ||
  status=$?
[ "$status" = 2 ] && grep -q "ends in a dot" "$walk/dotted.err" && [ ! -e "$walk/dotted" ] && [ ! -e "$walk/dotted." ] ||
  fail "a --dest ending in a dot (status $status): $(cat "$walk/dotted.err")"
# A separator added after a path given with '/' is '/'.
mkdir -p "$walk/slash/X.D"
printf 'not a report\r\n' >"$walk/slash/X.D/epatemp.txt"
slash_in=$(winpath "$walk/slash" | tr '\\' /)
"$wine" "$windows_exe" data --dest "$(winpath "$walk/out")" "$slash_in" 2>"$walk/slash.err" || true
grep -qF "Message: File: $slash_in/X.D/epatemp.txt not valid" "$walk/slash.err" ||
  fail "a folder given with / goes on with \\: $(cat "$walk/slash.err")"

# On a console the lines are written wide and show every name as it is.
mkdir -p "$uni/console"
if command -v script >/dev/null; then
  script -qec "'$wine' '$windows_exe' data --dest '$(winpath "$uni/console")' '$(winpath "$uni/in/Messreihe Köln 測定/日本語サンプル.D/epatemp.txt")'" \
    /dev/null >"$uni/console.log" 2>&1 || true
  grep -q '日本語サンプル.D' "$uni/console.log" || fail "the console does not show the name: $(cat "$uni/console.log")"
fi

step "the service commands"
# The service as the build's corvane-convert.exe installs it: the exit
# statuses a script tests (0 done or running, 1 failed, 2 usage, 3 stopped,
# 4 not installed); an install that refuses what the service could not use
# and leaves the installed one as it was; a start that says why the service
# did not start.
svc="$scratch/svc"
mkdir -p "$svc/in/seq/A.D" "$svc/out"
cp "$report1" "$svc/in/seq/A.D/epatemp.txt"
printf 'a password\n' >"$svc/password"
service_ends() {  # status, then the service command
  local expected=$1 status=0
  shift
  "$wine" "$windows_exe" service "$@" >"$svc/out.txt" 2>"$svc/err.txt" <"$svc/password" || status=$?
  [ "$status" = "$expected" ] ||
    fail "service $* ended with status $status, not $expected: $(cat "$svc/out.txt" "$svc/err.txt")"
}
for command in status start stop remove; do service_ends 4 "$command"; done
service_ends 0 install --dest "$(winpath "$svc/out")" --interval 0.2 --settle 1 -- "$(winpath "$svc/in")"
service_ends 3 status
service_ends 0 stop
service_ends 0 start
service_ends 0 start
service_ends 0 status
installed_as=$(cat "$svc/out.txt")
# Refused before anything changes: an account without a security ID, a
# DEST that is a file, a relative folder typed on a mapped drive.
service_ends 2 install --account 'LAB\svc-corvane' --dest "$(winpath "$svc/out")" -- "$(winpath "$svc/in")"
grep -qF 'corvane-convert: cannot find the account LAB\svc-corvane: ' "$svc/err.txt" ||
  fail "the unknown account: $(cat "$svc/err.txt")"
printf 'not a folder\n' >"$svc/file"
service_ends 2 install --dest "$(winpath "$svc/file")" -- "$(winpath "$svc/in")"
grep -qxF "corvane-convert: cannot write data files into $(winpath "$svc/file"): not a folder" <(tr -d '\r' <"$svc/err.txt") ||
  fail "a DEST that is a file: $(cat "$svc/err.txt")"
printf 'M:\r\ncd \\Data\r\n"%s" service install --dest "%s" -- .\r\n' "$(winpath "$(pwd)/$windows_exe")" \
  "$(winpath "$svc/out")" >"$svc/mapped.bat"
status=0
"$wine" cmd /c "$(winpath "$svc/mapped.bat")" >/dev/null 2>"$svc/err.txt" || status=$?
[ "$status" = 2 ] && grep -qF 'M:\Data is on the network drive M:' "$svc/err.txt" ||
  fail "a folder typed relative on a mapped drive (status $status): $(cat "$svc/err.txt")"
service_ends 0 status
[ "$(cat "$svc/out.txt")" = "$installed_as" ] || fail "a refused install changed the service: $(cat "$svc/out.txt")"
# Output into a pipe whose reader has gone ends quietly.
"$wine" "$windows_exe" service status 2>"$svc/err.txt" | head -1 >/dev/null || true
[ ! -s "$svc/err.txt" ] || fail "service status | head -1: $(cat "$svc/err.txt")"
mkfifo "$svc/fifo"
exec 3<>"$svc/fifo" 4>"$svc/fifo" 3<&-
status=0
"$wine" "$windows_exe" --help >&4 2>"$svc/err.txt" || status=$?
exec 4>&-
[ "$status" = 0 ] && [ ! -s "$svc/err.txt" ] || fail "--help into a closed pipe (status $status): $(cat "$svc/err.txt")"
# A folder that became a file: the start, the status and the Event Log say
# why the service did not start.
service_ends 0 stop
rm -r "$svc/in"
printf 'not a folder\n' >"$svc/in"
service_ends 1 start
grep -qF 'did not start: it ended with exit status 2 (its command line is wrong; install it again)' "$svc/err.txt" ||
  fail "the start of a service whose folder is a file: $(cat "$svc/err.txt")"
service_ends 3 status
grep -qF 'stopped: it ended with exit status 2' "$svc/out.txt" || fail "its status: $(cat "$svc/out.txt")"
wait_for grep -qF "ReportEventW L\"corvane-convert: $(winpath "$svc/in" | sed 's/\\/\\\\/g') is not a folder\"" \
  "$scratch/services.log" || fail "no Event Log entry for the folder that is a file"
service_ends 0 remove
service_ends 4 status

step "a program killed while it holds files awaiting their names"
# The files a conversion wrote and has not named yet go with the process,
# however it is ended: killed from Linux or by taskkill.
empty() { [ -z "$(ls -A "$1")" ]; }
for kill_by in KILL TERM taskkill; do
  staged="$scratch/staged-$kill_by"
  mkdir -p "$staged"
  "$wine" "$build/tests/common/stage_and_wait.exe" "$(winpath "$staged")" 50 >"$staged.out" &
  stager_pid=$!
  wait_for grep -q staged "$staged.out" || fail "stage_and_wait staged nothing"
  [ "$(ls -A "$staged" | wc -l)" = 50 ] || fail "stage_and_wait staged $(ls -A "$staged")"
  if [ "$kill_by" = taskkill ]; then
    "$wine" taskkill /F /IM stage_and_wait.exe >/dev/null 2>&1
  else
    kill -s "$kill_by" "$stager_pid"
  fi
  wait "$stager_pid" 2>/dev/null || true
  wait_for empty "$staged" || fail "killed by $kill_by, it left $(ls -A "$staged" | wc -l) files"
done

step "installer and portable zip"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=CorvaneConvert-$version-win64
rm -f "$build/$package.exe" "$build/$package.zip"
cmake --build --preset mingw --target installer >/dev/null || fail "makensis failed"
(cd "$build" && cpack >/dev/null) || fail "cpack failed"
[ -f "$build/$package.exe" ] || fail "no installer $package.exe"
zip_files=$(unzip -Z1 "$build/$package.zip" | grep -v '/$' | sort)
[ "$zip_files" = "$(printf "$package/bin/%s\n" CorvaneConvert.exe corvane-convert.exe README.txt corvane-convert.txt | sort)" ] ||
  fail "the zip holds: $zip_files"

# The log's folder, C:\ProgramData\CorvaneConvert, gets an access list of
# its own, not ProgramData's, under which every user may add files to a new
# folder and so could make the log before the service does and own the lab's
# record: owned by Administrators; SYSTEM and Administrators full control,
# NetworkService (the service's account) modify, Users read, each passed on
# to what the folder holds (flags 3); protected (control bit 0x1000), so
# nothing of ProgramData's is inherited. Wine keeps no access list (it shows
# one made from the Unix mode bits), so the list cannot be read back: wine's
# server shows the one the installer hands over when it traces its calls
# (WINEDEBUG=+server, set when the server starts). Tracing every call of this
# test would be far too much, so the installer runs in a prefix and a server
# of its own for this: it makes the folder, then finds it there on an
# upgrade, on one that installs the service as another account (this
# account of wine's, S-1-5-21-0-0-0-1000 to wine), and on one after it that
# keeps that service.
acl_prefix="$scratch/acl-prefix"
in_acl_prefix() { WINEPREFIX="$acl_prefix" "$@"; }
in_acl_prefix "$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot could not make a second wine prefix"
in_acl_prefix "$wineserver" -k >/dev/null 2>&1 || true
in_acl_prefix env WINEDEBUG=-all,+server "$wine" "$build/$package.exe" /S /NOPATH 2>"$scratch/acl.trace" ||
  fail "the install into the second prefix failed"
in_acl_prefix "$wine" "$build/$package.exe" /S /NOPATH 2>/dev/null || fail "the upgrade in the second prefix failed"
mkdir -p "$scratch/acl-watched" "$scratch/acl-out"
echo password | in_acl_prefix "$wine" "$build/$package.exe" /S /NOPATH "/WATCH=$(winpath "$scratch/acl-watched")" \
  "/DEST=$(winpath "$scratch/acl-out")" "/ACCOUNT=.\\$(id -un)" 2>"$scratch/acl-account.err" ||
  fail "the install with /ACCOUNT in the second prefix failed: $(cat "$scratch/acl-account.err")"
in_acl_prefix "$wine" "$build/$package.exe" /S /NOPATH 2>/dev/null || fail "the upgrade with /ACCOUNT in the second prefix failed"
in_acl_prefix "$wineserver" -k >/dev/null 2>&1 || true
# A service installed by hand, without the installer, makes the folder with
# the same list.
rm -rf "$acl_prefix/drive_c/ProgramData/CorvaneConvert"
in_acl_prefix env WINEDEBUG=-all,+server "$wine" "$windows_exe" service install --dest "$(winpath "$scratch/acl-out")" \
  -- "$(winpath "$scratch/acl-watched")" >/dev/null 2>"$scratch/acl-hand.trace" ||
  fail "service install by hand in the second prefix failed: $(grep -av '^[0-9a-f]*:' "$scratch/acl-hand.trace")"
in_acl_prefix "$wineserver" -k >/dev/null 2>&1 || true
ace() { printf '{type=ACCESS_ALLOWED,flags=3,mask=%s,sid=%s}' "$1" "$2"; }
log_folder_sd() {  # the account's SID
  printf 'owner=S-1-5-32-544,group=<not present>,sacl={},dacl={%s,%s,%s,%s' "$(ace 1f01ff S-1-5-18)" \
    "$(ace 1f01ff S-1-5-32-544)" "$(ace 1301bf "$1")" "$(ace 120089 S-1-5-32-545)"
}
made=$(grep -a 'create_file(.*create=2,' "$scratch/acl.trace" |
       grep -aF 'name=L"\\??\\C:\\ProgramData\\CorvaneConvert"' || true)
control=$(sed -n 's/.*sd={control=\([0-9a-f]*\),.*/\1/p' <<<"$made" | head -1)
[[ $made == *"$(log_folder_sd S-1-5-20)}}"* ]] && (( (16#${control:-0} & 0x1000) != 0 )) ||
  fail "the installer did not make the log's folder with its access list: ${made:-no such call}"
made=$(grep -a 'create_file(.*create=2,' "$scratch/acl-hand.trace" |
       grep -aF 'name=L"\\??\\C:\\ProgramData\\CorvaneConvert"' || true)
[[ $made == *"$(log_folder_sd S-1-5-20)}}"* ]] ||
  fail "service install did not make the log's folder with its access list: ${made:-no such call}"
# Each upgrade gives the folder it finds the same owner and list (wine then
# adds ProgramData's, where Windows keeps the list protected); the one that
# installs the service as another account gives it twice, once more through
# the service install it runs.
given() { grep -ac "set_security_object( handle=[0-9a-f]*, security_info=80000005, sd={control=[0-9a-f]*,$(log_folder_sd "$1")" \
            "$scratch/acl.trace" || true; }
[ "$(given S-1-5-20)" = 1 ] && [ "$(given S-1-5-21-0-0-0-1000)" = 3 ] ||
  fail "the upgrades did not give the log's folder its access list ($(given S-1-5-20) for NetworkService, $(given S-1-5-21-0-0-0-1000) for the account)"

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/CorvaneConvert"
installed_cli='C:\Program Files\CorvaneConvert\bin\corvane-convert.exe'
menu_folder="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CorvaneConvert"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvaneConvert'
service_key='HKLM\System\CurrentControlSet\Services\CorvaneConvert'
event_source_key='HKLM\System\CurrentControlSet\Services\EventLog\Application\CorvaneConvert'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
no_key() { ! "$wine" reg query "$1" >/dev/null 2>&1; }
# A registry value as reg shows it (a DWORD as 0x...).
reg_value() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
system_path() { "$wine" reg query "$environment_key" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p'; }
path_before=$(system_path)

# A silent install with the watch service over two folders, one of them
# with a space in its name and one not there yet.
watched="$scratch/service/Sequenz 1"
service_out="$scratch/service/out"
mkdir -p "$watched"
"$wine" "$build/$package.exe" /S "/WATCH=$(winpath "$watched");$(winpath "$scratch/service/later")" \
  "/DEST=$(winpath "$service_out")" /INTERVAL=0.2 /SETTLE=1 || fail "the silent install with the service failed"
for file in "$installed/bin/CorvaneConvert.exe" "$installed/bin/corvane-convert.exe" "$installed/bin/README.txt" \
  "$installed/bin/corvane-convert.txt" "$installed/Uninstall.exe" "$menu_folder/CorvaneConvert.lnk" \
  "$menu_folder/README.lnk" "$menu_folder/corvane-convert manual.lnk"; do
  [ -f "$file" ] || fail "not installed: $file"
done
grep -q 'corvane-convert service install' "$installed/bin/corvane-convert.txt" || fail "the manual is not the manual"
grep -q 'CorvaneConvert.exe' <<<"$(strings -el "$menu_folder/CorvaneConvert.lnk")" ||
  fail "the Start-menu entry does not start CorvaneConvert.exe"
entry=$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
grep -q 'DisplayName.*CorvaneConvert' <<<"$entry" || fail "no uninstall entry: $entry"
grep -q 'DisplayIcon.*CorvaneConvert.exe' <<<"$entry" || fail "the uninstall entry has no icon: $entry"
grep -q 'UninstallString.*Uninstall.exe' <<<"$entry" || fail "the uninstall entry cannot uninstall: $entry"
grep -q 'QuietUninstallString.*Uninstall.exe" /S' <<<"$entry" || fail "no QuietUninstallString: $entry"
# What Apps & features shows beside the name: version, publisher, icon, and
# the size in KB, about that of the installed files.
[ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] || fail "DisplayVersion: $entry"
[ "$(reg_value "$uninstall_key" Publisher)" = CorvaneConvert ] || fail "Publisher: $entry"
[ "$(reg_value "$uninstall_key" DisplayIcon)" = 'C:\Program Files\CorvaneConvert\bin\CorvaneConvert.exe' ] ||
  fail "DisplayIcon: $entry"
estimated=$(reg_value "$uninstall_key" EstimatedSize)
installed_kb=$(du -sk "$installed" | cut -f1)
[ -n "$estimated" ] && (( estimated > installed_kb / 2 && estimated < installed_kb * 2 )) ||
  fail "EstimatedSize ${estimated:-missing} KB for $installed_kb KB installed"
# The Windows user's guide as the README, as Notepad reads it.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' docs/windows-guide.md; } | cmp - "$installed/bin/README.txt" ||
  fail "README.txt is not the Windows user's guide (docs/windows-guide.md): $(head -c 300 "$installed/bin/README.txt")"
[ "$(system_path)" = "$path_before;C:\\Program Files\\CorvaneConvert\\bin" ] || fail "PATH is $(system_path)"
"$wine" reg query "$event_source_key" 2>/dev/null | grep -q 'EventMessageFile.*corvane-convert.exe' ||
  fail "no Event Log source"

status_text=$("$wine" "$installed_cli" service status 2>&1 | tr -d '\r') || fail "the service does not run: $status_text"
grep -qx 'account: NT AUTHORITY\\NetworkService' <<<"$status_text" || fail "the service's account: $status_text"
grep -qF '"C:\Program Files\CorvaneConvert\bin\corvane-convert.exe" service run' <<<"$status_text" ||
  fail "the service's program path is not quoted: $status_text"
# The same in the Service Control Manager's own record, which sc qc shows
# (wine's sc has no qc): unquoted, C:\Program.exe would run in its place.
image_path=$(reg_value "$service_key" ImagePath)
[[ $image_path == '"C:\Program Files\CorvaneConvert\bin\corvane-convert.exe" service run '* ]] ||
  fail "the service's image path is not quoted: $image_path"

# A report written in pieces, as the instrument does, becomes one whole data
# file; a report that is not valid gives its notice in the Event Log.
report=tests/fixtures/reports/0309A/A0309001.D/epatemp.txt
mkdir -p "$watched/S1.D" "$watched/S2.D"
head -c 400 "$report" >"$watched/S1.D/epatemp.txt"
sleep 0.6
dd if="$report" bs=400 skip=1 count=1 status=none >>"$watched/S1.D/epatemp.txt"
sleep 0.6
tail -c +801 "$report" >>"$watched/S1.D/epatemp.txt"
printf 'not a report\n' >"$watched/S2.D/epatemp.txt"
wait_for test -f "$service_out/S1.txt" || fail "the service did not convert the report"
wait_for test -f "$service_out/S2.txt" || fail "the service did not convert the report that is not valid"
cmp "$service_out/S1.txt" tests/fixtures/reports/expected/A0309001.txt || fail "the service wrote other bytes"
# Its conversion log, under ProgramData by default: a line for each report,
# with the hashes of the files as they are.
service_log="$drive_c/ProgramData/CorvaneConvert/conversions.jsonl"
wait_for grep -q 'S2.D' "$service_log" 2>/dev/null || fail "no conversion log lines: $(cat "$service_log" 2>&1)"
s1_line=$(grep 'S1.D' "$service_log" | tail -1)
for expected in "\"sha256\":\"$(sha256sum <"$watched/S1.D/epatemp.txt" | cut -c1-64)\"" \
  "\"sha256\":\"$(sha256sum <"$service_out/S1.txt" | cut -c1-64)\"" '"outcome":"written"' \
  '"account":"'; do
  grep -qiF "$expected" <<<"$s1_line" || fail "the log line for S1 lacks $expected: $s1_line"
done
grep 'S2.D' "$service_log" | grep -q '"outcome":"not valid"' || fail "the log line for S2: $(grep S2.D "$service_log")"
mkdir -p "$scratch/service/later"
# As the eventlog channel shows a path: its backslashes doubled.
logged() { winpath "$1" | sed 's/\\/\\\\/g'; }
wait_for grep -qF "trace:eventlog:ReportEventW L\"corvane-convert: the folder $(logged "$scratch/service/later") can be read again\"" \
  "$scratch/services.log" || fail "no Event Log entry for the folder that came: $(cat "$scratch/services.log")"
grep -qF "started: converts the reports under $(logged "$watched"), $(logged "$scratch/service/later")" \
  "$scratch/services.log" || fail "no Event Log entry for the start: $(cat "$scratch/services.log")"
grep -qF "warn:eventlog:ReportEventW L\"Message: File: $(logged "$watched/S2.D/epatemp.txt") not valid\"" \
  "$scratch/services.log" || fail "no Event Log entry for the notice: $(cat "$scratch/services.log")"
# verify passes the service's log, read while the service holds it open.
verify_log() { "$wine" "$installed_cli" verify "$@" "$(winpath "$service_log")" 2>&1 | tr -d '\r'; }
verified=$(verify_log --dest "$(winpath "$service_out")" --reports) || fail "verify of the service's log: $verified"
grep -qE '^[0-9]+ lines: chain intact, [0-9]+ data files verified, 0 changed, 0 missing, 0 not' <<<"$verified" ||
  fail "verify of the service's log: $verified"
"$wine" "$installed_cli" service stop >/dev/null || fail "the service does not stop"
grep -qF 'corvane-convert stopped' "$scratch/services.log" || fail "no Event Log entry for the stop"
[ -z "$(find "$service_out" -name '.cc*')" ] || fail "the stopped service left: $(find "$service_out" -name '.cc*')"
# With one line of its log edited and one data file changed, verify finds both.
cp "$service_log" "$scratch/log.saved" && cp "$service_out/S1.txt" "$scratch/S1.saved"
sed -i '1s/"size":/"size":1/' "$service_log" && printf 'changed\r\n' >>"$service_out/S1.txt"
verified=$(verify_log) && fail "verify passes an edited log: $verified"
grep -qF 'line 2 does not follow line 1: it names a line that is in none of the logs' <<<"$verified" &&
  grep -qF "Data file: $(winpath "$service_out/S1.txt") has changed since it was converted" <<<"$verified" ||
  fail "verify does not find the line edited and the data file changed: $verified"
cp "$scratch/log.saved" "$service_log" && cp "$scratch/S1.saved" "$service_out/S1.txt"
"$wine" "$installed_cli" service start >/dev/null || fail "the service does not start again"

# A report converted before a restart and changed after it is converted
# again by notice within the settle time, after each kind of restart, while
# another watch runs (as a lab PC may have one): wine's server then keeps
# what it knew of the tree from before.
other="$scratch/other-watch"
mkdir -p "$other/in" "$other/out"
"$wine" "$windows_exe" watch --dest "$(winpath "$other/out")" "$(winpath "$other/in")" 2>/dev/null &
other_pid=$!
restarted="$watched/Sequenz A/R.D/epatemp.txt"
mkdir -p "$(dirname "$restarted")"
cp "$report1" "$restarted"
wait_for cmp -s "$service_out/R.txt" tests/fixtures/reports/expected/A0309001.txt || fail "R.D was not converted"
restart_round=1
changed_after() {  # what restarted the watch
  restart_round=$((3 - restart_round))
  sleep 1  # past the first look
  cp "$([ "$restart_round" = 1 ] && echo "$report1" || echo "$report2")" "$restarted"
  wait_for cmp -s "$service_out/R.txt" "tests/fixtures/reports/expected/A030900$restart_round.txt" ||
    fail "after $1, the changed report was not converted again"
}
"$wine" "$installed_cli" service stop >/dev/null && "$wine" "$installed_cli" service start >/dev/null ||
  fail "service stop and start"
changed_after "service stop and service start"
"$wine" net stop CorvaneConvert >/dev/null 2>&1 && "$wine" net start CorvaneConvert >/dev/null 2>&1 ||
  fail "net stop and net start"
changed_after "net stop and net start"
"$wine" "$installed_cli" service stop >/dev/null
# The same watch run by hand in a console, as watch and as service run.
for console in watch "service run"; do
  read -ra command <<<"$console"
  "$wine" "$installed_cli" "${command[@]}" --interval 0.2 --settle 1 --dest "$(winpath "$service_out")" \
    -- "$(winpath "$watched")" 2>"$scratch/console.err" &
  console_pid=$!
  # service run says when it starts (after wine has told it, in seconds,
  # that no service manager started it).
  [ "$console" = watch ] || wait_long grep -q started "$scratch/console.err" || fail "$console did not start"
  changed_after "a console $console"
  kill "$console_pid"
  wait "$console_pid" 2>/dev/null || true
done
"$wine" "$installed_cli" service start >/dev/null || fail "the service does not start after the console runs"

reported=$("$wine" "$installed_cli" --version | tr -d '\r')
[ "$reported" = "corvane-convert $version" ] || fail "the installed corvane-convert says '$reported'"
mkdir -p "$scratch/installed"
"$wine" "$installed_cli" data --dest "$(winpath "$scratch/installed")" "$(winpath "$report1")" ||
  fail "the installed corvane-convert reported a problem"
cmp "$scratch/installed/A0309001.txt" tests/fixtures/reports/expected/A0309001.txt ||
  fail "the installed corvane-convert wrote other bytes"
CORVANE_FIXTURES=$(winpath "$(pwd)/tests/fixtures") \
  CORVANE_DESKTOP_PROGRAM='C:\Program Files\CorvaneConvert\bin\CorvaneConvert.exe' \
  "$wine" "$build/tests/win32_backend/desktop_run_tests.exe" >"$scratch/installed-run.log" 2>&1 ||
  { grep -v 'Read access denied' "$scratch/installed-run.log"; fail "the installed CorvaneConvert.exe did not convert"; }

# An upgrade while a program runs is refused, with a line and exit status 3;
# the installed files stay as they were and the service runs again.
checksum() { sha256sum "$installed/bin/CorvaneConvert.exe" "$installed/bin/corvane-convert.exe"; }
before=$(checksum)
# The installer gives each file its time in the build, whatever its age: the
# installed program is dated far back to tell whether a run replaced it.
touch -d '2001-01-01' "$installed/bin/corvane-convert.exe"
replaced() { [ -n "$(find "$installed/bin/corvane-convert.exe" -newermt 2002-01-01)" ]; }
"$wine" "$installed_cli" watch --dest "$(winpath "$scratch/upgrade-out")" "$(winpath "$watched")" 2>/dev/null &
watch_pid=$!
"$wine" 'C:\Program Files\CorvaneConvert\bin\CorvaneConvert.exe' &
gui_pid=$!
sleep 2
status=0
"$wine" "$build/$package.exe" /S 2>"$scratch/upgrade.err" || status=$?
[ "$status" = 3 ] || fail "an upgrade while the programs run ended with status $status"
grep -q 'CorvaneConvert is running from C:\\Program Files\\CorvaneConvert\\bin ( CorvaneConvert.exe corvane-convert.exe )' \
  "$scratch/upgrade.err" || fail "the refused upgrade says: $(cat "$scratch/upgrade.err")"
[ "$(checksum)" = "$before" ] && ! replaced ||
  fail "the refused upgrade changed the programs"
"$wine" "$installed_cli" service status >/dev/null || fail "the service does not run after the refused upgrade"
kill "$gui_pid"; wait "$gui_pid" 2>/dev/null || true

# An uninstall while watch runs is refused the same way (run in place, so
# that its exit status is seen).
printf '"C:\\Program Files\\CorvaneConvert\\Uninstall.exe" /S _?=C:\\Program Files\\CorvaneConvert\r\n' >"$scratch/uninstall.bat"
status=0
"$wine" cmd /c "$(winpath "$scratch/uninstall.bat")" >/dev/null 2>"$scratch/uninstall.err" || status=$?
[ "$status" = 3 ] || fail "an uninstall while watch runs ended with status $status: $(cat "$scratch/uninstall.err")"
[ "$(checksum)" = "$before" ] || fail "the refused uninstall removed the programs"
"$wine" "$installed_cli" service status >/dev/null || fail "the service does not run after the refused uninstall"
kill "$watch_pid"; wait "$watch_pid" 2>/dev/null || true

# Then the upgrade goes through, the service runs again; and the uninstall
# stops and removes it and leaves nothing behind.
"$wine" "$build/$package.exe" /S || fail "the upgrade failed"
replaced || fail "the upgrade kept the old program"
"$wine" "$installed_cli" service status >/dev/null || fail "the service does not run after the upgrade"
changed_after "a silent upgrade"
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true
"$wine" 'C:\Program Files\CorvaneConvert\Uninstall.exe' /S >"$scratch/uninstall.out" 2>&1 ||
  fail "the silent uninstall failed: $(cat "$scratch/uninstall.out")"
# The uninstaller works on from a copy of itself, removing the program's
# folder before the Start-menu entry; wait until it is done with both.
wait_for test ! -e "$installed" || fail "left behind: $(find "$installed")"
wait_for test ! -e "$menu_folder" || fail "left behind: $menu_folder"
# The conversion log is the lab's record: it stays, and the uninstall says so.
kept_line='keeps the conversion log C:\ProgramData\CorvaneConvert\conversions.jsonl'
wait_for grep -qF "$kept_line" "$scratch/uninstall.out" ||
  fail "the uninstall does not say that it keeps the log: $(cat "$scratch/uninstall.out")"
[ -s "$service_log" ] || fail "the uninstall removed the conversion log"
wait_for no_key "$uninstall_key" || fail "the uninstall entry is left behind"
wait_for no_key 'HKLM\Software\CorvaneConvert' || fail "a registry key is left behind"
no_key "$service_key" || fail "the service is left behind"
no_key "$event_source_key" || fail "the Event Log source is left behind"
[ "$(system_path)" = "$path_before" ] || fail "PATH is left as $(system_path)"

# The folder in quotes as a whole, as PowerShell and most programs pass an
# argument with spaces, under a parent folder that the install makes: the
# programs go there, and the uninstall removes the parent again.
lab_tools="$drive_c/Program Files/Lab Tools"
printf '@"%s" /S /NOPATH "/D=C:\\Program Files\\Lab Tools\\CorvaneConvert"\r\n' "$(winpath "$PWD/$build/$package.exe")" \
  >"$scratch/install-quoted.bat"
status=0
"$wine" cmd /c "$(winpath "$scratch/install-quoted.bat")" >"$scratch/install-quoted.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the install into a quoted folder ended with status $status: $(cat "$scratch/install-quoted.out")"
[ -f "$lab_tools/CorvaneConvert/bin/corvane-convert.exe" ] && [ ! -e "$installed" ] ||
  fail "\"/D=C:\\Program Files\\Lab Tools\\CorvaneConvert\" installed into: $(find "$drive_c/Program Files" -name corvane-convert.exe)"
"$wine" 'C:\Program Files\Lab Tools\CorvaneConvert\Uninstall.exe' /S >"$scratch/uninstall-quoted.out" 2>&1 ||
  fail "the uninstall from the quoted folder failed: $(cat "$scratch/uninstall-quoted.out")"
wait_for test ! -e "$lab_tools" || fail "the uninstall left the folder it made: $(find "$lab_tools")"
wait_for no_key "$uninstall_key" || fail "the uninstall entry is left behind"

step "a compressed week of watch"
# tests/week under wine: reports written, moved and removed, the destination
# filled on a small tmpfs (as root), removed and made again, the watcher
# stopped by Ctrl-C and started again, the log rotated; judged against data
# over the final tree.
week_fs="$scratch/week-fs"
mkdir -p "$week_fs"
week_fill=()
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=16m corvane-week "$week_fs"; then
  week_fill=(--small-fs "$(winpath "$week_fs")")
fi
status=0
"$wine" "$build/tests/week/corvane-week.exe" --program "$(winpath "$(pwd)/$windows_exe")" --seconds 40 \
  "${week_fill[@]}" </dev/null || status=$?
if mountpoint -q "$week_fs"; then umount "$week_fs"; fi
[ "$status" = 0 ] || fail "the week of watch under wine failed (status $status); its seed and faults are above"

echo "windows-test: the Windows build passes its tests under wine, writes the same bytes as the Linux build, and installs and uninstalls cleanly"
