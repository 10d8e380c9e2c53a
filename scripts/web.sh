#!/usr/bin/env bash
# The browser edition.
#   scripts/web.sh               installs what is missing, builds the site into build-web/site/
#   scripts/web.sh serve [PORT]  builds it and serves it on http://127.0.0.1:PORT/ (default 8000)
# JOBS=N limits the build's parallel jobs; MIRL_WERROR=ON makes warnings errors.
# The site is one static folder (index.html and its assets, relative links only): any web
# server serves it, under any path. build-web/assets/ holds the same assets without the
# issue: `mirlpack publish --web` copies them for other issues.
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

# MIRL_WEB_INSTALL=0 (the test does this) installs no Debian package.
if [ "${MIRL_WEB_INSTALL:-1}" != 0 ]; then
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
[ -f build/CMakeCache.txt ] || cmake --preset default "${werror[@]}"
cmake --build --preset default -j "$jobs" --target mirlpack mirl_issue

# The page's npm packages, exactly as the lock file pins them.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

# The reader as WebAssembly.
emcmake cmake -S src/host/web -B build-web/wasm "${werror[@]}" >/dev/null
cmake --build build-web/wasm -j "$jobs"

# The assets of every issue's site, then the sample issue's site.
assets=build-web/assets
rm -rf "$assets"
mkdir -p "$assets/music"
cp web/index.html web/page.js web/page.css build-web/wasm/reader.js build-web/wasm/reader.wasm "$assets/"
for f in chiptune3.js chiptune3.worklet.js libopenmpt.worklet.js LICENSE; do
  cp "web/node_modules/chiptune3/$f" "$assets/music/"
done
# The page's own worklet, which plays the module with chiptune3's libopenmpt (chiptune3.js
# stays for the reading edition's play control).
cp web/music.worklet.js "$assets/music/"
rm -rf build-web/site
build/mirlpack publish --web "build/MIRL#CD.EXE" build-web/site --site "$assets"
echo "The browser edition: $root/build-web/site/"

if [ "$command" = serve ]; then
  echo "Serving on http://127.0.0.1:$port/ (Ctrl-C ends)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
