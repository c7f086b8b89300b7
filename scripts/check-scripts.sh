#!/usr/bin/env bash
# Checks every shell script of the project (scripts/, .ci/run, tests/,
# bench/, packaging/): shellcheck finds nothing at warning level, and each
# script that runs on its own (not only sourced) has an ERR trap that names
# the line and the command, with set -E so that functions and subshells
# keep it. Prints each script that falls short and fails if there is one.
#   scripts/check-scripts.sh [TREE]   (default: this checkout)
set -Eeuo pipefail
trap 'echo "check-scripts.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "${1:-$(dirname "$0")/..}"

command -v shellcheck >/dev/null || { echo "check-scripts: shellcheck is not installed (scripts/setup.sh installs it)"; exit 1; }
mapfile -t scripts < <({ find scripts tests bench packaging -name '*.sh' -type f; echo .ci/run; } | sort)

status=0
shellcheck -S warning "${scripts[@]}" || status=1
for script in "${scripts[@]}"; do
  # A file without a shebang is sourced, and runs under its caller's trap.
  head -n 1 "$script" | grep -q '^#!' || continue
  if ! grep -qE '^set -E[a-zA-Z]* pipefail$' "$script" ||
     ! grep -qE "^trap '.*\\\$LINENO.*\\\$BASH_COMMAND.*' ERR$" "$script"; then
    echo "check-scripts: $script has no set -E and ERR trap naming \$LINENO and \$BASH_COMMAND"
    status=1
  fi
done

if [ "$status" = 0 ]; then echo "check-scripts: ${#scripts[@]} scripts pass shellcheck and have an ERR trap"; fi
exit "$status"
