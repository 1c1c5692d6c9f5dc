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

(cd "${VELK_BUILD_DIR:-build}" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

if [ "$quick" -eq 0 ]; then
    scripts/test-sanitizers.sh "$@"
fi
