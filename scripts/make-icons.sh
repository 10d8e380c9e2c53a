#!/usr/bin/env bash
# Makes the program's icons (install/icons/mirlcd-SIZE.png, committed) from the sample
# issue's own art: the compact disc of the logo picture issue/pictures/mirl.png, cut out as
# a circle on a transparent ground. Needs ImageMagick. Rerun after the logo changes.
set -euo pipefail
cd "$(dirname "$0")/.."
out=install/icons
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The disc: 70x70 pixels at (27, 85) of the logo; everything outside its circle transparent.
convert issue/pictures/mirl.png -crop 70x70+27+85 +repage -type TrueColor \
  \( +clone -alpha off -fill black -colorize 100 -fill white -draw 'circle 34.5,34.5 34.5,0.5' \) \
  -alpha off -compose CopyOpacity -composite "$tmp/disc.png"
# Pixel art stays sharp: whole factors with nearest neighbour, then one smooth step.
convert "$tmp/disc.png" -filter point -resize 400% "$tmp/disc4.png"
for size in 16 22 24 32 48 64 128 256; do
  convert "$tmp/disc4.png" -filter Triangle -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "$out/mirlcd-$size.png"
done
