#!/usr/bin/env bash
# The browser edition's end-to-end test as CTest runs it: brings build-web/site/ up to date
# with scripts/web.sh (nothing installed from here: no apt-get; the npm packages from the
# lock file when they are missing), then drives it in Debian's chromium (site_test.mjs).
#   tests/web/run_site_test.sh PROGRAM MIRLPACK
# Exits 77 (skipped) when Emscripten, chromium or node is missing on this machine, unless
# MIRL_REQUIRE_BROWSER=1 (scripts/test.sh sets it): there a missing part is a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
program=$1 packer=$2

missing=()
for tool in emcc node npm; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x "${MIRL_CHROMIUM:-/usr/bin/chromium}" ] || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${MIRL_REQUIRE_BROWSER:-0}" = 1 ]; then
    echo "run_site_test: missing ${missing[*]} (scripts/setup-debian.sh installs them)" >&2
    exit 1
  fi
  echo "SKIP: missing ${missing[*]} (scripts/setup-debian.sh installs them)"
  exit 77
fi

MIRL_WEB_INSTALL=0 JOBS=${JOBS:-4} MIRL_WERROR=${MIRL_WERROR:-ON} "$root/scripts/web.sh"
exec node "$here/site_test.mjs" "$root/build-web/site" "$program" "$packer"
