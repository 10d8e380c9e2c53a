#!/usr/bin/env bash
# The browser edition.
#   scripts/web.sh               installs what is missing, builds the site into build-web/site/
#   scripts/web.sh serve [PORT]  builds it and serves it on http://127.0.0.1:PORT/ (default 8000)
# JOBS=N limits the build's parallel jobs; MIRL_WERROR=ON makes warnings errors.
# The site is one static folder (index.html and its assets, relative links only): any web
# server serves it, under any path. build-web/assets/ holds the same assets without the
# issue: `mirlpack publish --web` copies them for other issues.
#
# The browser test (tests/web/run_site_test.sh) builds inside its own build tree instead:
#   MIRL_WEB_DIR      the output folder (wasm/, assets/, site/; default build-web)
#   MIRL_NPM_DIR      the installed web/ npm tree (default build/npm/web, which
#                     scripts/edition-deps.sh installs)
#   MIRL_PACKER, MIRL_PROGRAM   a built mirlpack and program file: the default preset is
#                     then neither configured nor built
#   MIRL_WEB_INSTALL=0          installs nothing (no Debian package, no npm tree)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

command=${1:-build}
case "$command" in
  build|serve) ;;
  *) echo "usage: scripts/web.sh [serve [PORT]]" >&2; exit 2 ;;
esac
port=${2:-8000}
if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "scripts/web.sh: the port must be a number from 1 to 65535, not '$port'" >&2
  exit 2
fi

out=${MIRL_WEB_DIR:-build-web}
npm_dir=${MIRL_NPM_DIR:-build/npm/web}
install=${MIRL_WEB_INSTALL:-1}
if [ "$install" != 0 ]; then
  scripts/setup-debian.sh
  if ! command -v npm >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends nodejs npm
  fi
fi
# Debian's emcc runs its tools under Debian's node and finds their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${JOBS:-$(nproc)}
# MIRL_WERROR, when set, is passed on; unset, each build keeps what it was configured with.
werror=(${MIRL_WERROR:+-DMIRL_WERROR=$MIRL_WERROR})

# The native packer and the sample issue's program file.
if [ -n "${MIRL_PACKER:-}" ]; then
  packer=$MIRL_PACKER program=${MIRL_PROGRAM:?MIRL_PROGRAM names the program file to publish}
else
  [ -f build/CMakeCache.txt ] || cmake --preset default "${werror[@]}"
  cmake --build --preset default -j "$jobs" --target mirlpack mirl_issue
  packer=build/mirlpack program="build/MIRL#CD.EXE"
fi

# The page's npm packages, exactly as the lock file pins them.
if [ "$install" != 0 ]; then
  scripts/edition-deps.sh build
fi
modules="$npm_dir/node_modules"
if [ ! -f "$modules/.package-lock.json" ] || ! cmp -s web/package-lock.json "$npm_dir/package-lock.json"; then
  echo "scripts/web.sh: $modules is missing or older than web/package-lock.json (scripts/edition-deps.sh installs it)" >&2
  exit 3
fi

# The reader as WebAssembly.
if ! command -v emcmake >/dev/null; then
  echo "scripts/web.sh: Emscripten (emcmake) is missing (scripts/setup-debian.sh installs it)" >&2
  exit 3
fi
emcmake cmake -S src/host/web -B "$out/wasm" "${werror[@]}" >/dev/null
cmake --build "$out/wasm" -j "$jobs"

# The assets of every issue's site, then the sample issue's site.
assets=$out/assets
rm -rf "$assets"
mkdir -p "$assets/music" "$assets/zip" "$assets/icons"
cp web/index.html web/page.js web/page.css web/drive.js web/exports.js web/touch.js web/offline.js \
  web/shelf.js web/library.js web/library.css \
  "$out/wasm/reader.js" "$out/wasm/reader.wasm" "$assets/"
cp install/icons/mirlcd-32.png install/icons/mirlcd-128.png install/icons/mirlcd-256.png "$assets/icons/"
for f in chiptune3.js chiptune3.worklet.js libopenmpt.worklet.js LICENSE; do
  cp "$modules/chiptune3/$f" "$assets/music/"
done
# The page's own worklet, which plays the module with chiptune3's libopenmpt (chiptune3.js
# stays for the reading edition's play control).
cp web/music.worklet.js "$assets/music/"
# fflate writes the zip of the exports.
cp "$modules/fflate/esm/browser.js" "$assets/zip/fflate.js"
cp "$modules/fflate/LICENSE" "$assets/zip/LICENSE"
rm -rf "$out/site"
"$packer" publish --web "$program" "$out/site" --site "$assets"
echo "The browser edition: $(cd "$out/site" && pwd)/"

if [ "$command" = serve ]; then
  echo "Serving on http://127.0.0.1:$port/ (Ctrl-C ends)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out/site"
fi
