#!/usr/bin/env bash
# Installs what is missing, builds, installs the VST3 where hosts look (~/.vst3) and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

bundle="build/Tonedial_artefacts/Release/VST3/Tonedial - RZT 450 Gnarler.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tonedial - RZT 450 Gnarler.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed the VST3 into $HOME/.vst3"

exec "build/Tonedial_artefacts/Release/Standalone/Tonedial - RZT 450 Gnarler"
