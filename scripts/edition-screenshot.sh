#!/usr/bin/env bash
# Regenerates docs/edition-article.png, docs/editions.md's picture of the archival edition (the
# sample issue's site written by build/mirlpack, its first article's first page shot in
# Debian's chromium), and docs/edition-phone-plain.png and docs/edition-phone-reader.png,
# the same article on a phone's screen in both looks. Needs a build (cmake --build --preset default) and
# scripts/edition-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
site=$(mktemp -d)
trap 'rm -rf "$site"' EXIT
build/mirlpack html "build/MIRL#CD.EXE" "$site"
first=$(cd "$site" && ls cikk*.html | head -n 1)
node tests/edition/screenshot.mjs "$site" "$first#p1" docs/edition-article.png
node tests/edition/screenshot.mjs --phone plain "$site" "$first#p1" docs/edition-phone-plain.png
node tests/edition/screenshot.mjs --phone reader "$site" "$first#p1" docs/edition-phone-reader.png
echo "wrote docs/edition-article.png, docs/edition-phone-plain.png, docs/edition-phone-reader.png from $first"
