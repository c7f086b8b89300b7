#!/usr/bin/env bash
# The systemd unit template as systemd itself judges an instance of it, with
# the built program in place of the installed one and the manual page of the
# source tree for its Documentation=: systemd-analyze verify gives no error
# and no warning, and systemd-analyze security rates its sandbox at an
# exposure of 2.5 or lower.
set -Eeuo pipefail
trap 'echo "systemd_unit_test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
unit=$1 program=$2 manual=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/man/man1"
cp "$manual" "$scratch/man/man1/"
grep -q '^ExecStart=/usr/bin/corvane-convert ' "$unit" || { echo "the unit does not start /usr/bin/corvane-convert"; exit 1; }
instance="$scratch/corvane-convert@lab.service"
sed "s|/usr/bin/corvane-convert|$program|" "$unit" >"$instance"
status=0
MANPATH="$scratch/man" systemd-analyze verify "$instance" >"$scratch/verify.log" 2>&1 || status=$?
if [ "$status" != 0 ] || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log"
  echo "systemd-analyze verify: status $status"
  exit 1
fi
echo "the unit passes systemd-analyze verify"

status=0
systemd-analyze security --offline=yes --threshold=25 "$instance" >"$scratch/security.log" 2>&1 || status=$?
grep 'Overall exposure level' "$scratch/security.log" || { cat "$scratch/security.log"; exit 1; }
if [ "$status" != 0 ]; then
  grep '✗' "$scratch/security.log" || true
  echo "systemd-analyze security: the exposure is above 2.5"
  exit 1
fi
