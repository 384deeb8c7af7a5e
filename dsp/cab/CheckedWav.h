#pragma once

#include <JuceHeader.h>

namespace qv
{

/** What a walk of a WAV file's RIFF chunks found, before any WAV reader looks at the file.

    Impulse responses come from users' folders and from saved states, so their bytes may be damaged or
    crafted. JUCE's WAV reader parses every metadata chunk it meets (iXML and axml as XML, cue, smpl and
    LIST lists by the counts they declare) before it says whether it can read the samples at all, and some of
    those chunks can crash it, keep it looping or make it allocate without end. So the chunks are walked
    here first, with every size checked against the file, and the reader is then handed a view of the file
    that holds only the format and the samples (see openCheckedWav). */
struct WavChunkWalk
{
    enum class Verdict
    {
        usable,
        notWav,     ///< no RIFF or RF64 WAVE file at all
        float64,    ///< 64-bit float samples, which JUCE's reader does not read
        unusable,   ///< damaged, or of a kind the cabinet does not read: `reason` says which
        noSamples   ///< sound in every other respect, but not one whole frame of samples
    };

    Verdict verdict = Verdict::notWav;
    juce::String reason; ///< for the user, short: "WAV of 1441 channels not supported", "Damaged WAV file"
    juce::String detail; ///< for the log: what exactly was found

    // The format, as the view hands it to the reader: PCM (8, 16, 24 or 32 bits) or 32-bit float.
    bool isFloat = false;
    int numChannels = 0, bitsPerSample = 0;
    double sampleRate = 0.0;
    juce::int64 dataStart = 0; ///< where the samples start in the walked stream
    juce::int64 dataBytes = 0; ///< whole frames present in the file, however many the data chunk declares

    bool isUsable() const noexcept { return verdict == Verdict::usable; }
};

struct WavLimits
{
    /** Real files hold a handful of chunks; a long run of tiny ones is no recording, and walking it would
        mean as many reads. */
    static constexpr int maxChunks = 1024;
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 768000.0;
};

/** Walks the chunks of the WAV file that starts at the stream's current position. Reads at most a few
    kilobytes whatever the file holds (chunk headers, the format, an RF64 size table's fixed part), never
    parses metadata, and refuses: more than maxChannels channels, formats other than PCM of 8, 16, 24 or 32
    bits and 32-bit float (also as WAVE_FORMAT_EXTENSIBLE), a block align other than the channels times the
    bytes of a sample (24-bit samples in 4-byte containers among them), rates outside WavLimits, and a file whose format
    or samples cannot be found because a chunk before them runs past the end. A data chunk that declares
    more than the file holds (a recording cut short) gives the whole frames that are there. */
WavChunkWalk walkWavChunks (juce::InputStream& stream, int maxChannels);

/** A WAV reader for a stream that walkWavChunks found usable: it sees a plain WAV file of the format chunk
    and the whole frames of the data chunk, nothing else. Null for a walk that is not usable. */
std::unique_ptr<juce::AudioFormatReader> createCheckedWavReader (std::unique_ptr<juce::InputStream> stream,
                                                                 const WavChunkWalk& walk);

} // namespace qv
