#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

cd "${VELK_BUILD_DIR:-build}"
# GUI tests that need a real window run under a private X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
"${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600
