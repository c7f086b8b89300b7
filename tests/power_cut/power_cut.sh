#!/usr/bin/env bash
# Power cuts while data files are written: every data file on disk after a
# cut must be whole (as a conversion elsewhere makes it) or absent, and once
# the program has said it is done, every data file it wrote must be there.
#
#   power_cut.sh MAKE_REPORT_TREE CONVERTER [WRAPPER...]
#
# CONVERTER is corvane-convert (or corvane-convert.exe, then WRAPPER is how
# to run it, e.g. a wine command, and paths are given to it as Windows paths
# on drive Z:). It converts onto an ext4 file system in an image file,
# mounted through a loop device with the journal committed every second. A
# copy of the image taken while it is mounted is what the disk holds at that
# moment: a power cut. The copy is repaired with e2fsck, mounted, and its data
# files compared with a reference conversion into an ordinary folder.
#
# Cuts: after a run into an empty folder and after a rerun over older data
# files (already on disk), on a tree whose data folder names repeat, so that
# some data files are written twice in a run; in the middle of a run (the
# program held with SIGSTOP while the copy is made), on a tree whose names do
# not repeat, so that each data file has one right content. Then `data
# --changed` and `watch --once` on the cut image must leave nothing
# incomplete.
#
# Needs root and loop devices; without them it says so and is skipped (exit
# status 77), never passed.
set -Eeuo pipefail
trap 'echo "power_cut.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR

maker=$1
shift
converter=("$@")
reports=${CORVANE_POWER_CUT_REPORTS:-2000}

skip() { echo "power cut: SKIPPED: $*"; exit 77; }
fail() { echo "power cut: FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root to mount a loop device"
for tool in losetup mkfs.ext4 e2fsck mount umount; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
mounted=()
runner=""
cleanup() {
  local point
  if [ -n "$runner" ]; then
    pkill -CONT -P "$runner" 2>/dev/null || true
    kill -CONT "$runner" 2>/dev/null || true
    pkill -P "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mount_image() {  # image folder [options]
  mkdir -p "$2"
  mount -o "loop${3:+,$3}" "$1" "$2" || return 1
  mounted+=("$2")
}

# Paths as the converter takes them: Windows paths on drive Z: under wine.
native() {
  if [[ "${converter[-1]}" == *.exe ]]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
convert() {  # TREE OUT [options...] -> runs the converter on the tree
  local tree=$1 out=$2
  shift 2
  "${converter[@]}" data "$@" --dest "$(native "$out")" "$(native "$tree")"
}

"$maker" --deep "$work/deep" "$reports" 8261
"$maker" "$work/flat" "$reports" 8261
# A month run again in a later year with other samples: its data files are
# written twice in a run, and the later report's must be the one left.
# (Lists are read whole: `| head` would end sort early with SIGPIPE, which
# pipefail turns into a silent exit.)
mapfile -t months < <(find "$work/deep" -mindepth 2 -maxdepth 2 -type d | sort)
first_month=${months[0]}
mkdir -p "$work/deep/2099"
cp -r "$first_month" "$work/deep/2099/"
find "$work/deep/2099" -name epatemp.txt -exec sed -i 's/^  Sample    : /  Sample    : again /' {} +
convert "$work/deep" "$work/reference" 2>/dev/null || true
convert "$work/flat" "$work/reference" 2>/dev/null || true
expected_deep=$(find "$work/deep" -type d -name '*.D' -printf '%f\n' | sort -u | wc -l)
[ "$expected_deep" -lt "$(find "$work/deep" -name epatemp.txt | wc -l)" ] || fail "no data file is written twice"
expected_flat=$reports
[ "$(find "$work/reference" -type f | wc -l)" -eq $((expected_deep + expected_flat)) ] ||
  fail "the reference conversion did not write every data file"

truncate -s 128M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
mount_image "$work/disk.img" "$work/disk" commit=1 || skip "cannot mount a loop device here"

# Checks the data files of OUT (a folder on the disk) in a cut copy of the
# image: each present is byte for byte the reference's; with a number, that
# many are present. Leaves the copy mounted at $work/check-NAME.
check_cut() {  # name out all-count|some
  local copy="$work/cut-$1.img" point="$work/check-$1" status=0
  cp --sparse=always "$work/disk.img" "$copy"
  e2fsck -fy "$copy" >/dev/null 2>&1 || status=$?
  [ "$status" -lt 4 ] || fail "$1: e2fsck could not repair the cut image (status $status)"
  mount_image "$copy" "$point" || fail "$1: cannot mount the cut image"
  compare "$1" "$point/$2" "$3"
}

compare() {  # name folder all-count|some
  local name=$1 folder=$2 present=0 file
  [ -d "$folder" ] || { [ "$3" = some ] && return 0; fail "$name: $folder is missing"; }
  while IFS= read -r -d '' file; do
    local relative=${file#"$folder"/}
    case "$relative" in
      # A cut mid-run on a system without unnamed files (Windows) may leave
      # a temporary file, as a kill would; the next run removes it.
      .cc*.tmp) [ "$3" = some ] && continue ;;&
      .cc*) fail "$name: a temporary file was left: $relative" ;;
    esac
    [ -f "$work/reference/$relative" ] || fail "$name: $relative is no data file of the reference"
    cmp -s "$file" "$work/reference/$relative" ||
      fail "$name: $relative is not whole ($(stat -c %s "$file") bytes, $(stat -c %s "$work/reference/$relative") expected)"
    present=$((present + 1))
  done < <(find "$folder" -type f -print0)
  if [ "$3" != some ] && [ "$present" -ne "$3" ]; then
    fail "$name: $present of $3 data files on disk after the program said it was done"
  fi
  echo "power cut: $name: $present data files on disk, each whole"
}

commit_wait() { sleep 2.5; }  # past a journal commit (commit=1)

# 1. A run into an empty folder, cut once it has ended.
convert "$work/deep" "$work/disk/out" 2>/dev/null || true
commit_wait
check_cut after-run out "$expected_deep"

# 2. A rerun over older data files that are on disk already, cut once it has ended.
find "$work/disk/out" -type f -exec touch -d '2001-01-01' {} +
sync
convert "$work/deep" "$work/disk/out" 2>/dev/null || true
commit_wait
check_cut after-rerun out "$expected_deep"

# 3. A cut in the middle of a run: the program is held while the copy is made.
convert "$work/flat" "$work/disk/mid" --jobs 1 2>/dev/null &
runner=$!
for _ in $(seq 2000); do
  [ -n "$(find "$work/disk/mid" -type f -name "S*.txt" -print -quit 2>/dev/null)" ] && break
  sleep 0.005
done
# The converter (under a wrapper, its children too) stops where it is.
pkill -STOP -P "$runner" 2>/dev/null || true
kill -STOP "$runner" 2>/dev/null || true
commit_wait
check_cut mid-run mid some
check_cut mid-run-2 mid some
pkill -CONT -P "$runner" 2>/dev/null || true
kill -CONT "$runner" 2>/dev/null || true
wait "$runner" || true
runner=""

# 4. What a restart does on the cut disk: convert what is missing or not whole.
convert "$work/flat" "$work/check-mid-run/mid" --changed 2>/dev/null || true
compare "data --changed after the mid-run cut" "$work/check-mid-run/mid" "$expected_flat"

# watch --once on the copy cut mid-run, with a data file emptied and one cut
# short as an earlier version or a cut elsewhere could have left them.
mapfile -t victims < <(find "$work/check-mid-run-2/mid" -type f | sort)
: > "${victims[0]}"
head -c 100 "${victims[1]}" > "$work/short" && cat "$work/short" > "${victims[1]}"
"${converter[@]}" watch --once --settle 0 --dest "$(native "$work/check-mid-run-2/mid")" "$(native "$work/flat")" \
  2>/dev/null || true
compare "watch --once after the mid-run cut" "$work/check-mid-run-2/mid" "$expected_flat"
echo "power cut: passed"
