#!/usr/bin/env bash
# The browser edition's end-to-end test as CTest runs it: builds the reader and the site
# inside the build tree (BUILD_DIR/web, with scripts/web.sh; nothing installed from here and
# nothing written into the source tree), then drives it in Debian's chromium: site_test.mjs
# (the reader's screens, music and settings), page_test.mjs (exports, tabs, a full quota,
# the program's end, a phone, republishes), music_test.mjs (the music worklet's samples) and
# library_test.mjs (the page with no issue of its own, where a disc file is dropped).
#   tests/web/run_site_test.sh BUILD_DIR PROGRAM MIRLPACK PROGRAM2 MAKE_DISC_FILE
# (PROGRAM2: the second sample issue, which page_test.mjs publishes with the first as a run;
# MAKE_DISC_FILE, which library_test.mjs runs, writes the sample as the disc's DOS program file)
# The npm tree is BUILD_DIR/npm/web, which scripts/edition-deps.sh BUILD_DIR installs from
# web/package-lock.json (scripts/test.sh does). Exits 77 (skipped) when Emscripten, chromium,
# node or that tree is missing on this machine, unless MIRL_REQUIRE_BROWSER=1 (scripts/test.sh
# sets it): there a missing part is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1 program=$2 packer=$3 program2=$4 make_disc=$5

missing=()
for tool in emcc node; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x "${MIRL_CHROMIUM:-/usr/bin/chromium}" ] || missing+=(chromium)
npm_dir="$build/npm/web"
if [ ! -f "$npm_dir/node_modules/.package-lock.json" ] || ! cmp -s "$root/web/package-lock.json" "$npm_dir/package-lock.json"; then
  missing+=("the npm tree $npm_dir (scripts/edition-deps.sh $build installs it)")
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${MIRL_REQUIRE_BROWSER:-0}" = 1 ]; then
    echo "run_site_test: missing ${missing[*]} (scripts/setup-debian.sh installs the tools)" >&2
    exit 1
  fi
  echo "SKIP: missing ${missing[*]} (scripts/setup-debian.sh installs the tools)"
  exit 77
fi

MIRL_WEB_INSTALL=0 MIRL_WEB_DIR="$build/web" MIRL_NPM_DIR="$npm_dir" MIRL_PACKER="$packer" \
  MIRL_PROGRAM="$program" JOBS=${JOBS:-4} MIRL_WERROR=${MIRL_WERROR:-ON} "$root/scripts/web.sh"
export MIRL_NPM_DIR="$npm_dir"
# MIRL_WEB_ONLY=PART[,PART...] runs those parts alone: "site" (site_test.mjs), "library"
# (library_test.mjs) or a part of page_test.mjs (exports, issues, tabs, quota, endings,
# phone, long-press, republish).
status=0
wants() { [ -z "${MIRL_WEB_ONLY:-}" ] || [[ ",$MIRL_WEB_ONLY," == *,$1,* ]]; }
if wants site; then
  node "$here/site_test.mjs" "$build/web/site" "$program" "$packer" || status=$?
fi
# page_test.mjs runs the parts of its own that MIRL_WEB_ONLY names (all without it), and
# says so when a name is no part of any test.
page_parts=1
if [ -n "${MIRL_WEB_ONLY:-}" ]; then
  page_parts=0
  for part in ${MIRL_WEB_ONLY//,/ }; do
    case $part in site | library | music) ;; *) page_parts=1 ;; esac
  done
fi
if [ "$page_parts" = 1 ]; then
  node "$here/page_test.mjs" "$build/web/site" "$program" "$packer" "$program2" || [ "$status" -ne 0 ] || status=$?
fi
if wants library; then
  node "$here/library_test.mjs" "$build/web/assets" "$program" "$program2" "$packer" "$make_disc" ||
    [ "$status" -ne 0 ] || status=$?
fi
if wants music; then
  node "$here/music_test.mjs" "$build/web/assets" "$program" "$packer" || [ "$status" -ne 0 ] || status=$?
fi
exit "$status"
