#!/usr/bin/env bash
# Installs what is missing, builds the reader with the sample issue and opens it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
exec "build/MIRL#CD.EXE" "$@"
