#!/usr/bin/env bash
# Installs what is missing (the app's packages and the test tools), builds everything (app, VST3, tests,
# benchmarks, graph_dev) and runs the whole test suite (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --tests
# Every option is given: a build folder that scripts/run.sh configured (no tests, no benchmarks) comes back
# to the full build. graph_dev is built here so that it cannot rot unnoticed.
scripts/build.sh -DTONEDIAL_BUILD_TESTS=ON -DTONEDIAL_BUILD_BENCHMARKS=ON -DTONEDIAL_BUILD_GRAPH_DEV=ON

jobs="${TONEDIAL_JOBS:-$(nproc)}"

# The build above uses Ninja, which would hide a dependency only the Makefile generator misses (the test-art
# table once failed there on a clean tree): CMake's default generator builds the table and a program that
# reads it from clean, in parallel, in one go.
makefiles_build="$(mktemp -d)"
trap 'rm -rf "$makefiles_build"' EXIT
cmake -S . -B "$makefiles_build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$makefiles_build" --target uiart_lookup_tests --parallel "$((jobs * 2))"
rm -rf "$makefiles_build"

# -noreset: an X server resets whenever its last client leaves, and a test that connects meanwhile is turned
# away ("connection reset by peer") and skips as if there were no screen; with the suite's jobs the server now
# and then has no client for a moment.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 2560x2048x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
fi
exec ctest --test-dir build --output-on-failure --parallel "$jobs"
