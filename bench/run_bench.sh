#!/bin/sh
# A run of many issues through the packer: `mirlpack html` (the archival edition) and, when
# the browser edition's assets are there, `mirlpack publish --web`, over synthetic runs of
# 100 and 1,000 issues (bench/run_issues: the two samples' program files in turn, each with a
# number and date of its own). For each: the wall time, the peak resident memory (GNU time's
# "Maximum resident set size") and the site's size (the bytes of its files, and their
# count), with every core and with one job, which writes the same site.
#
#   bench/run_bench.sh [BUILD_DIR [COUNT...]]      (default: build-release 100 1000)
#
# JOBS=N limits "every core" to N workers; ASSETS=DIR names the browser edition's assets;
# publish --web runs for the runs of up to PUBLISH_UP_TO issues (default 100: each issue's
# folder holds a copy of the assets, 3 MB).
set -eu
build=${1:-build-release}
[ $# -gt 0 ] && shift
counts=${*:-100 1000}
mirlpack=$build/mirlpack
for f in "$mirlpack" "$build/bench/run_issues" "$build/MIRL#CD.EXE" "$build/issue2/MIRL#CD.EXE"; do
  [ -e "$f" ] || { echo "missing: $f (build the release preset first)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
jobs=${JOBS:-0}
assets=${ASSETS:-}
if [ -z "$assets" ] && [ -f "$build/../build-web/assets/reader.wasm" ]; then
  assets=$build/../build-web/assets
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/mirl-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# measure NAME COMMAND...: one line of figures for the command's run into $work/site.
measure() {
  name=$1
  shift
  rm -rf "$work/site"
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null 2> "$work/err.txt" || {
    cat "$work/err.txt" >&2
    exit 1
  }
  set -- $(cat "$work/time.txt")
  bytes=$(find "$work/site" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  files=$(find "$work/site" -type f | wc -l)
  awk -v n="$name" -v t="$1" -v kb="$2" -v b="$bytes" -v f="$files" 'BEGIN {
    printf "%-44s %8.2f s %8.1f MB peak %9.1f MB in %7d files\n", n, t, kb / 1024, b / 1e6, f
  }'
}

echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for count in $counts; do
  rm -rf "$work/run"
  "$build/bench/run_issues" "$work/run" "$count" "$build/MIRL#CD.EXE" \
    "$build/issue2/MIRL#CD.EXE" > /dev/null
  measure "html, $count issues, every core" "$mirlpack" html --jobs "$jobs" "$work"/run/*.exe "$work/site"
  measure "html, $count issues, one job" "$mirlpack" html --jobs 1 "$work"/run/*.exe "$work/site"
  if [ -n "$assets" ] && [ "$count" -le "${PUBLISH_UP_TO:-100}" ]; then
    measure "publish --web, $count issues, every core" "$mirlpack" publish --web --jobs "$jobs" \
      --site "$assets" "$work"/run/*.exe "$work/site"
    measure "publish --web, $count issues, one job" "$mirlpack" publish --web --jobs 1 \
      --site "$assets" "$work"/run/*.exe "$work/site"
  fi
done
[ -n "$assets" ] || echo "(no browser edition's assets: publish --web left out; ASSETS=DIR names them)"
