#!/usr/bin/env bash
# Installs the archival edition test's npm packages (playwright-core, html-validate, pngjs, and
# chiptune3, the browser edition's music worklet, for the play control)
# exactly as tests/edition/package-lock.json pins them. The browser is Debian's chromium
# (scripts/setup-debian.sh); nothing else is downloaded.
set -euo pipefail
cd "$(dirname "$0")/../tests/edition"
npm ci --no-audit --no-fund
