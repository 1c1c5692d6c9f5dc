#!/usr/bin/env bash
# VELK beside the peer a Linux user would otherwise pick for this job: Calf Crusher (LV2, run by
# lv2bench from lilv-utils), on the same machine in one run, alternating. Prints VELK/Calf
# frames-per-second ratios per model and HOLD setting at 512- and 64-frame blocks (48 kHz,
# stereo), then the worst single block of each event as a percentage of the block's duration.
# Prints figures; never fails on speed.
#
#   tools/bench/bench_vs_peer.sh [frames, default 4800000] [rounds, default 3]
#
# Needs the built tree (scripts/build.sh). Installs calf-plugins and lilv-utils with apt-get
# when they are missing (as root); nothing else installs them.
set -euo pipefail
cd "$(dirname "$0")/../.."

frames="${1:-4800000}"
rounds="${2:-3}"
build="${VELK_BUILD_DIR:-build}"
bundle="$build/VELK_artefacts/Release/VST3/VELK.vst3"
driver="$build/tools/velk-bench-hosted"
peer="http://calf.sourceforge.net/plugins/Crusher"

if ! command -v lv2bench >/dev/null 2>&1 || ! lv2ls 2>/dev/null | grep -qx "$peer"; then
    echo "Installing the peer: calf-plugins and lilv-utils" >&2
    apt-get install -y -q calf-plugins lilv-utils >/dev/null
fi

for needed in "$bundle" "$driver"; do
    if [ ! -e "$needed" ]; then
        echo "missing $needed: build first (scripts/build.sh)" >&2
        exit 1
    fi
done

# Frames per second of the peer at its defaults (lv2bench prints "block frames seconds uri").
peer_fps() {
    lv2bench -f -n "$frames" -b "$1" "$peer" | awk -v n="$frames" '$4 ~ /Crusher/ { printf "%.1f\n", n / $3 }'
}

velk_fps() {
    "$driver" "$bundle" throughput "$frames" "$1" "$2" "$3"
}

best() { sort -g | tail -1; }

models=("Linear" "SP-1200" "M.93" "ZX Spectrum 128")
holds=("Off" "Free" "Sync")

echo "VELK / Calf Crusher, frames per second, best of $rounds alternating rounds, $frames frames"
printf "%-18s %-5s %10s %10s\n" "model" "HOLD" "512 block" "64 block"

for model in 0 1 2 3; do
    for hold in 0 1 2; do
        line=$(printf "%-18s %-5s" "${models[$model]}" "${holds[$hold]}")
        for block in 512 64; do
            velk=()
            calf=()
            for ((r = 0; r < rounds; ++r)); do
                calf+=("$(peer_fps "$block")")
                velk+=("$(velk_fps "$block" "$model" "$hold")")
            done
            v=$(printf "%s\n" "${velk[@]}" | best)
            c=$(printf "%s\n" "${calf[@]}" | best)
            line+=$(awk -v v="$v" -v c="$c" 'BEGIN { printf " %9.2fx", v / c }')
        done
        echo "$line"
    done
done

echo
echo "Worst single blocks (percentage of the block's duration; budget 50 %)"
"$driver" "$bundle" events 48000 64
"$driver" "$bundle" events 192000 512
