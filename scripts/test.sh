#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the sanitizer and fuzzing stages
# (scripts/test-sanitizers.sh, which takes its own arguments). --quick skips those.
#   scripts/test.sh [--quick | sanitizer-stage arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    shift
fi

scripts/install-deps.sh
scripts/build.sh

# GUI tests that need a real window run under a private X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
(cd "${VELK_BUILD_DIR:-build}" && "${run[@]}" ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

if [ "$quick" -eq 0 ]; then
    scripts/test-sanitizers.sh "$@"
fi
