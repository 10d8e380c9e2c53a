#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; checks that every
# JavaScript file parses; then the same tests built optimised (the Release preset the
# benchmarks use) and with AddressSanitizer and UndefinedBehaviorSanitizer, and a short
# fixed-seed run of every fuzz target (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
# The archival edition's browser test: its npm packages, from the lock file. Here the test
# must run: without node, its packages or the browser it fails instead of skipping.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: nodejs npm (the browser tests run under node)"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nodejs npm
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "test.sh: $tool is missing (node and npm are needed for the browser tests)" >&2; exit 1; }
done
# The C++ sources are formatted with .clang-format (scripts/format.sh formats them).
scripts/format.sh --check
# The browser tests' npm trees, from their lock files, into each build tree that runs them
# (npm's cache there too: nothing in the source tree or ~/.npm).
scripts/edition-deps.sh build
scripts/edition-deps.sh build-release
scripts/edition-deps.sh build-asan
export MIRL_REQUIRE_BROWSER=1
jobs=$(nproc)
cmake --preset default -DMIRL_WERROR=ON
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
scripts/check-js.sh build

cmake --preset release -DMIRL_WERROR=ON
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset asan -DMIRL_WERROR=ON
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The Windows build (MinGW-w64): its libraries from Debian's sources, built once into
# build-windows/deps; its tests under Wine (its own prefix in build-windows/wine), among them
# its reader and packer against the Linux build above; then the zip. No wineserver is left.
MIRL_JOBS=$jobs scripts/windows-deps.sh build-windows
trap 'scripts/wine.sh --stop' EXIT
cmake --preset windows -DMIRL_WERROR=ON
cmake --build --preset windows -j "$jobs"
# Under Wine a program now and then fails to start when many start at once (it ends at once
# with no output, seen about once in 800 starts): a test that fails is run once more, and the
# run's output still shows the first failure.
ctest --preset windows -j "$jobs" --repeat until-pass:2
cmake --build --preset windows --target windows_zip
scripts/windows-zip-check.sh
scripts/wine.sh --stop
trap - EXIT

cmake --preset fuzz -DMIRL_WERROR=ON
cmake --build --preset fuzz -j "$jobs"
scripts/fuzz-smoke.sh build-fuzz 2000
