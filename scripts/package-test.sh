#!/usr/bin/env bash
# Builds a release, makes the Debian package and proves it as Debian's own
# tools and a clean Debian 12 judge it:
# - the files it ships, each where it belongs;
# - lintian --pedantic: no tag at all; mandoc -Tlint on both manual pages,
#   appstreamcli on the AppStream metadata and desktop-file-validate on the
#   menu entry: no message; the changelog and the metadata name the
#   package's version;
# - a minimal Debian 12 root is made with debootstrap, the package is
#   installed into it with apt-get (which has to find every dependency from
#   the package's own Depends), and the installed files are run there:
#   corvane-convert --version, one conversion of a fixture report compared
#   byte for byte, and the desktop program started headless;
# - the conversion log rotated by the package's logrotate file, twice, while
#   a watch writes it: no line is lost;
# - the root booted with systemd-nspawn, where the watch service runs as the
#   README sets it up: it reads a folder mounted by the system after it
#   started, may write DEST only once the drop-in allows it, writes its log
#   into its LogsDirectory, rates 2.5 or lower in systemd-analyze security,
#   and stops cleanly. Where the container cannot boot, this says so.
#
# Needs root (CI runs as root) and Debian's package archive, reached as this
# machine's apt reaches it: through the mirror of its own apt sources (or
# CORVANE_DEBIAN_MIRROR) and its apt proxy, if any. Without root it unpacks
# the package with dpkg -x instead, which checks the files but not the
# dependencies, and runs neither the rotation nor the service.
set -Eeuo pipefail
trap 'echo "package-test.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

build=build/pkg-release
scratch=build/pkg-root
jobs=$(nproc 2>/dev/null || echo 2)
suite=bookworm
container_pid=""

fail() { echo "package-test: FAIL: $*" >&2; exit 1; }
step() { echo "== package: $*"; }
# Waits up to 20 seconds for a condition.
wait_for() {
  local i
  for i in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# SIGTERM makes systemd-nspawn shut the container down.
stop_container() {
  if [ -n "$container_pid" ] && kill -0 "$container_pid" 2>/dev/null; then
    kill -TERM "$container_pid" 2>/dev/null || true
    wait "$container_pid" 2>/dev/null || true
  fi
  container_pid=""
}
trap stop_container EXIT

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
# With the hardening flags, which find what the other builds cannot (an
# open() with O_CREAT and no mode), every warning an error as in CI's others.
cmake --preset release -B "$build" -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_GUI=ON -DCMAKE_UNITY_BUILD=ON \
  -DCORVANE_WARNINGS_AS_ERRORS=ON >/dev/null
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
doc=/usr/share/doc/corvaneconvert
expected_files=(/usr/bin/corvane-convert /usr/share/man/man1/corvane-convert.1.gz
                /usr/lib/systemd/system/corvane-convert@.service /etc/logrotate.d/corvane-convert
                "$doc/copyright" "$doc/changelog.gz" "$doc/examples/corvane-convert.conf")
if [ "$gui" = 1 ]; then
  expected_files+=(/usr/bin/CorvaneConvert /usr/share/man/man1/CorvaneConvert.1.gz
                   /usr/share/applications/corvaneconvert.desktop
                   /usr/share/metainfo/corvaneconvert.metainfo.xml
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

step "lintian, manual pages, AppStream metadata, desktop entry"
files="$build/pkg-files"
rm -rf "$files"
dpkg-deb -x "$deb" "$files"
[ "$(zcat "$files/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not version $version (packaging/linux/changelog)"
# Every tag counts, the informational, pedantic and experimental ones too,
# but for the overrides: each of an informational tag, with its reason in a
# comment above it.
awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next }
     !reason { print "package-test: the lintian override \"" $0 "\" has no comment with its reason"; bad = 1 }
     END { exit bad }' packaging/linux/lintian-overrides || fail "packaging/linux/lintian-overrides"
for tag in $(sed -n 's/^corvaneconvert: \([a-z0-9-]*\).*/\1/p' packaging/linux/lintian-overrides); do
  lintian-explain-tags "$tag" | grep -q '^I: ' || fail "the lintian override of $tag is not of an informational tag"
done
status=0
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 \
  --fail-on error,warning,info,pedantic,experimental "$deb" >"$build/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$build/lintian.log" || true
case $status in
  0) echo "lintian --pedantic: no tag" ;;
  2) fail "lintian found the tags above in $(basename "$deb")" ;;
  *) fail "lintian could not check $(basename "$deb") (status $status)" ;;
esac
for page in "$files"/usr/share/man/man1/*.1.gz; do
  messages=$(zcat "$page" | mandoc -Tlint -W style 2>&1) || true
  [ -z "$messages" ] || { echo "$messages"; fail "mandoc -Tlint: $(basename "$page")"; }
done
echo "mandoc -Tlint: no message"
if [ "$gui" = 1 ]; then
  metainfo="$files/usr/share/metainfo/corvaneconvert.metainfo.xml"
  appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate: the AppStream metadata"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata has no release $version"
  desktop-file-validate "$files/usr/share/applications/corvaneconvert.desktop" ||
    fail "desktop-file-validate: the desktop entry"
  grep -qx 'Exec=CorvaneConvert' "$files/usr/share/applications/corvaneconvert.desktop" ||
    fail "the desktop entry does not start CorvaneConvert"
fi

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
  # Beside the minimal system: systemd to boot it, logrotate, and passwd for
  # the service's account. The package's own dependencies come from apt.
  debootstrap --variant=minbase --include=systemd,systemd-sysv,logrotate,passwd "$suite" "$scratch" "$mirror" \
    >"$build/debootstrap.log" 2>&1 ||
    { tail -20 "$build/debootstrap.log"; fail "debootstrap could not make a Debian root"; }
  cp "$deb" "$scratch/tmp/"
  chroot "$scratch" apt-get update -qq
  chroot "$scratch" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$build/apt-install.log" 2>&1 ||
    { tail -20 "$build/apt-install.log"; fail "apt-get could not install the package"; }
  run_in_root=(chroot "$scratch" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8)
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
expected=tests/fixtures/reports/expected/A0309001.txt
work="$scratch/tmp/conversion"
rm -rf "$work" && mkdir -p "$work/A0309001.D" "$work/out"
cp "$fixture" "$work/A0309001.D/epatemp.txt"
work_inside=${work#"$scratch"}
[ -n "$prefix" ] && work_inside=$work
in_root "$prefix/usr/bin/corvane-convert" data --dest "$work_inside/out" "$work_inside/A0309001.D/epatemp.txt" ||
  fail "the conversion reported a problem"
cmp "$work/out/A0309001.txt" "$expected" || fail "the installed command's data file differs from the expected one"

if [ "$gui" = 1 ] && [ -z "$prefix" ]; then
  step "desktop program"
  # Every library is there when the program is still running after a few
  # seconds (timeout's 124); a missing one ends it at once.
  install -d -m 700 "$scratch/tmp/runtime"
  status=0
  in_root timeout 5 env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime /usr/bin/CorvaneConvert \
    >"$build/gui-start.log" 2>&1 || status=$?
  [ "$status" = 124 ] || { cat "$build/gui-start.log"; fail "CorvaneConvert did not start (status $status)"; }
fi

if [ -n "$prefix" ]; then
  echo "package-test: $(basename "$deb") has what it should (not installed: no root)"
  exit 0
fi

# The service's account, in a group that may read the instrument's files.
chroot "$scratch" groupadd instrument
chroot "$scratch" useradd --system --no-create-home --groups instrument lab

step "the conversion log rotated while a watch writes it"
# As the service runs: its log in a folder of the account's own, written by
# a watch as that account (chroot, env and setpriv each run the next in
# their place, so that the signal reaches it); logrotate -f twice while
# reports come in. Every report converted has its line, in the log or in a
# rotated one.
logs=/var/log/corvane-convert/lab
mkdir -p "$scratch$logs" "$scratch/tmp/rotation/in" "$scratch/tmp/rotation/out"
chroot "$scratch" chown lab: "$logs" /tmp/rotation/out
"${run_in_root[@]}" setpriv --reuid=lab --regid=lab --init-groups /usr/bin/corvane-convert watch --interval 0.2 --settle 0.3 \
  --log "$logs/conversions.jsonl" --dest /tmp/rotation/out /tmp/rotation/in 2>"$build/rotation-watch.err" &
watch_pid=$!
written_lines() {
  (cd "$scratch$logs" && for file in *; do
     case $file in *.gz) zcat -- "$file" ;; *) cat -- "$file" ;; esac
   done) | grep -c '"outcome":"written"' || true
}
lines_at_least() { [ "$(written_lines)" -ge "$1" ]; }
reports=30
for i in $(seq "$reports"); do
  mkdir -p "$scratch/tmp/rotation/in/S1/R$i.D"
  cp "$fixture" "$scratch/tmp/rotation/in/S1/R$i.D/epatemp.txt"
  if [ "$i" = 10 ] || [ "$i" = 20 ]; then
    # Each rotation once the lines before it are in.
    wait_for lines_at_least "$((i - 1))" || fail "the watch wrote $(written_lines) log lines of $((i - 1))"
    in_root logrotate -f -s /tmp/logrotate.state /etc/logrotate.d/corvane-convert ||
      fail "logrotate could not rotate the log"
  fi
  sleep 0.1
done
wait_for lines_at_least "$reports" || true
kill -TERM "$watch_pid"
wait "$watch_pid" || fail "the watch ended with status $?: $(cat "$build/rotation-watch.err")"
rotated=$(find "$scratch$logs" -name 'conversions.jsonl-*' | wc -l)
[ "$rotated" = 2 ] || fail "logrotate made $rotated rotated logs, not 2: $(ls "$scratch$logs")"
[ "$(written_lines)" = "$reports" ] ||
  fail "$(written_lines) log lines for $reports reports converted: $(ls -l "$scratch$logs")"
for i in $(seq "$reports"); do
  cmp -s "$scratch/tmp/rotation/out/R$i.txt" "$expected" || fail "R$i.txt was not converted"
done
echo "package-test: $reports log lines in $(ls "$scratch$logs" | tr '\n' ' ')"

step "the watch service, under systemd in the root"
booted=0
if command -v systemd-nspawn >/dev/null && command -v nsenter >/dev/null; then
  # Outside a systemd host, nspawn needs neither a machine registration
  # nor a scope unit of its own.
  systemd-nspawn --quiet --register=no --keep-unit --boot --directory="$scratch" --console=pipe \
    </dev/null >"$build/nspawn.log" 2>&1 &
  container_pid=$!
  container_init() { pgrep -P "$container_pid" -x systemd; }
  if wait_for container_init >/dev/null; then
    init=$(container_init)
    in_container() { nsenter --target "$init" --all -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
    state=$(timeout 60 nsenter --target "$init" --all -- systemctl is-system-running --wait 2>&1) || true
    case $state in running|degraded) booted=1 ;; esac
  fi
  if [ "$booted" = 0 ]; then
    echo "package-test: systemd-nspawn could not boot the root here (${state:-no init}): $(tail -3 "$build/nspawn.log")"
    stop_container
  fi
else
  echo "package-test: systemd-nspawn is not installed (package systemd-container)"
fi
if [ "$booted" = 1 ]; then
  share=/mnt/instrument1
  dest=/srv/corvane4/data
  # A folder the system mounts after the service has started, as a share
  # comes up at boot.
  printf '[Mount]\nWhat=tmpfs\nWhere=%s\nType=tmpfs\nOptions=mode=0755\n' "$share" \
    >"$scratch/etc/systemd/system/mnt-instrument1.mount"
  # The settings, from the example, with the README's admin steps.
  mkdir -p "$scratch/etc/corvane-convert"
  sed -e "s|^DEST=.*|DEST=$dest|" -e "s|^FOLDERS=.*|FOLDERS=$share/data|" \
      -e 's|^OPTIONS=--interval 2 --settle 5 |OPTIONS=--interval 0.2 --settle 0.5 |' \
      "$scratch$doc/examples/corvane-convert.conf" >"$scratch/etc/corvane-convert/lab.conf"
  grep -q "^OPTIONS=--interval 0.2 --settle 0.5 --log /var/log/corvane-convert/lab/conversions.jsonl$" \
    "$scratch/etc/corvane-convert/lab.conf" || fail "the example settings: $(cat "$scratch/etc/corvane-convert/lab.conf")"
  rm -rf "$scratch/var/log/corvane-convert"
  mkdir -p "$scratch$dest"
  chroot "$scratch" chown lab: "$dest"
  journal() { in_container journalctl --quiet --no-pager -u corvane-convert@lab; }
  in_journal() { journal | grep -qF -- "$1"; }
  in_container systemctl daemon-reload
  # Without the drop-in, DEST is read-only to the service, and it says so.
  in_container systemctl start corvane-convert@lab
  wait_for in_journal "cannot write data files into $dest: Read-only file system" ||
    fail "the service wrote DEST without the drop-in: $(journal)"
  mkdir -p "$scratch/etc/systemd/system/corvane-convert@lab.service.d"
  printf '[Service]\nReadWritePaths=%s\n' "$dest" >"$scratch/etc/systemd/system/corvane-convert@lab.service.d/dest.conf"
  in_container systemctl daemon-reload
  in_container systemctl restart corvane-convert@lab
  in_container systemctl start mnt-instrument1.mount
  # One report readable by all, one only by the group the account is in.
  in_container mkdir -p "$share/data/S1/A.D" "$share/data/S1/B.D"
  in_container tee "$share/data/S1/A.D/epatemp.txt" <"$fixture" >/dev/null
  in_container install -m 0640 -g instrument /dev/null "$share/data/S1/B.D/epatemp.txt"
  in_container tee "$share/data/S1/B.D/epatemp.txt" <"$fixture" >/dev/null
  for name in A B; do
    wait_for test -s "$scratch$dest/$name.txt" || fail "the service did not convert $name.D: $(journal)"
    cmp "$scratch$dest/$name.txt" "$expected" || fail "the service wrote other bytes into $name.txt"
  done
  log="$scratch/var/log/corvane-convert/lab/conversions.jsonl"
  two_lines() { [ "$(grep -c '"outcome":"written"' "$log" 2>/dev/null)" = 2 ]; }
  wait_for two_lines ||
    fail "the service's log: $(cat "$log" 2>&1)"
  [ "$(in_container stat -c %U /var/log/corvane-convert/lab)" = lab ] || fail "the log's folder is not the account's"
  in_container systemd-analyze security --threshold=25 corvane-convert@lab.service >"$build/security.log" 2>&1 ||
    { cat "$build/security.log"; fail "systemd-analyze security: the running service's exposure is above 2.5"; }
  grep 'Overall exposure level' "$build/security.log"
  in_container systemctl stop corvane-convert@lab
  [ "$(in_container systemctl show -P Result corvane-convert@lab)" = success ] ||
    fail "the service did not stop cleanly: $(journal)"
  [ -z "$(find "$scratch$dest" -name '.cc*')" ] || fail "the stopped service left: $(find "$scratch$dest" -name '.cc*')"
  in_journal "corvane-convert stopped" || fail "no line for the stop: $(journal)"
  stop_container
  echo "package-test: the service converts from a mounted folder into DEST, with its log, sandboxed"
else
  echo "package-test: the unit is checked by systemd-analyze only (the test systemd_unit_verify)"
fi

echo "package-test: $(basename "$deb") installs and works"
