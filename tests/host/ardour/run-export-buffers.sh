#!/usr/bin/env bash
# Ardour 7 headless exports one session at buffers of 1,024 and 8,192 samples, each after a second of real-time
# playing in the same process, and the two exports must be the same sound sample for sample. The session is a
# mono guitar track with the plug-in (delay and reverb off) and a take of the Dummy backend's sine whose region
# ends 3,840 samples into the export's last cycle at 8,192: Ardour runs that cycle whole, the region's end and
# then silence, and the plug-in once faded the region's end out from the cycle's start.
# Usage: run-export-buffers.sh <bundle.vst3>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bound_db=-90
last_cycle=3840

. "$here/ardour-env.sh"
ardour_prepare "$1"

# The export preset the session script asks for: a 32-bit float WAV at the session's rate, without normalising or
# trimming.
mkdir -p "$HOME/.config/ardour7/export"
cp "$here/export/tonedial-float.format" "$here/export/tonedial-float.preset" "$HOME/.config/ardour7/export/"

session="$scratch/session"
log="$scratch/create.log"
if ! timeout 600 ardour7-lua "$here/export-session.lua" "$session" guitar create >"$log" 2>&1; then
    cat "$log"
    echo "Ardour could not make and record the session" >&2
    exit 1
fi
grep -E '^(PLUGIN_IO|REGION)' "$log"

# Ardour 7.3's export sometimes gives up on its own (also without the plug-in): an export that Ardour reports as
# failed is run again, up to three times. A comparison is never repeated.
exports=()
for buffer in 1024 8192; do
    out="$scratch/export-$buffer"
    for attempt in 1 2 3; do
        rm -rf "$out" && mkdir -p "$out"
        log="$scratch/export-$buffer-$attempt.log"
        if timeout 600 ardour7-lua "$here/export-session.lua" "$session" guitar export "$buffer" "$out" >"$log" 2>&1 \
            && grep -q '^EXPORTED true$' "$log"; then
            break
        fi
        if grep -q '^FAIL' "$log" || [ "$attempt" = 3 ]; then
            cat "$log"
            echo "Ardour's export at a buffer of $buffer failed" >&2
            exit 1
        fi
        echo "Ardour's export at a buffer of $buffer gave up (attempt $attempt); running it again"
    done
    grep -E '^(BLOCK|REGION)' "$log" | sed "s/^/buffer $buffer: /"
    mapfile -t files < <(find "$out" -name '*.wav')
    if [ "${#files[@]}" -ne 1 ]; then
        echo "expected one exported file at a buffer of $buffer, found ${#files[@]}" >&2
        exit 1
    fi
    exports+=("${files[0]}")
done

echo "export at 1,024 against export at 8,192:"
python3 "$here/wav_compare.py" "${exports[0]}" "${exports[1]}" "$bound_db" "$last_cycle"
