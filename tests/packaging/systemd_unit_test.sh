#!/usr/bin/env bash
# The systemd unit template as systemd-analyze verify sees an instance of
# it, with the built program in place of the installed one and the manual
# page of the source tree for its Documentation=: no error and no warning.
set -euo pipefail
unit=$1 program=$2 manual=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/man/man1"
cp "$manual" "$scratch/man/man1/"
grep -q '^ExecStart=/usr/bin/corvane-convert ' "$unit" || { echo "the unit does not start /usr/bin/corvane-convert"; exit 1; }
sed "s|/usr/bin/corvane-convert|$program|" "$unit" >"$scratch/corvane-convert@root.service"
status=0
MANPATH="$scratch/man" systemd-analyze verify "$scratch/corvane-convert@root.service" >"$scratch/verify.log" 2>&1 ||
  status=$?
if [ "$status" != 0 ] || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log"
  echo "systemd-analyze verify: status $status"
  exit 1
fi
echo "the unit passes systemd-analyze verify"
