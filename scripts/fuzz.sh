#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS seconds.
#
#   scripts/fuzz.sh [SECONDS]        (default 60)
#
# Each target starts from the seeds written by make_fuzz_seeds (built from
# the tests' report and library builders), the fixture reports of the tests
# and fuzz/corpus/<target>/ in the repository, all copied into a scratch
# corpus under build/fuzz/, so the repository is never written. A crash, a
# sanitizer report or a broken invariant ends the script with a failure; the
# input that caused it is left in build/fuzz/artifacts/<target>/.
set -Eeuo pipefail
trap 'echo "fuzz.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

seconds=${1:-60}
targets=(fuzz_report_conversion fuzz_method_library fuzz_data_file_name fuzz_default_library_name fuzz_line_reader
         fuzz_line_parsers fuzz_command_line fuzz_log_line fuzz_listing_cache fuzz_conversion_log)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

build=build/fuzz
rm -rf "$build/corpus" "$build/artifacts"
"$build/fuzz/make_fuzz_seeds" "$build/corpus"
# The fixture reports of the tests join the report seeds.
n=0
while IFS= read -r -d '' report; do
  n=$((n + 1))
  cp "$report" "$build/corpus/fuzz_report_conversion/fixture-$n"
done < <(find tests/fixtures -type f -iname epatemp.txt -print0 | sort -z)

# The targets' scratch files go under build/ too; libFuzzer may end a run
# without the exit handlers that remove them.
export TMPDIR="$PWD/$build/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  # From the root: a target may change its working folder while it runs.
  artifacts="$PWD/$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  echo "== fuzz: $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log"
    echo "fuzz: $target failed; the input is in $artifacts/"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$build/$target.log" | sed "s/^/  /" || true
  fi
done
rm -rf "$TMPDIR"
exit "$status"
