#!/usr/bin/env bash
# Installs what the app and the VST3 need, builds those two alone (no tests, no benchmarks), installs the
# VST3 where hosts look (~/.vst3) and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh -DTONEDIAL_BUILD_TESTS=OFF -DTONEDIAL_BUILD_BENCHMARKS=OFF -DTONEDIAL_BUILD_GRAPH_DEV=OFF \
    --target Tonedial_VST3 --target Tonedial_Standalone

bundle="build/Tonedial_artefacts/Release/VST3/Tonedial - RZT 450 Gnarler.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tonedial - RZT 450 Gnarler.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed the VST3 into $HOME/.vst3"

exec "build/Tonedial_artefacts/Release/Standalone/Tonedial - RZT 450 Gnarler"
