#include "dsp/cab/CheckedWav.h"

#include <array>
#include <cstring>

namespace qv
{
namespace
{
using Verdict = WavChunkWalk::Verdict;

// What the user is told of a file whose chunks do not add up; the log says which chunk.
constexpr const char* damagedWav = "Damaged WAV file";

juce::uint16 read16 (const unsigned char* p) noexcept
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}

juce::uint32 read32 (const unsigned char* p) noexcept
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::uint64 read64 (const unsigned char* p) noexcept
{
    return (juce::uint64) read32 (p) | ((juce::uint64) read32 (p + 4) << 32);
}

void write16 (unsigned char* p, juce::uint32 value) noexcept
{
    p[0] = (unsigned char) value;
    p[1] = (unsigned char) (value >> 8);
}

void write32 (unsigned char* p, juce::uint32 value) noexcept
{
    write16 (p, value);
    write16 (p + 2, value >> 16);
}

bool isId (const unsigned char* id, const char* name) noexcept
{
    return std::memcmp (id, name, 4) == 0;
}

// A chunk id as it can be printed in a log line.
juce::String idText (const unsigned char* id)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text << (id[i] >= 0x20 && id[i] < 0x7f ? juce::String::charToString ((juce::juce_wchar) id[i])
                                               : "\\x" + juce::String::toHexString ((int) id[i]).paddedLeft ('0', 2));
    return text;
}

juce::String formatName (juce::uint32 tag)
{
    switch (tag)
    {
        case 0x0002: return "ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0050: return "MPEG";
        case 0x0055: return "MP3";
        case 0x674f: case 0x6750: case 0x6751: case 0x676f: case 0x6770: case 0x6771: return "Ogg Vorbis";
        default: return "format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4).toUpperCase();
    }
}

struct Walker
{
    juce::InputStream& stream;
    const int maxChannels;
    WavChunkWalk walk;

    WavChunkWalk refuse (Verdict verdict, const juce::String& reason, const juce::String& detail)
    {
        walk.verdict = verdict;
        walk.reason = reason;
        walk.detail = detail;
        return walk;
    }

    WavChunkWalk damaged (const juce::String& detail) { return refuse (Verdict::unusable, damagedWav, detail); }

    bool refuseFormat (Verdict verdict, const juce::String& reason, const juce::String& detail)
    {
        refuse (verdict, reason, detail);
        return false;
    }

    // Reads exactly numBytes at position; false at the end of the stream.
    bool readAt (juce::int64 position, unsigned char* dest, int numBytes)
    {
        return stream.setPosition (position) && stream.read (dest, numBytes) == numBytes;
    }

    // The format chunk's body (the first 40 bytes of it at most). False when the file is refused for it.
    bool takeFormat (const unsigned char* fmt, juce::uint64 length)
    {
        auto tag = (juce::uint32) read16 (fmt);
        const auto channels = (int) read16 (fmt + 2);
        const auto rate = read32 (fmt + 4);
        const auto bits = (int) read16 (fmt + 14);

        if (tag == 0xfffe)
        {
            // WAVE_FORMAT_EXTENSIBLE: the sub-format's GUID names the sample format; PCM (also JUCE's
            // Ambisonic B-format PCM) and float are read.
            static constexpr std::array<unsigned char, 12> standardTail { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            static constexpr std::array<unsigned char, 12> ambisonicTail { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

            if (length < 40)
                return refuseFormat (Verdict::unusable, damagedWav, "extensible format chunk of " + juce::String (length) + " bytes");

            const auto subFormat = read32 (fmt + 24);

            if (std::memcmp (fmt + 28, standardTail.data(), standardTail.size()) == 0)
                tag = subFormat;
            else if (subFormat == 1 && std::memcmp (fmt + 28, ambisonicTail.data(), ambisonicTail.size()) == 0)
                tag = 1;
            else
                return refuseFormat (Verdict::unusable, "WAV format not supported", "unknown extensible sub-format");
        }

        if (tag != 1 && tag != 3)
            return refuseFormat (Verdict::unusable, formatName (tag) + " WAV not supported", "sample format " + formatName (tag));

        const auto isFloat = tag == 3;

        if (isFloat && bits == 64)
            return refuseFormat (Verdict::float64, "64-bit float WAV not supported", "64-bit float samples");

        if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        {
            const auto kind = juce::String (bits) + (isFloat ? "-bit float" : "-bit");
            return refuseFormat (Verdict::unusable, kind + " WAV not supported", kind + " samples");
        }

        if (channels < 1)
            return refuseFormat (Verdict::unusable, damagedWav, "no channels");

        if (channels > maxChannels)
            return refuseFormat (Verdict::unusable, "WAV of " + juce::String (channels) + " channels not supported",
                                 juce::String (channels) + " channels, at most " + juce::String (maxChannels) + " are read");

        // JUCE's reader takes a frame to be channels x bits / 8 bytes whatever the file says. A file whose
        // frames are laid out otherwise would be read out of step, as noise, and for longer than it is: 24-bit
        // samples in 4-byte containers (whether a sample then sits in the high or the low three bytes, the
        // file does not say), or a block align that is no frame size at all. WAVE_FORMAT_EXTENSIBLE files with
        // fewer valid bits than their containers declare the container as their bits, and are read as such.
        const auto blockAlign = (int) read16 (fmt + 12);
        const auto frameBytes = channels * bits / 8;

        if (blockAlign != frameBytes)
        {
            const auto detail = "block align " + juce::String (blockAlign) + " for " + juce::String (channels) + " channels of "
                                + juce::String (bits) + "-bit samples, which take " + juce::String (frameBytes) + " bytes a frame";

            if (blockAlign > frameBytes && blockAlign % channels == 0 && blockAlign / channels <= 8)
                return refuseFormat (Verdict::unusable,
                                     juce::String (bits) + "-bit in " + juce::String (blockAlign / channels * 8) + "-bit WAV not supported",
                                     detail);

            return refuseFormat (Verdict::unusable, damagedWav, detail);
        }

        if (rate < WavLimits::minSampleRate || rate > WavLimits::maxSampleRate)
            return refuseFormat (Verdict::unusable, "Sample rate of " + juce::String (rate) + " Hz not supported",
                                 "sample rate " + juce::String (rate) + " Hz");

        walk.isFloat = isFloat;
        walk.numChannels = channels;
        walk.bitsPerSample = bits;
        walk.sampleRate = (double) rate;
        return true;
    }

    WavChunkWalk run()
    {
        const auto start = stream.getPosition();
        const auto fileEnd = stream.getTotalLength();
        auto present = [fileEnd] (juce::int64 from) { return (juce::uint64) juce::jmax ((juce::int64) 0, fileEnd - from); };

        unsigned char header[12];
        if (fileEnd < 0 || ! readAt (start, header, 12))
            return refuse (Verdict::notWav, {}, "not a WAV file");

        const auto isRF64 = isId (header, "RF64");
        if (! (isRF64 || isId (header, "RIFF")) || ! isId (header + 8, "WAVE"))
            return refuse (Verdict::notWav, {}, "not a WAV file");

        // The chunks end where the RIFF (or RF64) size says, or with the file when it was cut short.
        auto position = start + 12;
        juce::uint64 riffSize = read32 (header + 4), ds64DataSize = 0;

        if (isRF64)
        {
            // RF64 keeps its 64-bit sizes in a "ds64" chunk, which comes first.
            unsigned char ds64[8 + 28];
            if (! readAt (position, ds64, (int) sizeof (ds64)) || ! isId (ds64, "ds64") || read32 (ds64 + 4) < 28
                || read32 (ds64 + 4) > present (position + 8))
                return damaged ("RF64 file without a sound ds64 chunk");

            riffSize = read64 (ds64 + 8);
            ds64DataSize = read64 (ds64 + 16);
            const auto length = read32 (ds64 + 4);
            position += 8 + (juce::int64) length + (juce::int64) (length & 1);
        }

        const auto chunksEnd = start + 8 + (juce::int64) juce::jmin (riffSize, present (start + 8));
        bool haveFormat = false, haveData = false;
        juce::uint64 declaredData = 0;

        for (int chunk = 0; position + 8 <= chunksEnd; ++chunk)
        {
            if (chunk == WavLimits::maxChunks)
                return damaged ("more than " + juce::String (WavLimits::maxChunks) + " chunks before the samples");

            unsigned char id[8];
            if (! readAt (position, id, 8))
                return damaged ("a chunk header past the end of the file");

            const auto body = position + 8;
            juce::uint64 length = read32 (id + 4);

            if (isId (id, "data") && ! haveData)
            {
                if (isRF64 && ds64DataSize > 0)
                    length = ds64DataSize;

                haveData = true;
                declaredData = length;
                walk.dataStart = body;
                walk.dataBytes = (juce::int64) juce::jmin (length, present (body));

                // A data chunk longer than the file is the file's last: nothing can follow it.
                if (haveFormat || length > present (body))
                    break;
            }
            else if (isId (id, "fmt ") && ! haveFormat)
            {
                if (length < 16 || length > present (body))
                    return damaged ("format chunk of " + juce::String (length) + " bytes");

                unsigned char fmt[40] {};
                if (! readAt (body, fmt, (int) juce::jmin (length, (juce::uint64) sizeof (fmt))))
                    return damaged ("format chunk cut short");

                if (! takeFormat (fmt, length))
                    return walk;

                haveFormat = true;
                if (haveData)
                    break;
            }
            else if (length > present (body))
            {
                // A chunk size that wraps, or one of a file cut short: what follows is not where it says.
                return damaged ("the \"" + idText (id) + "\" chunk of " + juce::String (length) + " bytes runs past the end of the file");
            }

            position = body + (juce::int64) length + (juce::int64) (length & 1);
        }

        if (! haveFormat)
            return damaged ("no format chunk");

        if (! haveData)
            return damaged ("no data chunk");

        // Whole frames only, and no more than a plain RIFF header can declare.
        const auto frameBytes = (juce::int64) (walk.numChannels * walk.bitsPerSample / 8);
        const auto largest = (juce::int64) 0xffffffffu - 36;
        walk.dataBytes = juce::jmin (walk.dataBytes, largest);
        walk.dataBytes -= walk.dataBytes % frameBytes;

        if ((juce::uint64) walk.dataBytes < declaredData)
            walk.detail = "the data chunk declares " + juce::String (declaredData) + " bytes, the file holds "
                        + juce::String (walk.dataBytes) + " of them in whole frames";

        walk.verdict = walk.dataBytes > 0 ? Verdict::usable : Verdict::noSamples;
        return walk;
    }
};

// What the WAV reader is handed: a plain WAV header of our own for the checked format, followed by the
// data chunk's whole frames read from the source. No other chunk of the file is ever seen by the reader.
class FormatAndSamplesView final : public juce::InputStream
{
public:
    FormatAndSamplesView (std::unique_ptr<juce::InputStream> sourceIn, const WavChunkWalk& walk)
        : source (std::move (sourceIn)), dataStart (walk.dataStart), dataBytes (walk.dataBytes)
    {
        const auto frameBytes = (juce::uint32) (walk.numChannels * walk.bitsPerSample / 8);
        const auto rate = (juce::uint32) walk.sampleRate;
        auto* p = header.data();
        std::memcpy (p, "RIFF", 4);
        write32 (p + 4, (juce::uint32) (36 + dataBytes));
        std::memcpy (p + 8, "WAVEfmt ", 8);
        write32 (p + 16, 16);
        write16 (p + 20, walk.isFloat ? 3 : 1);
        write16 (p + 22, (juce::uint32) walk.numChannels);
        write32 (p + 24, rate);
        write32 (p + 28, rate * frameBytes);
        write16 (p + 32, frameBytes);
        write16 (p + 34, (juce::uint32) walk.bitsPerSample);
        std::memcpy (p + 36, "data", 4);
        write32 (p + 40, (juce::uint32) dataBytes);
    }

    juce::int64 getTotalLength() override { return headerBytes + dataBytes; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;

        while (done < maxBytesToRead && position < getTotalLength())
        {
            const auto wanted = (juce::int64) (maxBytesToRead - done);
            int got = 0;

            if (position < headerBytes)
            {
                got = (int) juce::jmin (wanted, headerBytes - position);
                std::memcpy (dest + done, header.data() + position, (size_t) got);
            }
            else
            {
                const auto offset = position - headerBytes;
                if (! source->setPosition (dataStart + offset))
                    break;

                got = source->read (dest + done, (int) juce::jmin (wanted, dataBytes - offset));
                if (got <= 0)
                    break; // the file shrank since it was walked: the reader fills the rest with silence
            }

            position += got;
            done += got;
        }

        return done;
    }

private:
    static constexpr juce::int64 headerBytes = 44;

    std::unique_ptr<juce::InputStream> source;
    const juce::int64 dataStart, dataBytes;
    std::array<unsigned char, (size_t) headerBytes> header {};
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatAndSamplesView)
};
} // namespace

WavChunkWalk walkWavChunks (juce::InputStream& stream, int maxChannels)
{
    return Walker { stream, maxChannels, {} }.run();
}

std::unique_ptr<juce::AudioFormatReader> createCheckedWavReader (std::unique_ptr<juce::InputStream> stream, const WavChunkWalk& walk)
{
    if (stream == nullptr || ! walk.isUsable())
        return nullptr;

    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (new FormatAndSamplesView (std::move (stream), walk), true));
}

} // namespace qv
