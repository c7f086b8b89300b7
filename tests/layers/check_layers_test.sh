#!/usr/bin/env bash
# The layer check fails on an arrow back between rooms and on a file in a
# folder that has no rules, and passes the tree as it is.
#   check_layers_test.sh SOURCE_TREE
set -Eeuo pipefail
trap 'echo "check_layers_test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
find common platform data_conv lib_conv shell pipeline watch service batch tools scripts \
  \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt -o -name check-layers.sh \) -print0 |
  xargs -0 cp --parents -t "$work"
check="$work/scripts/check-layers.sh"

bash "$check" "$work" >/dev/null

# Each planted fault must fail the check with its own line.
expect_failure() {
  local planted=$1 expected=$2 output
  if output=$(bash "$check" "$work" 2>&1); then
    echo "check_layers_test: the check passed with $planted"
    exit 1
  fi
  if [[ $output != *"$expected"* ]]; then
    echo "check_layers_test: with $planted the check said: $output"
    exit 1
  fi
}

cp "$work/pipeline/progress.cpp" "$work/progress.cpp.kept"
echo '#include "batch/usage.h"' >>"$work/pipeline/progress.cpp"
expect_failure "the pipeline including the command line" "pipeline/progress.cpp includes batch/usage.h"
mv "$work/progress.cpp.kept" "$work/pipeline/progress.cpp"

echo '#include "common/files/raw_file.h"' >>"$work/common/text.h"
expect_failure "the base including a room above it" "common/text.h includes common/files/raw_file.h"
sed -i '$ d' "$work/common/text.h"

mkdir "$work/watch/extra"
echo '#include "watch/report_watcher.h"' >"$work/watch/extra/x.cpp"
expect_failure "a folder without rules" "watch/extra/x.cpp is in watch/extra, a folder that is not a room"
rm -r "$work/watch/extra"

bash "$check" "$work" >/dev/null
echo "check_layers_test: every planted arrow back fails the check"
