#!/usr/bin/env bash
# Pictures of the desktop program's three windows for the documentation (not
# part of CI): builds the program, runs it under Xvfb with a window manager
# (for the title bars) and saves docs/main-menu.png, docs/data-conversion.png
# and docs/library-conversion.png. The program shows each window once as it
# first opens, saves it and ends (tools/screenshots, built only here).
set -Eeuo pipefail
trap 'echo "screenshots.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

CORVANE_SETUP_EXTRA="openbox ${CORVANE_SETUP_EXTRA:-}" scripts/setup.sh

build=build/screenshots
cmake --preset release -B "$build" -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_SCREENSHOTS=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target corvane-screenshots

shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT

# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  status=0
  "$2" "$1" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"' screenshots "$shots" "$build/tools/corvane-screenshots"

mkdir -p docs
cp "$shots/Form1.png" docs/main-menu.png
cp "$shots/Form2.png" docs/data-conversion.png
cp "$shots/Form3.png" docs/library-conversion.png
echo "screenshots: docs/main-menu.png docs/data-conversion.png docs/library-conversion.png"
