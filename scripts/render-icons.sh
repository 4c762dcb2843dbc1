#!/usr/bin/env bash
# Renders the program's icon dist/icons/playlistedit.svg into the PNG sizes
# that are installed beside it (dist/icons/playlistedit-<size>.png). Run it
# after changing the drawing and commit the PNGs; needs rsvg-convert
# (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../dist/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "playlistedit-$size.png" playlistedit.svg
done
