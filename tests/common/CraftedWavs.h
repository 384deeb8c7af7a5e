#pragma once

// WAV files made byte by byte, as a careless tool or an attacker writes them, for every way an impulse
// response reaches the plug-in (a file, a saved state, an old state naming a file). Plain C++, so that the
// raw VST3 host, which links no JUCE, builds its states from them too.
//
// Each case says what must happen: a file whose audio is sound loads whatever its metadata holds (it is
// never parsed), and one that cannot be used is refused with the reason the user is told. JUCE's own WAV
// reader crashed, looped for ever or allocated without end on many of them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace craftedwav
{
inline void put16 (std::string& s, std::uint32_t v)
{
    s += (char) (v & 0xff);
    s += (char) ((v >> 8) & 0xff);
}

inline void put32 (std::string& s, std::uint32_t v)
{
    put16 (s, v);
    put16 (s, v >> 16);
}

inline void put64 (std::string& s, std::uint64_t v)
{
    put32 (s, (std::uint32_t) v);
    put32 (s, (std::uint32_t) (v >> 32));
}

/** A chunk: id, size (the body's own unless `declared` says otherwise), body and the pad byte of an odd body. */
inline std::string chunk (const char* id, const std::string& body, std::int64_t declared = -1)
{
    std::string s (id, 4);
    put32 (s, declared < 0 ? (std::uint32_t) body.size() : (std::uint32_t) declared);
    s += body;
    if (body.size() % 2 != 0)
        s += '\0';
    return s;
}

/** A format chunk's body; the block align is the frame size `bits` gives unless `blockAlign` says otherwise. */
inline std::string fmtBody (std::uint32_t tag, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits, std::int64_t blockAlign = -1)
{
    const auto align = blockAlign < 0 ? channels * bits / 8 : (std::uint32_t) blockAlign;
    std::string s;
    put16 (s, tag);
    put16 (s, channels);
    put32 (s, rate);
    put32 (s, rate * align);
    put16 (s, align);
    put16 (s, bits);
    return s;
}

/** WAVE_FORMAT_EXTENSIBLE with the standard sub-format GUID of `subFormat` (1 PCM, 3 float); `validBits` of each
    sample's `bits` hold sound (all of them unless said). */
inline std::string extensibleFmtBody (std::uint32_t subFormat, std::uint32_t channels, std::uint32_t rate, std::uint32_t bits,
                                      bool standardGuid = true, std::uint32_t validBits = 0)
{
    auto s = fmtBody (0xfffe, channels, rate, bits);
    put16 (s, 22);
    put16 (s, validBits == 0 ? bits : validBits);
    put32 (s, channels == 1 ? 4u : 3u);
    put32 (s, subFormat);
    const unsigned char tail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    for (auto byte : tail)
        s += (char) (standardGuid ? byte : byte ^ 0x5a);
    return s;
}

inline std::string riff (const std::string& chunks, std::int64_t declared = -1)
{
    std::string s ("RIFF");
    put32 (s, declared < 0 ? (std::uint32_t) (4 + chunks.size()) : (std::uint32_t) declared);
    return s + "WAVE" + chunks;
}

/** RF64: the sizes live in the ds64 chunk, the RIFF size field and (here) the data chunk's say 0xffffffff. */
inline std::string rf64 (const std::string& chunks, std::uint64_t riffSize, std::uint64_t dataSize)
{
    std::string ds64;
    put64 (ds64, riffSize);
    put64 (ds64, dataSize);
    put64 (ds64, 0); // sample count
    put32 (ds64, 0); // table entries
    std::string s ("RF64");
    put32 (s, 0xffffffffu);
    return s + "WAVE" + chunk ("ds64", ds64) + chunks;
}

constexpr std::uint32_t rate = 48000;
constexpr int frames = 4800;

/** The sound of every case that loads: a decaying, alternating click (loud enough to be used). */
inline float sampleAt (int i)
{
    return 0.5f * std::pow (0.995f, (float) i) * (i % 2 == 0 ? 1.0f : -0.7f);
}

inline std::string floatSamples (int count, int channels = 1)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto value = sampleAt (i);
            std::uint32_t bits = 0;
            static_assert (sizeof (bits) == sizeof (value));
            std::memcpy (&bits, &value, sizeof (bits));
            put32 (s, bits);
        }
    return s;
}

inline std::string pcm24Samples (int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
    {
        const auto value = (std::int32_t) std::lround (sampleAt (i) * 8388607.0);
        const auto bits = (std::uint32_t) value;
        s += (char) (bits & 0xff);
        s += (char) ((bits >> 8) & 0xff);
        s += (char) ((bits >> 16) & 0xff);
    }
    return s;
}

/** 24-bit samples in 4-byte containers, in their high three bytes (the low byte `low`). */
inline std::string pcm24In32Samples (int count, char low = 0)
{
    std::string s;
    for (int i = 0; i < count; ++i)
    {
        const auto value = (std::int32_t) std::lround (sampleAt (i) * 8388607.0);
        const auto bits = (std::uint32_t) value;
        s += low;
        s += (char) (bits & 0xff);
        s += (char) ((bits >> 8) & 0xff);
        s += (char) ((bits >> 16) & 0xff);
    }
    return s;
}

inline std::string monoFloatFmt() { return chunk ("fmt ", fmtBody (3, 1, rate, 32)); }
inline std::string monoFloatData() { return chunk ("data", floatSamples (frames)); }

/** A sound mono float WAV with `before` ahead of the format and `after` behind the samples. */
inline std::string soundWav (const std::string& before, const std::string& after = {})
{
    return riff (before + monoFloatFmt() + monoFloatData() + after);
}

inline std::string nested (const char* root, int depth)
{
    std::string s;
    s.reserve ((size_t) depth * 3 + 64);
    s += "<";
    s += root;
    s += ">";
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    return s;
}

inline std::string manyAttributes (int count)
{
    std::string s ("<BWFXML");
    for (int i = 0; i < count; ++i)
        s += " a" + std::to_string (i) + "=\"\"";
    return s + "/>";
}

// A cue list declaring 2^31 - 1 points and holding one.
inline std::string cueBody()
{
    std::string s;
    put32 (s, 0x7fffffffu);
    for (int i = 0; i < 6; ++i)
        put32 (s, (std::uint32_t) i);
    return s;
}

// A sampler chunk declaring 2^31 - 1 loops and holding one.
inline std::string smplBody()
{
    std::string s;
    for (int i = 0; i < 7; ++i)
        put32 (s, 0);
    put32 (s, 0x7fffffffu); // loops
    put32 (s, 0);           // sampler data
    for (int i = 0; i < 6; ++i)
        put32 (s, 0);
    return s;
}

// An associated-data list whose label declares far more than the list, which ends with the file.
inline std::string overrunningAdtl()
{
    std::string labl ("labl");
    put32 (labl, 0x7ffffff0u);
    put32 (labl, 1);
    labl += "label";
    std::string s ("LIST");
    put32 (s, 4000);
    return s + "adtl" + labl;
}

inline std::string junkChunks (int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += chunk ("JUNK", {});
    return s;
}

struct Case
{
    std::string name;
    std::string bytes;
    bool loads = false;  ///< the sound loads: `frames` mono frames of sampleAt
    int loadedFrames = 0;
    std::string reason;  ///< refused: what the user is told; empty for a refusal with an older message of its own
};

// Test names and failures show the case's name, never its bytes.
inline void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

/** The cases; `oggStream` is the body of the Ogg case (a real Ogg Vorbis stream where the test can make one). */
inline std::vector<Case> cases (const std::string& oggStream = "OggS not really")
{
    const auto sound = [] (std::string name, std::string bytes, int loaded = frames) { return Case { std::move (name), std::move (bytes), true, loaded, {} }; };
    const auto refused = [] (std::string name, std::string bytes, std::string reason) { return Case { std::move (name), std::move (bytes), false, 0, std::move (reason) }; };
    const std::string damaged = "Damaged WAV file";

    return {
        // Metadata that JUCE's reader parsed before anything else: never read now.
        sound ("IxmlNested30000Deep", soundWav (chunk ("iXML", nested ("BWFXML", 30000)))),
        sound ("AxmlNested30000Deep", soundWav (chunk ("axml", nested ("ebuCoreMain", 30000)))),
        sound ("IxmlWith300000AttributeNames", soundWav (chunk ("iXML", manyAttributes (300000)))),
        sound ("CueListOf2To31Points", soundWav (chunk ("cue ", cueBody()))),
        sound ("SamplerChunkOf2To31Loops", soundWav (chunk ("smpl", smplBody()))),
        sound ("AdtlListRunningPastTheEndAfterTheSamples", soundWav ({}, overrunningAdtl())),
        sound ("LargeHarmlessMetadata", soundWav (chunk ("bext", std::string (602, 'b')) + chunk ("iXML", "<BWFXML>" + std::string (1 << 20, ' ') + "</BWFXML>"),
                                                  chunk ("LIST", "INFO" + chunk ("ISFT", "a recorder") + chunk ("ICMT", std::string (1 << 20, 'c'))))),

        // Damaged: what follows a chunk is not where it says.
        refused ("AdtlListRunningPastTheEndBeforeTheSamples", riff (overrunningAdtl()), damaged),
        refused ("CueChunkOf2To31Bytes", riff (chunk ("cue ", cueBody(), 0x7fffffffLL) + monoFloatFmt() + monoFloatData()), damaged),
        refused ("SamplerChunkOf2To31Bytes", riff (chunk ("smpl", smplBody(), 0x7fffffffLL) + monoFloatFmt() + monoFloatData()), damaged),
        refused ("InstrumentChunkOf2To31Bytes", riff (chunk ("inst", std::string (7, '\0'), 0x80000000LL) + monoFloatFmt() + monoFloatData()), damaged),
        refused ("CueChunkSizeThatWraps", riff (chunk ("cue ", cueBody(), 0xfffffff8LL) + monoFloatFmt() + monoFloatData()), damaged),
        refused ("FormatChunkSizeThatWraps", riff (chunk ("fmt ", fmtBody (3, 1, rate, 32), 0xfffffffcLL) + monoFloatData()), damaged),
        refused ("TwoThousandChunksBeforeTheFormat", soundWav (junkChunks (2000)), damaged),
        refused ("NoDataChunk", riff (monoFloatFmt()), damaged),
        refused ("NoFormatChunk", riff (monoFloatData()), damaged),
        refused ("DataChunkWithoutAWholeFrame", riff (monoFloatFmt() + chunk ("data", std::string (3, '\0'))), {}),

        // Of a kind the cabinet does not read.
        refused ("Channels1441", riff (chunk ("fmt ", fmtBody (3, 1441, rate, 32)) + chunk ("data", floatSamples (2, 1441))), "WAV of 1441 channels not supported"),
        refused ("Channels65535", riff (chunk ("fmt ", fmtBody (1, 65535, rate, 16)) + chunk ("data", std::string (2u * 65535u, '\1'))),
                 "WAV of 65535 channels not supported"),
        refused ("OggVorbisInWav", riff (chunk ("fmt ", fmtBody (0x674f, 1, rate, 16)) + chunk ("data", oggStream)), "Ogg Vorbis WAV not supported"),
        refused ("Adpcm", riff (chunk ("fmt ", fmtBody (2, 1, rate, 4)) + chunk ("data", std::string (2400, '\x11'))), "ADPCM WAV not supported"),
        refused ("TwelveBitSamples", riff (chunk ("fmt ", fmtBody (1, 1, rate, 12)) + chunk ("data", std::string (7200, '\x22'))), "12-bit WAV not supported"),
        refused ("SampleRateOf1Hz", riff (chunk ("fmt ", fmtBody (3, 1, 1, 32)) + monoFloatData()), "Sample rate of 1 Hz not supported"),
        refused ("ExtensibleOfAnUnknownKind", riff (chunk ("fmt ", extensibleFmtBody (1, 1, rate, 16, false)) + chunk ("data", std::string (9600, '\x22'))),
                 "WAV format not supported"),

        // Unusual but sound.
        sound ("OddChunkWithItsPadByte", soundWav (chunk ("LIST", "INFO\x01"))),
        sound ("RiffSizeThatWraps", riff (monoFloatFmt() + monoFloatData(), 0xffffffffLL)),
        sound ("DataChunkLongerThanTheFile", riff (monoFloatFmt() + chunk ("data", floatSamples (frames), 10 * frames * 4))),
        sound ("DataChunkSizeThatWraps", riff (monoFloatFmt() + chunk ("data", floatSamples (frames), 0xffffffffLL))),
        sound ("DataBeforeTheFormat", riff (monoFloatData() + monoFloatFmt())),
        sound ("Rf64", rf64 (monoFloatFmt() + chunk ("data", floatSamples (frames), 0xffffffffLL), 4 + 36 + 24 + 8 + 4 * frames, 4 * frames)),
        sound ("Rf64WithSizesNear2To64", rf64 (monoFloatFmt() + chunk ("data", floatSamples (frames), 0xffffffffLL), ~0ull, ~0ull - 3)),
        sound ("Extensible24BitPcm", riff (chunk ("fmt ", extensibleFmtBody (1, 1, rate, 24)) + chunk ("data", pcm24Samples (frames)))),
        // Fewer valid bits than the container holds, as WAVE_FORMAT_EXTENSIBLE means them: read as the container.
        sound ("Extensible24ValidBitsIn32BitContainers",
               riff (chunk ("fmt ", extensibleFmtBody (1, 1, rate, 32, true, 24)) + chunk ("data", pcm24In32Samples (frames)))),

        // A block align that is not the frame size the format gives: JUCE's reader would read the frames out of
        // step, as noise, and 6,400 of them where the file holds 4,800.
        refused ("Pcm24InFourByteContainers", riff (chunk ("fmt ", fmtBody (1, 1, rate, 24, 4)) + chunk ("data", pcm24In32Samples (frames))),
                 "24-bit in 32-bit WAV not supported"),
        refused ("StereoPcm24InFourByteContainers", riff (chunk ("fmt ", fmtBody (1, 2, rate, 24, 8)) + chunk ("data", pcm24In32Samples (2 * frames))),
                 "24-bit in 32-bit WAV not supported"),
        refused ("BlockAlignOf0", riff (chunk ("fmt ", fmtBody (1, 1, rate, 24, 0)) + chunk ("data", pcm24Samples (frames))), damaged),
        refused ("BlockAlignOf1", riff (chunk ("fmt ", fmtBody (1, 1, rate, 24, 1)) + chunk ("data", pcm24Samples (frames))), damaged),
        refused ("BlockAlignOf65535", riff (chunk ("fmt ", fmtBody (3, 1, rate, 32, 65535)) + monoFloatData()), damaged),
        refused ("ExtensibleWithBlockAlignOf3For32Bits", riff (chunk ("fmt ", [] { auto body = extensibleFmtBody (3, 1, rate, 32); body[12] = 3; return body; }()) + monoFloatData()), damaged),
    };
}
} // namespace craftedwav
