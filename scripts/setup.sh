#!/usr/bin/env bash
# Installs what is missing, builds VELK.vst3, installs it into ~/.vst3 and proves that the
# installed bundle loads and processes audio in the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

bundle="${VELK_BUILD_DIR:-build}/VELK_artefacts/Release/VST3/VELK.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VELK.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/VELK.vst3"

"${VELK_BUILD_DIR:-build}/tools/velk-host" "$HOME/.vst3/VELK.vst3"
