#!/usr/bin/env bash
# Configures and builds into build/: everything the configuration asks for, or only the targets named.
#   scripts/build.sh [-D<option>=<value> ...] [--target <name> ...]
# CMake keeps options between runs: pass the ones that must hold (scripts/run.sh and scripts/test.sh do).
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
jobs="${TONEDIAL_JOBS:-$(nproc)}"

configure_args=()
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --target)
            [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
            targets+=(--target "$2")
            shift 2 ;;
        *)
            configure_args+=("$1")
            shift ;;
    esac
done

# The interface fonts are fetched into a cache outside the tree (checked against their known sum).
scripts/fetch-fonts.sh >/dev/null

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure_args[@]}"
cmake --build build --parallel "$jobs" "${targets[@]}"
