#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
jobs=$(nproc)
cmake --preset default -DMIRL_WERROR=ON
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
