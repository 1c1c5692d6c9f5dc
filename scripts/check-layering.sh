#!/usr/bin/env bash
# Fails when a folder includes a layer above it. From the bottom up: presets/ and engine/
# (no window code), ui/ (look, palette, in-window menu, opener), browser/, then editor/ on top.
#   scripts/check-layering.sh [source root]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# folder: the folders its files must not include
rules=(
    "presets: engine editor browser ui"
    "engine: editor browser ui"
    "ui: engine presets editor browser"
    "browser: editor"
)

status=0
for rule in "${rules[@]}"; do
    folder=${rule%%:*}
    [ -d "$folder" ] || continue
    for above in ${rule#*:}; do
        if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\.\\./)*${above}/" \
                  --include='*.h' --include='*.cpp' "$folder"); then
            printf '%s/ must not include %s/:\n%s\n' "$folder" "$above" "$hits" >&2
            status=1
        fi
    done
done

[ "$status" -eq 0 ] && echo "Layering holds: no folder includes a layer above it."
exit "$status"
