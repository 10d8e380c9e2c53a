#!/bin/sh
# Start-up to the first menu frame, whole process, wall time: the median of 20 runs of
#   MIRL#CD.EXE --headless --drive-c C --script S
# with S = "frames 1 / key Space / frames 2 / shot FILE / quit": the title screen is ended
# by Space at frame 1, frame 3 is the first frame that shows the menu, the shot writes it
# as PNG and the host's close request ends the program (music stopped, mode 3, exit 0).
# Drive C: holds the settings of a second run (ET4000, music on) and the module unpacked by
# a first run made before the timing. A second figure leaves out the shot (PNG encoding).
#
#   bench/startup_bench.sh [build/MIRL#CD.EXE]
# Needs hyperfine (apt-get install hyperfine); without it a shell loop of `date` stamps
# measures the same runs.
set -eu
exe=${1:-build/MIRL#CD.EXE}
[ -x "$exe" ] || { echo "no program file: $exe" >&2; exit 2; }
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
work=$(mktemp -d "${TMPDIR:-/tmp}/mirl-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/MIRL#CD"
printf '\003\001\056\000' > "$work/c/MIRL#CD/MIRL#CD.CFG"   # ET4000, music on, mode 2Eh
printf 'frames 1\nkey Space\nframes 2\nshot %s/first.png\nquit\n' "$work" > "$work/shot.txt"
printf 'frames 1\nkey Space\nframes 2\nquit\n' > "$work/noshot.txt"
# The first run unpacks the module to drive C: (not timed).
"$exe" --headless --drive-c "$work/c" --script "$work/shot.txt" > /dev/null
[ -f "$work/c/MIRL#CD/MIRL#CD.MOD" ] || { echo "the first run did not unpack the module" >&2; exit 1; }

median_ms() {   # $1 = script; prints the median wall time in ms of 20 runs
  if command -v hyperfine > /dev/null 2>&1; then
    hyperfine -N --runs 20 --warmup 2 --style none --export-json "$work/h.json" \
      "$exe --headless --drive-c $work/c --script $1" > /dev/null
    python3 -c 'import json,sys; print("%.1f" % (1000 * json.load(open(sys.argv[1]))["results"][0]["median"]))' "$work/h.json"
  else
    i=0
    : > "$work/times"
    while [ $i -lt 20 ]; do
      t0=$(date +%s%N)
      "$exe" --headless --drive-c "$work/c" --script "$1" > /dev/null
      t1=$(date +%s%N)
      echo $(( (t1 - t0) / 1000 )) >> "$work/times"
      i=$((i + 1))
    done
    sort -n "$work/times" | awk '{ v[NR] = $1 } END { printf "%.1f\n", (v[10] + v[11]) / 2000 }'
  fi
}

echo "start-up to the first menu frame, with its shot: $(median_ms "$work/shot.txt") ms (median of 20)"
echo "start-up to the first menu frame, no shot:       $(median_ms "$work/noshot.txt") ms (median of 20)"
