#!/usr/bin/env bash
# Builds a release, makes the Debian package and proves that it installs and
# works on a clean Debian 12: a minimal Debian 12 root is made with
# debootstrap, the package is installed into it with apt-get (which has to
# find every dependency from the package's own Depends), and the installed
# files are run there: corvane-convert --version, one conversion of a fixture
# report compared byte for byte, and the desktop program started headless.
# The desktop entry is checked with desktop-file-validate.
#
# Needs root (CI runs as root) and Debian's package archive, reached as this
# machine's apt reaches it: through the mirror of its own apt sources (or
# CORVANE_DEBIAN_MIRROR) and its apt proxy, if any. Without root it unpacks
# the package with dpkg -x instead, which checks the files but not the
# dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh
source_dir=$(pwd)

build=build/pkg-release
scratch=build/pkg-root
jobs=$(nproc 2>/dev/null || echo 2)
suite=bookworm

fail() { echo "package-test: FAIL: $*" >&2; exit 1; }
step() { echo "== package: $*"; }

# The first address of this machine's apt sources that serves the suite's
# binary packages with "main": deb822 files (sources.list.d/*.sources), then
# one-line ones (sources.list, sources.list.d/*.list).
apt_mirror() {
  local file found
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    found=$(awk -v suite="$suite" '
      function has(list, word) { return index(" " list " ", " " word " ") > 0 }
      function keep() {
        gsub(/[ \t]+/, " ", value)
        if (field == "types") types = value
        else if (field == "uris") uris = value
        else if (field == "suites") suites = value
        else if (field == "components") components = value
        else if (field == "enabled") enabled = tolower(value)
      }
      function flush() {
        if (!found && enabled != "no" && has(types, "deb") && has(suites, suite) && has(components, "main")) {
          n = split(uris, each, " ")
          for (i = 1; i <= n; i++) if (each[i] ~ /^(https?|file):/) { print each[i]; found = 1; break }
        }
        types = suites = components = uris = enabled = field = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { value = value " " $0; keep(); next }
      { field = $0; sub(/:.*/, "", field); field = tolower(field); value = $0; sub(/^[^:]*:/, "", value); keep() }
      END { flush() }' "$file")
    if [ -n "$found" ]; then echo "$found"; return; fi
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    found=$(awk -v suite="$suite" '
      $1 != "deb" { next }
      {
        line = $0; sub(/^deb[ \t]+(\[[^]]*\][ \t]+)?/, "", line); n = split(line, word, " ")
        if (word[1] ~ /^(https?|file):/ && word[2] == suite) for (i = 3; i <= n; i++) if (word[i] == "main") { print word[1]; exit }
      }' "$file")
    if [ -n "$found" ]; then echo "$found"; return; fi
  done
}

step "release build"
cmake --preset release -B "$build" -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_GUI=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs"

step "cpack"
rm -f "$build"/corvaneconvert_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/corvaneconvert_${version}_${arch}.deb"
[ -f "$deb" ] || fail "expected $deb, found: $(ls "$build"/*.deb 2>/dev/null)"
dpkg-deb --field "$deb" Package Version Architecture Section Maintainer Depends
[ "$(dpkg-deb --field "$deb" Section)" = science ] || fail "section is not science"

# A build with the desktop program ships it with its menu entry and icons.
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
gui=0
grep -qx /usr/bin/CorvaneConvert <<<"$contents" && gui=1
if [ "$gui" = 0 ] && [ -f shell/CMakeLists.txt ]; then
  fail "the desktop program CorvaneConvert is missing from the package"
fi
expected_files=(/usr/bin/corvane-convert /usr/share/man/man1/corvane-convert.1.gz
                /usr/lib/systemd/system/corvane-convert@.service
                /usr/share/doc/corvaneconvert/examples/corvane-convert.conf)
if [ "$gui" = 1 ]; then
  expected_files+=(/usr/bin/CorvaneConvert /usr/share/applications/corvaneconvert.desktop
                   /usr/share/icons/hicolor/scalable/apps/corvaneconvert.svg)
  for size in 16 32 48 64 128 256; do
    expected_files+=("/usr/share/icons/hicolor/${size}x${size}/apps/corvaneconvert.png")
  done
else
  echo "package-test: this build has no desktop program; checking the batch command only"
fi
for file in "${expected_files[@]}"; do
  grep -qx -- "$file" <<<"$contents" || fail "$file is missing from the package"
done

step "install into a scratch root"
rm -rf "$scratch"
mkdir -p "$scratch"
run_in_root=()
if [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null; then
  mirror=${CORVANE_DEBIAN_MIRROR:-$(apt_mirror)}
  [ -n "$mirror" ] ||
    fail "this machine's apt sources have no $suite source with main; set CORVANE_DEBIAN_MIRROR to a Debian mirror"
  # apt's proxy, for debootstrap and for apt-get in the root.
  for scheme in http https; do
    variable=${scheme}_proxy
    if [ -z "${!variable:-}" ]; then
      eval "$(apt-config shell "$variable" "Acquire::$scheme::Proxy")"
      [ -n "${!variable:-}" ] && export "${variable?}"
    fi
  done
  echo "package-test: Debian from $mirror"
  debootstrap --variant=minbase "$suite" "$scratch" "$mirror" >"$build/debootstrap.log" 2>&1 ||
    { tail -20 "$build/debootstrap.log"; fail "debootstrap could not make a Debian root"; }
  cp "$deb" "$scratch/tmp/"
  chroot "$scratch" apt-get update -qq
  chroot "$scratch" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$build/apt-install.log" 2>&1 ||
    { tail -20 "$build/apt-install.log"; fail "apt-get could not install the package"; }
  run_in_root=(chroot "$scratch" env -i PATH=/usr/bin:/bin HOME=/tmp LANG=C.UTF-8)
  prefix=""
else
  echo "package-test: not root or no debootstrap: unpacking with dpkg -x (dependencies not proven)"
  dpkg -x "$deb" "$scratch"
  prefix="$scratch"
fi
in_root() { "${run_in_root[@]}" "$@"; }

step "run the installed batch command"
reported=$(in_root "$prefix/usr/bin/corvane-convert" --version)
[ "$reported" = "corvane-convert $version" ] || fail "--version says '$reported'"
fixture=tests/fixtures/reports/0309A/A0309001.D/epatemp.txt
work="$scratch/tmp/conversion"
rm -rf "$work" && mkdir -p "$work/A0309001.D" "$work/out"
cp "$fixture" "$work/A0309001.D/epatemp.txt"
work_inside=${work#"$scratch"}
[ -n "$prefix" ] && work_inside=$work
in_root "$prefix/usr/bin/corvane-convert" data --dest "$work_inside/out" "$work_inside/A0309001.D/epatemp.txt" ||
  fail "the conversion reported a problem"
cmp "$work/out/A0309001.txt" tests/fixtures/reports/expected/A0309001.txt ||
  fail "the installed command's data file differs from the expected one"

if [ "$gui" = 1 ]; then
  step "desktop entry and desktop program"
  desktop-file-validate "$scratch/usr/share/applications/corvaneconvert.desktop"
  grep -qx 'Exec=CorvaneConvert' "$scratch/usr/share/applications/corvaneconvert.desktop" ||
    fail "the desktop entry does not start CorvaneConvert"
  if [ -z "$prefix" ]; then
    # Every library is there when the program is still running after a few
    # seconds (timeout's 124); a missing one ends it at once.
    mkdir -p -m 700 "$scratch/tmp/runtime"
    status=0
    in_root timeout 5 env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime /usr/bin/CorvaneConvert \
      >"$build/gui-start.log" 2>&1 || status=$?
    [ "$status" = 124 ] || { cat "$build/gui-start.log"; fail "CorvaneConvert did not start (status $status)"; }
  fi
fi

echo "package-test: $(basename "$deb") installs and works"
