#!/usr/bin/env bash
# Runs every fuzz target, all at once, from the committed seed corpus and the kept regression
# inputs. Fails when a target finds a crash, a hang (over 1 s), an input slower than 100 ms
# when run again alone, or an allocation of more than 8 MiB.
#   scripts/fuzz.sh [ci | seconds per target] [build dir, default build-asan]
#                   [plain build dir that times slow inputs again, default build]
# "ci" (the default) runs a fixed number of inputs from a fixed seed, so that the same tree
# gives the same result on every machine; a number of seconds explores afresh for that long.
# The build dir must be a VELK_FUZZ build (scripts/test-sanitizers.sh makes one). Findings are
# left in <build dir>/fuzz-work/<target>/artifacts; keep a fixed one under
# tests/fuzz/regressions/<input>/ so that its replay test runs it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-ci}"
build="${2:-build-asan}"
plain="${3:-build}"
work="$build/fuzz-work"
slow_ms=100

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp}"

# Inputs per target in the "ci" mode: about half a minute each on a loaded 8-core machine.
ci_runs_for() {
    case "$1" in
        fuzz_favourites) echo 5000 ;;
        fuzz_state) echo 4000 ;;
        fuzz_preset_file) echo 25000 ;;
        fuzz_parameter_text) echo 80000 ;;
        fuzz_naming) echo 150000 ;;
        *) echo 250000 ;;
    esac
}

# The longest input each target is given: the state one reaches past the 64 KiB limit.
max_len_for() {
    case "$1" in
        fuzz_state) echo 70000 ;;
        fuzz_preset_file|fuzz_xml_nesting) echo 16384 ;;
        *) echo 4096 ;;
    esac
}

targets=()
for source in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
done

rm -rf "$work"
pids=()
for target in "${targets[@]}"; do
    input="${target#fuzz_}"
    dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    seeds=("tests/fuzz/corpus/$input")
    [ -d "tests/fuzz/regressions/$input" ] && seeds+=("tests/fuzz/regressions/$input")
    if [ "$mode" = ci ]; then
        budget=(-seed=1 -runs="$(ci_runs_for "$target")" -max_total_time=600)
    else
        budget=(-max_total_time="$mode")
    fi
    (
        cd "$dir"
        exec "../../tests/fuzz/$target" \
            "${budget[@]}" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=8 \
            -max_len="$(max_len_for "$target")" -report_slow_units=0.1 -print_final_stats=1 \
            -artifact_prefix=artifacts/ corpus "${seeds[@]/#/../../../}"
    ) > "$dir/log.txt" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || true
done

printf '%-22s %12s %8s  %s\n' target inputs corpus findings
for target in "${targets[@]}"; do
    dir="$work/$target"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$' || echo '?')"
    corpus="$(find "$dir/corpus" -type f | wc -l)"
    findings=()

    for artifact in "$dir"/artifacts/*; do
        [ -e "$artifact" ] || continue
        name="$(basename "$artifact")"
        case "$name" in
            slow-unit-*)
                # Slow under the sanitizers while all the fuzzers share the machine: timed
                # again alone, in the plain build when there is one.
                if [ -x "$plain/tests/fuzz/replay_$target" ]; then
                    "$plain/tests/fuzz/replay_$target" -max_ms="$slow_ms" "$artifact" > /dev/null 2>&1 \
                        || findings+=("slow (over $slow_ms ms in $plain): $artifact")
                else
                    ms="$("$build/tests/fuzz/$target" "$artifact" 2>&1 | sed -n 's/.*Executed .* in \([0-9]*\) ms/\1/p' | tail -1)"
                    if [ -n "$ms" ] && [ "$ms" -gt "$slow_ms" ]; then
                        findings+=("slow ($ms ms): $artifact")
                    fi
                fi
                ;;
            *)
                findings+=("$artifact")
                ;;
        esac
    done

    if ! grep -q 'Done [0-9]* runs' "$dir/log.txt" && [ ${#findings[@]} -eq 0 ]; then
        findings+=("did not finish: $dir/log.txt")
    fi

    printf '%-22s %12s %8s  %s\n' "$target" "$runs" "$corpus" "${findings[*]:-none}"
    [ ${#findings[@]} -eq 0 ] || failed=1
done

if [ "$failed" -ne 0 ]; then
    echo "Fuzzing found problems; the logs are in $work/<target>/log.txt" >&2
    exit 1
fi
