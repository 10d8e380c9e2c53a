#!/usr/bin/env bash
# The Debian package as a user gets it: `cd BUILD_DIR && cpack`, as the README says, builds
# mirlcd_VERSION_amd64.deb from a built tree (the browser edition's assets on the way); it lists the installed files, lintian finds no error in it, and unpacked
# into a scratch root (dpkg -x) its launcher runs the reader headless to the menu, showing
# what the build's own program file shows; its mirlpack publishes the sample issue from
# the packaged reader, and its browser edition from the packaged assets, which chromium
# then opens.
#
#   deb_test.sh BUILD_DIR SOURCE_DIR VERSION
# The package holds the browser edition's assets, which Emscripten builds (the target
# mirl_web_assets, into BUILD_DIR/web as the browser test does; cpack runs it): without Emscripten,
# chromium, node or the npm tree (scripts/edition-deps.sh BUILD_DIR) the test is skipped
# (exit 77), unless MIRL_REQUIRE_BROWSER=1, where that fails.
set -euo pipefail
build=$1 source=$2 version=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirl-deb-XXXXXX")
ok=0
trap 'if [ $ok = 1 ]; then rm -rf "$tmp"; else echo "kept the test folder $tmp" >&2; fi' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

missing=()
for tool in emcc node; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x "${MIRL_CHROMIUM:-/usr/bin/chromium}" ] || missing+=(chromium)
[ -f "$build/npm/web/node_modules/.package-lock.json" ] ||
  missing+=("the npm tree $build/npm/web (scripts/edition-deps.sh $build installs it)")
if [ ${#missing[@]} -gt 0 ]; then
  [ "${MIRL_REQUIRE_BROWSER:-0}" = 1 ] && fail "missing ${missing[*]} (scripts/setup-debian.sh installs the tools)"
  ok=1
  echo "SKIP: missing ${missing[*]}: the package's browser edition cannot be built here"
  exit 77
fi
# The packaging command as the README shows it, in a build tree as a plain build leaves it:
# without the browser edition's assets, which cpack has built (mirl_web_assets) by itself.
rm -rf "$build/web/assets" "$build/_CPack_Packages"
deb="$build/mirlcd_${version}_amd64.deb"
rm -f "$deb"
(cd "$build" && cpack) >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack did not build the package"; }
[ -f "$deb" ] || fail "no $deb: $(ls "$build")"
mkdir "$tmp/out"
mv "$deb" "$tmp/out/"
deb="$tmp/out/$(basename "$deb")"
rm -rf "$build/_CPack_Packages"
# The build tree's own mirlpack finds what that build made.
"$build/mirlpack" publish --web "$build/MIRL#CD.EXE" "$tmp/build-web" >"$tmp/build-web.log" 2>&1 ||
  { cat "$tmp/build-web.log" >&2; fail "build/mirlpack publish --web did not find build/web/assets"; }

# The files a user relies on.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/files"
for f in /usr/bin/mirlcd /usr/bin/mirlpack /usr/bin/dcl "/usr/lib/mirlcd/MIRL#CD.EXE" \
         /usr/share/man/man6/mirlcd.6.gz /usr/share/man/man1/mirlpack.1.gz \
         /usr/share/man/man1/dcl.1.gz /usr/share/applications/mirlcd.desktop \
         /usr/share/icons/hicolor/16x16/apps/mirlcd.png /usr/share/icons/hicolor/48x48/apps/mirlcd.png \
         /usr/share/icons/hicolor/256x256/apps/mirlcd.png /usr/share/doc/mirlcd/README.md \
         /usr/share/doc/mirlcd/docs/menu.png /usr/share/doc/mirlcd/docs/article.png \
         /usr/share/doc/mirlcd/docs/guide.md \
         /usr/share/doc/mirlcd/copyright /usr/share/doc/mirlcd/LICENSE-sample-issue.md \
         /usr/share/doc/mirlcd/LICENSE-font /usr/share/doc/mirlcd/issue/README.md \
         /usr/share/mirlcd/web/index.html /usr/share/mirlcd/web/page.js \
         /usr/share/mirlcd/web/reader.js /usr/share/mirlcd/web/reader.wasm; do
  grep -qxF "$f" "$tmp/files" || fail "the package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "no SDL2 in Depends: $(dpkg-deb -f "$deb" Depends)"

# The installed guides: every picture and page they point to is installed beside them.
dpkg -x "$deb" "$tmp/docs-root"
doc="$tmp/docs-root/usr/share/doc/mirlcd"
while IFS= read -r md; do
  dir=$(dirname "$md")
  targets=$(grep -oE '\]\([^)# ]+|src="[^"#]+' "$md" | sed -E 's/^\]\(//; s/^src="//' |
    grep -vE '^[a-z]+:' || true)
  while IFS= read -r target; do
    [ -z "$target" ] || [ -e "$dir/$target" ] ||
      fail "${md#"$doc"/} points to $target, which the package does not hold"
  done <<<"$targets"
done < <(find "$doc" -name '*.md')
rm -rf "$tmp/docs-root"

# lintian: warnings are reported, errors fail.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup-debian.sh installs it)"
mkdir "$tmp/lintian-tmp"   # lintian leaves a cache file in its TMPDIR
TMPDIR="$tmp/lintian-tmp" lintian --fail-on error "$deb" 2>&1 | tee "$tmp/lintian.log" | grep -v 'root privileges' >&2 ||
  true
grep -q '^E: ' "$tmp/lintian.log" && fail "lintian reports errors"

# Unpacked into a scratch root: the launcher (a link into usr/lib/mirlcd) runs from there.
dpkg -x "$deb" "$tmp/root"
[ -L "$tmp/root/usr/bin/mirlcd" ] || fail "usr/bin/mirlcd is not a link"
"$tmp/root/usr/bin/mirlcd" --version | grep -q "mirlcd) $version" || fail "mirlcd --version"
"$source/scripts/guide-pictures.sh" "$tmp/root/usr/bin/mirlcd" "$tmp/packaged" >/dev/null ||
  fail "the packaged reader did not run the guide's script"
"$source/scripts/guide-pictures.sh" "$build/MIRL#CD.EXE" "$tmp/built" >/dev/null ||
  fail "the build's reader did not run the guide's script"
for shot in menu.png article.png; do
  cmp -s "$tmp/packaged/$shot" "$tmp/built/$shot" || fail "the packaged reader's $shot differs"
done

# The packaged mirlpack publishes the sample issue from the packaged reader, which it finds
# by itself (usr/lib/mirlcd beside its usr/bin), to a file of another name; that file runs
# the guide's script as the build's reader does.
mkdir "$tmp/published"
"$tmp/root/usr/bin/mirlpack" publish "$source/issue" "$tmp/published/Magazin 1995-3.run" \
  >"$tmp/publish.log" 2>&1 || { cat "$tmp/publish.log" >&2; fail "the packaged mirlpack did not publish"; }
grep -q "items (22 articles, 53 pictures)" "$tmp/publish.log" || fail "no summary: $(cat "$tmp/publish.log")"
"$tmp/root/usr/bin/mirlpack" verify "$tmp/published/Magazin 1995-3.run" >/dev/null ||
  fail "the published file does not verify"
"$source/scripts/guide-pictures.sh" "$tmp/published/Magazin 1995-3.run" "$tmp/from-published" >/dev/null ||
  fail "the published file did not run the guide's script"
for shot in menu.png article.png; do
  cmp -s "$tmp/from-published/$shot" "$tmp/built/$shot" || fail "the published file's $shot differs"
done
# The man pages point to the issue format guide where the package puts it.
zcat "$tmp/root/usr/share/man/man1/mirlpack.1.gz" | grep -q '/usr/share/doc/mirlcd/issue/README.md' ||
  fail "mirlpack(1) does not point to the issue format guide"

# The browser edition, from the packaged assets (found by the packaged mirlpack beside its
# bin folder), opened in chromium.
"$tmp/root/usr/bin/mirlpack" publish --web "$source/issue" "$tmp/web-site" >"$tmp/web-publish.log" 2>&1 ||
  { cat "$tmp/web-publish.log" >&2; fail "the packaged mirlpack did not publish the browser edition"; }
# (The assets are in the edition's asset set, assets.DIGEST/.)
for f in index.html MIRL#CD.EXE site.sha256 assets.*/reader.wasm; do
  compgen -G "$tmp/web-site/$f" >/dev/null || fail "the browser edition lacks $f: $(ls "$tmp/web-site")"
done
MIRL_NPM_DIR="$build/npm/web" node "$source/tests/package/open_site.mjs" "$tmp/web-site" "$tmp" ||
  fail "the packaged browser edition did not run in chromium"
# The reading edition in a folder of the browser edition, linking to it and playing the
# music with its player.
mkdir "$tmp/web-site/reading"
"$tmp/root/usr/bin/mirlpack" html "$source/issue" "$tmp/web-site/reading" --reader-site ../ \
  >"$tmp/html.log" 2>&1 || { cat "$tmp/html.log" >&2; fail "the packaged mirlpack html --reader-site failed"; }
grep -q "the browser edition's player" "$tmp/html.log" ||
  fail "html --reader-site did not find the browser edition's player: $(cat "$tmp/html.log")"
ok=1
echo "the package $(basename "$deb") is complete, lintian-clean and runs"
