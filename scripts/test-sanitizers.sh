#!/usr/bin/env bash
# The sanitizer and fuzzing stages of the test run, each in its own build folder (clang):
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer with libFuzzer coverage: the unit
#               and concurrency tests and the replay of every kept fuzz input, then every fuzz
#               target for a while (tests/sanitizers/ubsan.supp: the framework's own UB)
#   build-tsan  ThreadSanitizer: the concurrency tests (the soak) and the bank scan thread's
#               tests, built while the fuzzers run
# Longer runs on demand:
#   scripts/test-sanitizers.sh [--fuzz-seconds N] [--soak-seconds N (25)]
# Without --fuzz-seconds the fuzzers run a fixed number of inputs from a fixed seed (scripts/fuzz.sh ci).
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=ci
soak_seconds=25

# Tests outside tests/concurrency that run threads of their own, also run under TSan.
tsan_targets=(velk_concurrency_tests test_bank_index test_browser)
tsan_filter='^(ScanFixture\.|BrowserFixture\.(EditorClosesAtOnceWithAScanRunning|ASlowPassIsLeftToEndAlone)$)'

while [ $# -gt 0 ]; do
    case "$1" in
        --fuzz-seconds) fuzz_seconds="$2"; shift 2 ;;
        --soak-seconds) soak_seconds="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

export CCACHE_SLOPPINESS=time_macros
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs="$(nproc)"

configure() {
    local dir="$1"; shift
    mkdir -p "$dir"
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" > "$dir/configure.log" 2>&1 \
        || { cat "$dir/configure.log" >&2; exit 1; }
}

# GUI tests that need a real window run under a private X server.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    run=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi

started=$SECONDS
stage() { echo "== $1 (at $((SECONDS - started)) s)"; }

stage "AddressSanitizer + UndefinedBehaviorSanitizer: build"
configure build-asan -DVELK_SANITIZE=address,undefined -DVELK_FUZZ=ON
cmake --build build-asan --parallel "$jobs" --target velk_unit_tests velk_concurrency_tests velk_fuzz_replays velk_fuzz_targets

stage "AddressSanitizer + UndefinedBehaviorSanitizer: unit and concurrency tests, kept fuzz inputs"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
(cd build-asan && "${run[@]}" ctest -L 'unit|concurrency|fuzz' --output-on-failure --parallel "$jobs" --timeout 600)

stage "ThreadSanitizer: build (in the background) while the fuzzers run ($fuzz_seconds)"
configure build-tsan -DVELK_SANITIZE=thread
cmake --build build-tsan --parallel "$jobs" --target "${tsan_targets[@]}" > build-tsan/build.log 2>&1 &
tsan_build=$!

fuzz_status=0
scripts/fuzz.sh "$fuzz_seconds" build-asan "${VELK_BUILD_DIR:-build}" || fuzz_status=$?

if ! wait "$tsan_build"; then
    cat build-tsan/build.log >&2
    exit 1
fi

stage "ThreadSanitizer: concurrency tests, soak of $soak_seconds s"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/sanitizers/tsan.supp"
(cd build-tsan && ctest -R "$tsan_filter" --output-on-failure --parallel "$jobs" --timeout 600)
(cd build-tsan && VELK_SOAK_SECONDS="$soak_seconds" ctest -L concurrency --output-on-failure --timeout 1800)
grep -h "^soak:" build-tsan/Testing/Temporary/LastTest.log || true

stage "done"
exit "$fuzz_status"
