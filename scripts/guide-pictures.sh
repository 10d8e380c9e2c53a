#!/usr/bin/env bash
# Makes the user's guide's pictures, docs/menu.png and docs/article.png, from the sample
# issue: a headless first run driven by docs/guide-pictures.txt on a fresh drive C:, with
# the user's own settings file out of the way.
#
#   scripts/guide-pictures.sh [PROGRAM [OUT_DIR]]
#
# PROGRAM defaults to build/MIRL#CD.EXE (built by `cmake --build --preset default`),
# OUT_DIR to docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/MIRL#CD.EXE}
# Absolute, but a link (the installed launcher) stays a link.
case $program in /*) ;; *) program=$PWD/$program ;; esac
out=$(mkdir -p "${2:-$root/docs}" && realpath "${2:-$root/docs}")
if [ ! -x "$program" ]; then
  echo "guide-pictures.sh: no program file $program (build it first)" >&2
  exit 2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" "$program" --headless \
  --drive-c "$tmp/c" --adapter et4000 --vesa yes --gus 220 --clock 12:00:00.00 \
  --script "$root/docs/guide-pictures.txt" >/dev/null
for picture in menu.png article.png; do
  cp "$tmp/$picture" "$out/$picture"
  echo "wrote $out/$picture"
done
