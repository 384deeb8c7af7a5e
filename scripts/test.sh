#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite (GUI tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# graph_dev is built here so that it cannot rot unnoticed.
scripts/build.sh -DTONEDIAL_BUILD_GRAPH_DEV=ON

jobs="${TONEDIAL_JOBS:-$(nproc)}"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2560x2048x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
fi
exec ctest --test-dir build --output-on-failure --parallel "$jobs"
