#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)"

if [ -x build/release/shell/CorvaneConvert ]; then
  exec build/release/shell/CorvaneConvert "$@"
fi
exec build/release/batch/corvane-convert --help
