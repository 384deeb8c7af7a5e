#!/usr/bin/env bash
# Ardour 7 headless with the built bundle on a mono guitar track, as a guitarist first tries it: the Dummy
# backend's "Sine Wave" input feeds the track, a second track records the track's outputs, and both recorded
# channels must carry sound. Ardour sets the plug-in up as mono in / stereo out and passes two input channels.
# Usage: run-mono-track.sh <bundle.vst3>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds=3
# The backend picks the sine's frequency at random (20 Hz to 9.6 kHz, at -18 dBFS): the lowest come out of
# amplifier and cabinet near -40 dBFS, while a plug-in handed a blank input records about -156 dBFS.
# Anything quieter than this on a channel counts as silence.
threshold_db=-80

. "$here/ardour-env.sh"
ardour_prepare "$1"

log="$scratch/ardour.log"
if ! timeout 600 ardour7-lua "$here/mono-track-session.lua" "$scratch/session" mono "$seconds" >"$log" 2>&1; then
    cat "$log"
    echo "Ardour's session run failed" >&2
    exit 1
fi

grep -E '^(INPUT|PLUGIN_IO|TRACK_IO|RECORDED|FAIL)' "$log" || true
status=0

if ! grep -q '^PLUGIN_IO in=1 out=2$' "$log"; then
    echo "Ardour did not set the plug-in up as mono in / stereo out" >&2
    status=1
fi
if grep -q 'Adding connection' "$log"; then
    echo "the plug-in printed connection failures while Ardour set it up:" >&2
    grep -A1 'Adding connection' "$log" >&2
    status=1
fi

mapfile -t recorded < <(sed -n 's/^RECORDED Recorder [0-9]* //p' "$log")
if [ "${#recorded[@]}" -ne 2 ]; then
    echo "expected the recorder track to hold two recorded channels, found ${#recorded[@]}" >&2
    exit 1
fi

while read -r file channel peak; do
    echo "recorded $(basename "$file") channel $channel: peak $peak dBFS"
    if ! awk -v p="$peak" -v t="$threshold_db" 'BEGIN { exit !(p != "inf" && p > t) }'; then
        echo "$(basename "$file") is silent or not finite (peak $peak dBFS)" >&2
        status=1
    fi
done < <(python3 "$here/wav_peak.py" "${recorded[@]}")

exit $status
