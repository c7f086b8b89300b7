#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: the normal build and
# the sanitizer builds (AddressSanitizer + UndefinedBehaviorSanitizer, and
# ThreadSanitizer for the core and the batch command), then the fuzz targets.
set -Eeuo pipefail
trap 'echo "test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

scripts/setup.sh
scripts/check-layers.sh
scripts/check-scripts.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in dev asan tsan; do
  echo "== $preset: configure, build, test ($SECONDS s in)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Every fuzz target for 30 seconds (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer).
echo "== fuzz ($SECONDS s in)"
scripts/fuzz.sh "${CORVANE_FUZZ_SECONDS:-30}"

# The Debian package, installed into a fresh Debian 12 root; then the Windows
# cross-build, its tests and conversions under wine.
echo "== package ($SECONDS s in)"
scripts/package-test.sh
echo "== windows ($SECONDS s in)"
scripts/windows-test.sh
echo "== all passed in $SECONDS s"
