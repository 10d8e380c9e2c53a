#!/usr/bin/env bash
# The one rule for the npm packages of the browser tests and the browser edition: each tree
# is installed exactly as its lock file pins it (`npm ci`), into the build tree, with npm's
# cache there too; nothing goes into the source tree or ~/.npm.
#   scripts/edition-deps.sh [BUILD_DIR [TREE]]    (default: build, both trees)
# installs (TREE web or edition: that one alone)
#   web/package-lock.json            -> BUILD_DIR/npm/web/node_modules (chiptune3 and fflate,
#                                        which the page ships; playwright-core for its test)
#   tests/edition/package-lock.json  -> BUILD_DIR/npm/edition/node_modules (the archival
#                                        edition's test: playwright-core, html-validate, pngjs,
#                                        chiptune3)
# and leaves a tree alone when its lock file has not changed since it was installed. The tests
# never install: they find their tree through MIRL_NPM_DIR (CTest sets it) and report
# themselves skipped when it is missing, or fail under MIRL_REQUIRE_BROWSER=1. The browser is
# Debian's chromium (scripts/setup-debian.sh); nothing else is downloaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
only=${2:-}
case "$only" in
  ""|web|edition) ;;
  *) echo "usage: scripts/edition-deps.sh [BUILD_DIR [web|edition]]" >&2; exit 2 ;;
esac
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cache="$build/npm/cache"

install_tree() {  # SOURCE_FOLDER NAME
  local from="$root/$1" to="$build/npm/$2"
  if [ -f "$to/node_modules/.package-lock.json" ] && cmp -s "$from/package-lock.json" "$to/package-lock.json"; then
    return
  fi
  mkdir -p "$to"
  cp "$from/package.json" "$from/package-lock.json" "$to/"
  (cd "$to" && npm ci --no-audit --no-fund --no-update-notifier --cache "$cache" --logs-dir "$cache/_logs")
}

[ "$only" = edition ] || install_tree web web
[ "$only" = web ] || install_tree tests/edition edition
