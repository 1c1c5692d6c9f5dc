#!/usr/bin/env bash
# Configures and builds everything into build/ (Release, Ninja, ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "${VELK_BUILD_DIR:-build}" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "${VELK_BUILD_DIR:-build}" --parallel "$(nproc)"
