#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, only what is missing.
# Runs apt-get directly as root, through sudo otherwise; without sudo it says
# what to run as root.
set -Eeuo pipefail
trap 'echo "setup.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xauth fonts-dejavu-core locales
  dpkg-dev file systemd man-db procps
  debootstrap systemd-container lintian mandoc appstream desktop-file-utils shellcheck
  g++-mingw-w64-x86-64-posix wine64 fonts-wine nsis unzip
)
if [ "${CORVANE_SETUP_EXTRA:-}" != "" ]; then
  # shellcheck disable=SC2206
  packages+=(${CORVANE_SETUP_EXTRA})
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: installing needs root, and sudo is not installed. Run this once as root:" >&2
    echo "  su -c '$(realpath "$0")'" >&2
    echo "(or install sudo and give yourself its rights), then run your command again." >&2
    exit 1
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can prove the output does not depend on it.
if ! grep -qi '^de_DE\.utf-\?8$' <<<"$(locale -a 2>/dev/null)"; then
  echo "setup: generating the de_DE.UTF-8 locale"
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
