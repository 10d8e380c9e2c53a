#!/usr/bin/env bash
# Every JavaScript file parses: `node --check` over each .js and .mjs file git tracks (the
# browser page in web/, the tests' and the benchmarks' scripts) and over the scripts of the
# archival edition as `mirlpack html` writes them for the sample issue.
#   scripts/check-js.sh [BUILD_DIR]   (default build/: its mirlpack and MIRL#CD.EXE)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {   # check FILE SHOWN_NAME
  # The page's scripts are ES modules in .js files: node is told so (left to guess, it
  # passes a module with a syntax error).
  local kind=()
  case "$1" in web/*.js) kind=(--experimental-default-type=module) ;; esac
  node "${kind[@]}" --check "$1" || { echo "check-js.sh: $2 does not parse" >&2; failed=1; }
}
while IFS= read -r -d '' file; do
  check "$file" "$file"
done < <(git ls-files -z -- '*.js' '*.mjs')
"$build/mirlpack" html "$build/MIRL#CD.EXE" "$work/edition" --reader-site https://example.org/ >/dev/null
for file in "$work/edition"/*.js; do check "$file" "the edition's $(basename "$file")"; done
if [ "$failed" -eq 0 ]; then echo "check-js.sh: every script parses"; fi
exit "$failed"
