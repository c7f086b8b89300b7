#!/usr/bin/env bash
# Checks that every include crossing a room goes the way docs/architecture.md
# says: each room of the product may include only the rooms below it (a room
# is a folder, and a folder inside a room is a room of its own), toolkit
# headers stay in their backend's folder, and the headless backend (a test
# double) is neither included nor linked by the product. Prints each include
# or link that breaks a rule and fails if there is one.
#   scripts/check-layers.sh [TREE]   (default: this checkout)
set -Eeuo pipefail
trap 'echo "check-layers.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "${1:-$(dirname "$0")/..}"

# The rooms each room may include besides itself, from the bottom up.
base="common common/files"
allowed_for() {
  case "$1" in
    common) echo "" ;;
    common/files) echo "common" ;;
    platform/backend) echo "$base" ;;
    platform/forms | platform/console) echo "$base platform/backend" ;;
    platform/desktop | platform/headless) echo "$base platform/backend platform/forms" ;;
    platform/qt | platform/win32) echo "$base platform/backend platform/forms platform/desktop" ;;
    data_conv | lib_conv) echo "$base platform/backend platform/forms" ;;
    shell) echo "$base platform/backend platform/forms platform/desktop data_conv lib_conv" ;;
    tools/*) echo "$base platform/backend platform/forms platform/desktop shell" ;;
    pipeline) echo "$base platform/backend platform/console data_conv" ;;
    verify) echo "$base data_conv pipeline" ;;
    watch) echo "$base platform/backend platform/console data_conv pipeline" ;;
    service) echo "$base platform/backend platform/console data_conv pipeline watch" ;;
    batch) echo "$base platform/backend platform/console data_conv lib_conv pipeline verify watch service" ;;
    *) echo "?" ;;
  esac
}

status=0
complain() {
  echo "check-layers: $1"
  status=1
}

rooms="common platform data_conv lib_conv shell pipeline verify watch service batch tools"
while IFS= read -r file; do
  room=$(dirname "$file")
  allowed=$(allowed_for "$room")
  if [ "$allowed" = "?" ]; then
    complain "$file is in $room, a folder that is not a room: give it its rules"
    continue
  fi
  while IFS= read -r line; do
    header=${line#*\"}
    header=${header%%\"*}
    [[ $header == */* ]] || continue
    target=$(dirname "$header")
    if [ "$target" != "$room" ] && [[ " $allowed " != *" $target "* ]]; then
      complain "$file includes $header"
    fi
  done < <(grep -E '^\s*#\s*include\s+"' "$file" || true)

  # Toolkit headers: Qt in platform/qt, the Win32 user interface in platform/win32.
  if [[ $file != platform/qt/* ]] && grep -qE '^\s*#\s*include\s+<Q[A-Za-z]*>' "$file"; then
    complain "$file includes a Qt header"
  fi
  if [[ $file != platform/win32/* ]] &&
     grep -qiE '^\s*#\s*include\s+<(commctrl|commdlg|shlobj|shellapi|shobjidl|windowsx|uxtheme)\.h>' "$file"; then
    complain "$file includes a Win32 user interface header"
  fi
done < <(find $rooms -name '*.cpp' -o -name '*.h' | sort)

# No program or library of the product links the headless backend.
while IFS= read -r list; do
  if grep -q 'corvane_headless' "$list"; then complain "$list links corvane_headless"; fi
done < <(find $rooms -name CMakeLists.txt ! -path platform/headless/CMakeLists.txt | sort)

if [ "$status" = 0 ]; then echo "check-layers: every include goes the way the rooms allow"; fi
exit "$status"
