#!/usr/bin/env bash
# Renders the PNG sizes of the icon from corvaneconvert.svg (librsvg2-bin).
# The PNGs are committed; run this again after changing the SVG.
set -Eeuo pipefail
trap 'echo "render.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" corvaneconvert.svg --output "corvaneconvert-$size.png"
done
