#!/usr/bin/env bash
# Checks that every include crossing a part goes the way docs/architecture.md
# says: each folder of the product may include only the parts below it,
# toolkit headers stay in their backend's folder, only the batch command uses
# the console backend, and the headless backend (a test double) is neither
# included nor linked by the product. Prints each include or link that breaks
# a rule and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The parts each folder may include (project headers, by first folder).
allowed_for() {
  case "$1" in
    common/*) echo "common" ;;
    platform/*) echo "common platform" ;;
    data_conv/*) echo "common platform data_conv" ;;
    lib_conv/*) echo "common platform lib_conv" ;;
    shell/*) echo "common platform data_conv lib_conv shell" ;;
    batch/*) echo "common platform data_conv lib_conv batch" ;;
    tools/*) echo "common platform data_conv lib_conv shell" ;;
  esac
}

status=0
complain() {
  echo "check-layers: $1"
  status=1
}

while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  while IFS= read -r line; do
    header=${line#*\"}
    header=${header%%\"*}
    part=${header%%/*}
    if [[ " $allowed " != *" $part "* ]]; then
      complain "$file includes $header"
    fi
    # Only a backend (and a program linking one) may name a backend.
    if [[ $header == platform/qt/* || $header == platform/win32/* ]] && [[ $file != platform/qt/* && $file != platform/win32/* ]]; then
      complain "$file includes the backend header $header"
    fi
    # The console backend is the batch command's; the headless one is a test
    # double, for the tests, the benchmarks and the fuzz targets only.
    if [[ $header == platform/console/* ]] && [[ $file != batch/* && $file != platform/console/* ]]; then
      complain "$file includes the console backend header $header"
    fi
    if [[ $header == platform/headless/* ]] && [[ $file != platform/headless/* ]]; then
      complain "$file includes the headless backend header $header"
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
done < <(find common platform data_conv lib_conv shell batch tools -name '*.cpp' -o -name '*.h' | sort)

# No program or library of the product links the headless backend.
while IFS= read -r list; do
  if grep -q 'corvane_headless' "$list"; then complain "$list links corvane_headless"; fi
done < <(find common platform data_conv lib_conv shell batch tools -name CMakeLists.txt ! -path platform/headless/CMakeLists.txt | sort)

if [ "$status" = 0 ]; then echo "check-layers: every include goes the way the parts allow"; fi
exit "$status"
