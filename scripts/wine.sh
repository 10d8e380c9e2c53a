#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (Debian's wine64), the way CTest and the
# build start them (CMAKE_CROSSCOMPILING_EMULATOR):
#   scripts/wine.sh PROGRAM.exe ARGS...
# The Wine prefix is the build tree's own (build-windows/wine, made on first use; never in
# HOME): MIRL_WINEPREFIX names another. Wine's own messages are off. `scripts/wine.sh --stop`
# ends the prefix's wineserver and waits for it, so nothing is left running.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${MIRL_WINEPREFIX:-$root/build-windows/wine}
export WINEDEBUG=-all
# No Mono or Gecko download dialog, no menu entries, no file associations.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ "${1:-}" = "--stop" ]; then
  [ -d "$WINEPREFIX" ] || exit 0
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
  exit 0
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Made once, by the first of the programs that the build or CTest start at once.
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$WINEPREFIX"
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$server" -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
