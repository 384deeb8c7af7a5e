#!/usr/bin/env bash
# Configures and builds everything (plug-in, app, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
jobs="${TONEDIAL_JOBS:-$(nproc)}"

# The interface fonts are fetched into a cache outside the tree (checked against their known sum).
scripts/fetch-fonts.sh >/dev/null

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build --parallel "$jobs"
