#!/usr/bin/env python3
"""Compares two WAV files sample by sample: wav_compare.py <a.wav> <b.wav> <bound dB> <tail frames>.
Prints the frame counts, the largest difference in dB re the first file's peak (and where), and the peak of each
file's last <tail frames> frames in dBFS. Exits 1 when the files differ in shape or length, when the difference
is not below the bound, or when a file's tail is silent (below -60 dBFS), which would make the comparison prove
nothing there. Only the standard library is used."""
import math
import sys

from wav_peak import channel_samples


def db(value):
    return 20.0 * math.log10(value) if value > 0.0 else -math.inf


def main():
    first, second, bound_db, tail = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    channels_a, a = channel_samples(first)
    channels_b, b = channel_samples(second)
    frames_a, frames_b = len(a) // max(1, channels_a), len(b) // max(1, channels_b)
    print("frames %d and %d, channels %d and %d" % (frames_a, frames_b, channels_a, channels_b))
    if channels_a != channels_b or frames_a != frames_b:
        print("the exports differ in shape", file=sys.stderr)
        return 1

    peak = max(abs(v) for v in a)
    largest, at = 0.0, 0
    for i, (x, y) in enumerate(zip(a, b)):
        if abs(x - y) > largest:
            largest, at = abs(x - y), i // channels_a
    difference_db = db(largest / peak) if peak > 0.0 else math.inf
    tail_peaks = [max(abs(v) for v in values[-tail * channels_a:]) for values in (a, b)]
    print("largest difference %.1f dB re peak (%.1f dBFS) at frame %d; the last %d frames peak at %.1f and %.1f dBFS"
          % (difference_db, db(peak), at, tail, db(tail_peaks[0]), db(tail_peaks[1])))

    status = 0
    if not difference_db < bound_db:
        print("the exports differ by more than %.1f dB re peak" % bound_db, file=sys.stderr)
        status = 1
    if min(tail_peaks) < 10.0 ** (-60.0 / 20.0):
        print("an export is silent in its last %d frames" % tail, file=sys.stderr)
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
