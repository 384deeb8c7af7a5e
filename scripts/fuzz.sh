#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz) with clang into build-fuzz/ and runs each on its corpus.
#   scripts/fuzz.sh [seconds per harness, default 60] [harness ...]   (default: every harness)
# TONEDIAL_FUZZ_PARALLEL=<n> runs up to n harnesses at once (default 1; the machine is shared, keep it at 3 or
# fewer); TONEDIAL_JOBS limits the build's parallel jobs. Inputs a harness finds worth keeping go into
# build-fuzz/corpus/<harness>, findings (a sanitizer report, a broken invariant, an input slower than a second)
# into build-fuzz/findings/<harness>; each run's log, with its executions and coverage, is build-fuzz/<harness>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(untrusted_xml state_blob base64_text checked_wav properties_file settings_file wrapper_state)
seconds="${1:-60}"
[ $# -gt 0 ] && shift
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=("${all[@]}")
jobs="${TONEDIAL_JOBS:-$(nproc)}"
parallel="${TONEDIAL_FUZZ_PARALLEL:-1}"

clang="$(command -v clang-14 || command -v clang)"
clangxx="$(command -v clang++-14 || command -v clang++)"

export CCACHE_BASEDIR="$PWD"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$clang" -DCMAKE_CXX_COMPILER="$clangxx" \
    -DTONEDIAL_BUILD_FUZZERS=ON -DTONEDIAL_BUILD_TESTS=OFF -DTONEDIAL_BUILD_BENCHMARKS=OFF -DTONEDIAL_BUILD_GRAPH_DEV=OFF
targets=()
for h in "${harnesses[@]}"; do targets+=(--target "fuzz_$h"); done
cmake --build build-fuzz --parallel "$jobs" "${targets[@]}"

run_one() {
    local h="$1" seconds="$2"
    mkdir -p "build-fuzz/corpus/$h" "build-fuzz/findings/$h"
    # The first corpus folder receives what the run finds worth keeping; the tree's seeds are only read.
    ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1" \
    "build-fuzz/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=4096 -malloc_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$h/" \
        "build-fuzz/corpus/$h" "tests/fuzz/corpus/$h" > "build-fuzz/$h.log" 2>&1
    local status=$?
    echo "$h: exit $status, $(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/$h.log" | tail -1), last: $(grep -E '#[0-9]+.*(cov|DONE)' "build-fuzz/$h.log" | tail -1)"
    return 0
}
export -f run_one

printf '%s\n' "${harnesses[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds"

findings=$(find build-fuzz/findings -type f | wc -l)
echo "findings: $findings (in build-fuzz/findings; fix each, then copy it into tests/fuzz/corpus/<harness>/)"
[ "$findings" -eq 0 ]
