#!/bin/sh
# Peak resident memory of the headless host over a run that opens every article of the
# sample issue: the title ended by Space, then for each of the 22 article slots a click on
# its table-of-contents line, End (the article's last page), Esc (back to the menu); End in
# the menu turns to the second page before its articles. Measured by GNU time's "Maximum
# resident set size". Drive C: holds the settings of a second run (ET4000, music on).
#
#   bench/memory_bench.sh [build/MIRL#CD.EXE]
set -eu
exe=${1:-build/MIRL#CD.EXE}
[ -x "$exe" ] || { echo "no program file: $exe" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/mirl-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/MIRL#CD"
printf '\003\001\056\000' > "$work/c/MIRL#CD/MIRL#CD.CFG"   # ET4000, music on, mode 2Eh
script=$work/every-article.txt
{
  printf 'frames 1\nkey Space\nframes 5\n'
  page=0
  for slot in 27 28 29 30 31 32 33 44 45 50 51 56 57 65 66 67 68 69 70 71 72 73; do
    if [ $((slot / 40)) -ne $page ]; then
      printf 'key End\nframes 3\n'
      page=$((slot / 40))
    fi
    r=$((slot % 40))
    if [ $((r / 20)) -eq 0 ]; then x=100; else x=400; fi
    y=$((100 + 16 * (r % 20) + 8))
    printf 'click %d %d\nframes 3\nkey End\nframes 3\nkey Esc\nframes 3\n' $x $y
  done
  printf 'quit\n'
} > "$script"
/usr/bin/time -v "$exe" --headless --drive-c "$work/c" --script "$script" > /dev/null 2> "$work/time.txt"
kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
echo "peak resident memory, every article opened: $kb KB ($(awk "BEGIN { printf \"%.1f\", $kb / 1024 }") MB)"
