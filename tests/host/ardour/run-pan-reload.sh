#!/usr/bin/env bash
# Ardour 7 headless: a guitar track whose plug-in pans left of centre (normalised 0.3) keeps its pan when the
# session is saved, reloaded, saved again unchanged and reloaded, on a stereo-input track and on a mono one.
# After each step a second track records the guitar track (the Dummy backend's pink noise through it, delay and
# reverb off): the left channel stays louder than the right by the pan law's 10 log10 (0.7 / 0.3) = 3.68 dB in
# every take. A plug-in that announces its own value while Ardour activates or restores it makes Ardour keep
# that value instead of the saved one.
# Usage: run-pan-reload.sh <bundle.vst3>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
expected_db=3.68
tolerance_db=0.2

. "$here/ardour-env.sh"
ardour_prepare "$1"

status=0
for kind in stereo mono; do
    log="$scratch/$kind.log"
    takes=()
    for step in "create" "reload save" "reload"; do
        read -r mode save <<<"$step"
        if ! timeout 600 ardour7-lua "$here/pan-session.lua" "$scratch/$kind" guitar "$mode" "$kind" ${save:-} >"$log" 2>&1; then
            cat "$log"
            echo "Ardour's $step of the $kind session failed" >&2
            exit 1
        fi
        grep -E '^(PLUGIN_IO|PAN)' "$log" | sed "s/^/$kind, $step: /"
        mapfile -t files < <(sed -n 's/^RECORDED Recorder [0-9]* //p' "$log")
        if [ "${#files[@]}" -ne 2 ]; then
            echo "expected a take of two channels after the $kind session's $step, found ${#files[@]}" >&2
            exit 1
        fi
        # <step>: <left dB> <right dB>, the RMS levels of the take's two files.
        levels=$(python3 "$here/wav_peak.py" --rms "${files[@]}" | awk '{ printf " %s", $3 }')
        takes+=("$step:$levels")
    done

    for take in "${takes[@]}"; do
        read -r left right <<<"${take#*:}"
        difference=$(awk -v l="$left" -v r="$right" 'BEGIN { printf "%.2f", l - r }')
        echo "$kind track after $(cut -d: -f1 <<<"$take"): left $left dB, right $right dB, left - right $difference dB"
        if ! awk -v d="$difference" -v e="$expected_db" -v t="$tolerance_db" 'BEGIN { exit !(d > e - t && d < e + t) }'; then
            echo "the $kind track is not panned as saved after $(cut -d: -f1 <<<"$take") (left - right should be $expected_db dB)" >&2
            status=1
        fi
    done
done

exit $status
