#!/usr/bin/env python3
"""Prints the peak level of each channel of WAV files (RIFF/RF64 with PCM or float samples) in dBFS,
one line per file and channel: <file> <channel> <peak dBFS>; with --rms first, the RMS level instead.
Only the standard library is used."""
import math
import struct
import sys


def read_chunks(data):
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    pos, chunks = 12, {}
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if tag == b"data" and size == 0xFFFFFFFF:  # RF64: the real size is in ds64
            size = struct.unpack("<Q", chunks[b"ds64"][8:16])[0]
        chunks.setdefault(tag, data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return chunks


def channel_samples(path):
    with open(path, "rb") as f:
        chunks = read_chunks(f.read())
    tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", chunks[b"fmt "][:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", chunks[b"fmt "][24:26])[0]
    width = bits // 8
    samples = chunks[b"data"]
    count = len(samples) // width
    if tag == 3 and bits == 32:
        values = struct.unpack("<%df" % count, samples[:count * 4])
    elif tag == 3 and bits == 64:
        values = struct.unpack("<%dd" % count, samples[:count * 8])
    elif tag == 1 and bits == 16:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % count, samples[:count * 2])]
    elif tag == 1 and bits in (24, 32):
        scale = float(1 << (bits - 1))
        values = [int.from_bytes(samples[i:i + width], "little", signed=True) / scale
                  for i in range(0, count * width, width)]
    else:
        raise ValueError("unsupported sample format %d/%d bits" % (tag, bits))
    return channels, values


def channel_peaks(path):
    channels, values = channel_samples(path)
    peaks = [0.0] * channels
    for i, v in enumerate(values):
        if not math.isfinite(v):
            peaks[i % channels] = math.inf
        else:
            peaks[i % channels] = max(peaks[i % channels], abs(v))
    return peaks


def channel_rms(path):
    channels, values = channel_samples(path)
    sums = [0.0] * channels
    for i, v in enumerate(values):
        sums[i % channels] += v * v if math.isfinite(v) else math.inf
    frames = max(1, len(values) // channels)
    return [math.sqrt(s / frames) for s in sums]


def main():
    args = sys.argv[1:]
    rms = bool(args) and args[0] == "--rms"
    for path in args[1:] if rms else args:
        for channel, level in enumerate(channel_rms(path) if rms else channel_peaks(path)):
            db = 20.0 * math.log10(level) if level > 0.0 else -math.inf
            print("%s %d %.2f" % (path, channel, db) if rms else "%s %d %.1f" % (path, channel, db))


if __name__ == "__main__":
    main()
