# Sourced by the Ardour tests. ardour_prepare <bundle.vst3> checks for Ardour's headless Lua host and its VST3
# scanner (without them the test ends with 77, which CTest counts as skipped), gives the run a home of its own
# (Ardour and the plug-in keep their settings and caches under HOME) with the bundle in ~/.vst3, and writes
# Ardour's plug-in cache with the scanner, as the GUI would on start: the headless session reads the cache only.
# It sets $scratch, a folder removed when the script exits, and runs without an X display.
ardour_prepare() {
    local bundle
    bundle="$(realpath "$1")"

    if ! command -v ardour7-lua >/dev/null; then
        echo "skipped: ardour7-lua is missing; install Debian's ardour package (scripts/install-deps.sh --tests)" >&2
        exit 77
    fi
    local scanner
    scanner=$(ls /usr/lib/ardour7/ardour-vst3-scanner 2>/dev/null || true)
    if [ -z "$scanner" ]; then
        echo "skipped: Ardour's VST3 scanner is missing (/usr/lib/ardour7/ardour-vst3-scanner)" >&2
        exit 77
    fi

    # Headless, as on a server, on a display that does not exist: nothing in the run can reach an X server of
    # somebody else's, which may go away mid-run (without DISPLAY, JUCE as installed connects to ":0").
    export DISPLAY=:65535

    scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessik-ardour-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    export HOME="$scratch/home"
    mkdir -p "$HOME/.vst3"
    ln -s "$bundle" "$HOME/.vst3/$(basename "$bundle")"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$HOME/.vst3/$(basename "$bundle")"
}
