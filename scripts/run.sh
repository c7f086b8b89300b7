#!/usr/bin/env bash
# Sets up the machine, builds the two programs (no tests) and starts the
# desktop program.
set -Eeuo pipefail
trap 'echo "run.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

scripts/setup.sh
cmake --preset release >/dev/null
targets=(corvane-convert)
grep -q '^CORVANE_BUILD_GUI:BOOL=ON$' build/release/CMakeCache.txt && targets+=(CorvaneConvert)
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

if [ -x build/release/shell/CorvaneConvert ]; then
  exec build/release/shell/CorvaneConvert "$@"
fi
exec build/release/batch/corvane-convert --help
