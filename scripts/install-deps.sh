#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing. Safe to run repeatedly.
#   scripts/install-deps.sh          what building and running the app and the VST3 need
#   scripts/install-deps.sh --tests  that, plus what the tests and the benchmarks need
set -euo pipefail

with_tests=false
case "${1:-}" in
    "") ;;
    --tests) with_tests=true ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

app_packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source nlohmann-json3-dev libxsimd-dev xtl-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl-dev
    libcurl4-gnutls-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    # The tuner's digital face; Montserrat comes through npm (scripts/fetch-fonts.sh).
    fonts-dseg
    # The build draws the interface's pictures (tools/artwork) and the resource tables (tools/uiart).
    python3 python3-numpy python3-scipy python3-cairo python3-pil python3-fonttools
    # The app opens web addresses, folders and files through xdg-open.
    xdg-utils
)

test_packages=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # GUI tests and the app's own tests run on an X server of their own, some under openbox; a few click
    # through the server itself (XTest).
    xvfb xauth openbox libxtst-dev
    # The host tests run the plug-in in Ardour headless (ardour7-lua, the Dummy backend).
    ardour
    # The app footprint bench and a device test play through JACK's dummy driver (jackd, jack_wait, ...).
    jackd2
)

packages=("${app_packages[@]}")
if $with_tests; then
    packages+=("${test_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

# scripts/fetch-fonts.sh uses npm; any npm will do (Node's own packages bring one).
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
