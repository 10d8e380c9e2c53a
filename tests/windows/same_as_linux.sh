#!/usr/bin/env bash
# The Windows build's programs under Wine against the Linux build's, byte for byte:
#   same_as_linux.sh WINDOWS_BUILD LINUX_BUILD SOURCE_DIR
# - a headless first run of the sample issue (same_as_linux.txt): its console text, exit
#   status, screenshots, sound (--audio-wav) and everything it leaves on drive C:;
# - `mirlpack build` of the sample issue (archive and tables) and `mirlpack publish` (the
#   archive at the end of each program file).
# Exit status 77 (skipped) when the Linux build is missing.
set -euo pipefail
win=$1 linux=$2 source=$3
wine=$source/scripts/wine.sh
if [ ! -x "$linux/MIRL#CD.EXE" ] || [ ! -x "$linux/mirlpack" ]; then
  echo "same_as_linux: no Linux build in $linux (MIRL#CD.EXE, mirlpack): skipped"
  exit 77
fi
tmp=$(mktemp -d "$win/same-as-linux.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
differs() { echo "same_as_linux: $*" >&2; failed=1; }

options=(--headless --adapter et4000 --vesa yes --gus 220 --clock 12:00:00.00
  --script "$source/tests/windows/same_as_linux.txt" --audio-wav music.wav)
mkdir -p "$tmp/linux/run" "$tmp/windows/run"
echo 0 >"$tmp/linux/status"
echo 0 >"$tmp/windows/status"
(cd "$tmp/linux/run" && XDG_CONFIG_HOME="$tmp/linux/config" XDG_DATA_HOME="$tmp/linux/data" \
  "$linux/MIRL#CD.EXE" --drive-c "$tmp/linux/c" "${options[@]}" >../out.txt 2>../err.txt ||
  echo $? >../status)
(cd "$tmp/windows/run" && APPDATA="$tmp/windows/appdata" \
  "$wine" "$win/MIRL#CD.EXE" --drive-c "$tmp/windows/c" "${options[@]}" >../out.txt 2>../err.txt ||
  echo $? >../status)
for file in status out.txt err.txt; do
  cmp -s "$tmp/linux/$file" "$tmp/windows/$file" || differs "the run's $file differs"
done
[ "$(cat "$tmp/linux/status")" = 0 ] || differs "the Linux run ended with $(cat "$tmp/linux/status")"
for picture in menu.png export.png article.png back.png music.wav; do
  [ -s "$tmp/linux/run/$picture" ] || differs "the Linux run wrote no $picture"
done
diff -r "$tmp/linux/run" "$tmp/windows/run" >&2 || differs "the screens or the sound differ"
diff -r "$tmp/linux/c" "$tmp/windows/c" >&2 || differs "drive C: differs"
[ -n "$(find "$tmp/linux/c" -name 'CIKK.*')" ] || differs "no article was exported to drive C:"

# The packer: the same archive and tables; each published program file ends in it.
"$linux/mirlpack" build "$source/issue" "$tmp/linux/build" >/dev/null
"$wine" "$win/mirlpack.exe" build "$source/issue" "$tmp/windows/build" >/dev/null
for file in archive.bin issue_tables.cpp; do
  cmp "$tmp/linux/build/$file" "$tmp/windows/build/$file" >&2 || differs "mirlpack build: $file differs"
done
"$linux/mirlpack" publish "$source/issue" "$tmp/linux/Magazin" --reader "$linux/MIRL#CD.EXE" >/dev/null
"$wine" "$win/mirlpack.exe" publish "$source/issue" "$tmp/windows/Magazin.exe" \
  --reader "$win/MIRL#CD.EXE" >/dev/null
archive=$(stat -c %s "$tmp/linux/build/archive.bin")
for program in "$tmp/linux/Magazin" "$tmp/windows/Magazin.exe"; do
  tail -c "$archive" "$program" | cmp - "$tmp/linux/build/archive.bin" >&2 ||
    differs "$(basename "$program") does not end in the sample's archive"
done
# The Windows program file published by the Linux packer is the Windows one, byte for byte.
"$linux/mirlpack" publish "$source/issue" "$tmp/linux/Magazin.exe" --reader "$win/MIRL#CD.EXE" >/dev/null
cmp "$tmp/linux/Magazin.exe" "$tmp/windows/Magazin.exe" >&2 ||
  differs "the Windows program file differs as the Linux packer publishes it"
if [ "$failed" = 0 ]; then
  echo "same_as_linux: the screens, the sound, drive C: and the archives are the same"
fi
exit "$failed"
