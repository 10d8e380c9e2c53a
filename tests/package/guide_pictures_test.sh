#!/usr/bin/env bash
# The README's pictures (docs/menu.png, docs/article.png) are what scripts/guide-pictures.sh
# makes from today's program file. After a change to what the reader shows, rerun
# scripts/guide-pictures.sh and look at the new pictures.
#
#   guide_pictures_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirl-guide-XXXXXX")
ok=0
trap 'if [ $ok = 1 ]; then rm -rf "$tmp"; else echo "kept the test folder $tmp" >&2; fi' EXIT
"$source/scripts/guide-pictures.sh" "$build/MIRL#CD.EXE" "$tmp" >/dev/null
for shot in menu.png article.png; do
  if ! cmp -s "$tmp/$shot" "$source/docs/$shot"; then
    echo "FAIL: docs/$shot is not what scripts/guide-pictures.sh makes now (new one: $tmp/$shot)" >&2
    exit 1
  fi
done
ok=1
