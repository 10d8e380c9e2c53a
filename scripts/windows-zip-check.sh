#!/usr/bin/env bash
# The Windows zip as a user gets it, under Wine: unpacked into a scratch folder, its
# mirlcd.exe shows the guide's pictures (docs/guide-pictures.txt) as the Linux reader does,
# and its mirlpack.exe publishes the sample issue as a program file and as a browser edition
# with the reader and the assets beside it.
#   scripts/windows-zip-check.sh [ZIP]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip=${1:-$root/build-windows/mirlcd-0.1.0-windows-x64.zip}
tmp=$(mktemp -d "$root/build-windows/zip-check.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && unzip -q "$zip")
run() { APPDATA="$tmp/appdata" "$root/scripts/wine.sh" "$@"; }
(cd "$tmp" && run mirlcd/mirlcd.exe --headless --drive-c "$tmp/c" --adapter et4000 --vesa yes \
  --gus 220 --clock 12:00:00.00 --script "$root/docs/guide-pictures.txt" >/dev/null)
for picture in menu.png article.png; do
  cmp "$tmp/$picture" "$root/docs/$picture" || { echo "windows-zip-check: $picture differs" >&2; exit 1; }
done
run "$tmp/mirlcd/mirlpack.exe" publish "$root/issue" "$tmp/Magazin.exe" >/dev/null
run "$tmp/mirlcd/mirlpack.exe" publish "$root/issue" "$tmp/site" --web >/dev/null
# The page's shared files stand in the site's one asset set, assets.DIGEST/.
for file in Magazin.exe site/index.html site/assets.*/reader.wasm site/MIRL#CD.EXE; do
  for found in "$tmp"/$file; do
    [ -s "$found" ] || { echo "windows-zip-check: the zip's mirlpack wrote no $file" >&2; exit 1; }
  done
done
echo "windows-zip-check: $(basename "$zip") runs, publishes and shows the guide's pictures"
