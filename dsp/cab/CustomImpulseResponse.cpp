/*
 * Turns the bytes of a WAV file or of a saved state into a checked impulse response, and a
 * response back into text that can be embedded. Files and memory both end in readWav, which walks
 * the chunks, turns a bad verdict into a refusal and passes its reader to readFrom for the checks
 * on rate, length and samples. Base64 text is decoded first and then takes the in-memory path. A
 * refusal carries an empty response, so callers test ok() first. Trimming is a separate step that
 * no reading function here runs.
 */
#include "dsp/cab/CustomImpulseResponse.h"
#include "dsp/cab/CheckedWav.h"
#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/Base64Text.h"

#include <cstring>
#include <limits>

namespace qv
{

namespace
{
    CustomIrResult refuse (CustomIrError error, const juce::String& message, const juce::String& reason = {})
    {
        CustomIrResult result;
        result.error = error;
        result.message = message;
        result.reason = reason;
        return result;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    return false;
        }

        return true;
    }

    // Shared by files and embedded data: validates the reader and reads the used part.
    CustomIrResult readFrom (juce::AudioFormatReader& reader)
    {
        const auto rate = reader.sampleRate;
        const auto length = reader.lengthInSamples;

        // A NaN rate is false in both comparisons, so isfinite has to catch it before the rate
        // divides the length and sizes the buffer.
        if (! std::isfinite (rate) || rate < CustomIrLimits::minSampleRate || rate > CustomIrLimits::maxSampleRate)
            return refuse (CustomIrError::loadFailed, "Error: Unsupported IR sample rate: " + juce::String (rate));

        if (reader.numChannels < 1 || length <= 0)
            return refuse (CustomIrError::readFailed, "Error: IR file has no samples");

        const auto seconds = (double) length / rate;

        if (seconds > CustomIrLimits::maxSeconds)
            return refuse (CustomIrError::tooLong, "Error: IR too long: " + juce::String (length) + " samples, "
                                                       + juce::String (seconds) + " seconds");

        const auto channels = juce::jmin ((int) reader.numChannels, CustomIrLimits::maxChannels);
        // At least one frame and at most the used second: at 48000 Hz, 10 s of audio gives 48000
        // frames and half a second gives 24000. The top rate of 768000 still fits an int.
        const auto count = (int) juce::jmin ((juce::int64) (rate * CustomIrLimits::usedSeconds), length);

        CustomIrResult result;
        result.ir.samples.setSize (channels, count);
        result.ir.samples.clear();

        if (! reader.read (&result.ir.samples, 0, count, 0, true, channels > 1))
            return refuse (CustomIrError::readFailed, "Error: Unable to read IR file");

        // Has to come before the peak test: a NaN peak compares false with the minimum and would
        // pass as sound.
        if (! allFinite (result.ir.samples))
            return refuse (CustomIrError::readFailed, "Error: IR file holds samples that are not numbers");

        // Only the frames kept are measured, so a file whose sound starts at 1.2 s is refused as
        // silent.
        if (result.ir.samples.getMagnitude (0, count) < CustomIrLimits::minUsablePeak)
            return refuse (CustomIrError::silent, "Error: IR holds no sound: no sample reaches -80 dB");

        result.ir.sampleRate = rate;
        return result;
    }

    // Every WAV, from a file or a saved state, is read so: its chunks are walked first, and JUCE's reader
    // sees only the format and the samples, never a metadata chunk.
    CustomIrResult readWav (std::unique_ptr<juce::InputStream> stream, int maxChannels, const juce::String& what)
    {
        // The walk records dataStart as a position in this stream, so the same stream must go on
        // to the reader.
        const auto walk = walkWavChunks (*stream, maxChannels);

        switch (walk.verdict)
        {
            case WavChunkWalk::Verdict::notWav:
                return refuse (CustomIrError::loadFailed, "Error: Unable to create reader for IR " + what);
            case WavChunkWalk::Verdict::float64:
                return refuse (CustomIrError::float64Wav, "Error: IR " + what + " is a 64-bit float WAV, which is not supported (WAV files of 8, "
                                                          "16, 24 or 32 bits are)");
            case WavChunkWalk::Verdict::noSamples:
                return refuse (CustomIrError::readFailed, "Error: IR " + what + " has no samples");
            case WavChunkWalk::Verdict::unusable:
                return refuse (CustomIrError::unusableWav, "Error: IR " + what + " refused, " + walk.reason + ": " + walk.detail, walk.reason);
            case WavChunkWalk::Verdict::usable:
                break;
        }

        if (walk.detail.isNotEmpty())
            juce::Logger::writeToLog ("IR " + what + " cut short: " + walk.detail);

        auto reader = createCheckedWavReader (std::move (stream), walk);

        if (reader == nullptr)
            return refuse (CustomIrError::loadFailed, "Error: Unable to create reader for IR " + what);

        return readFrom (*reader);
    }
} // namespace

bool isFloat64Wav (juce::InputStream& stream)
{
    return walkWavChunks (stream, std::numeric_limits<int>::max()).verdict == WavChunkWalk::Verdict::float64;
}

bool startsAsWav (juce::InputStream& stream)
{
    char header[12] {};
    // Fewer than twelve bytes is no WAV, and bytes 4 to 7, the size, are not compared. The read
    // moves the stream on, so a walk afterwards needs it put back.
    return stream.read (header, 12) == 12 && (std::memcmp (header, "RIFF", 4) == 0 || std::memcmp (header, "RF64", 4) == 0)
        && std::memcmp (header + 8, "WAVE", 4) == 0;
}

CustomIrResult readCustomImpulseResponseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return refuse (CustomIrError::loadFailed, "Error: IR file does not exist");

    juce::String whyNot;
    auto stream = openRegularFile (file, CustomIrLimits::maxFileBytes, whyNot);

    if (stream == nullptr)
        return refuse (CustomIrError::loadFailed, "Error: IR file is not read, " + whyNot);

    // The channel limit differs from that for embedded data: a six-channel file passes and gives
    // its first two channels, while six channels in memory are refused.
    return readWav (std::move (stream), CustomIrLimits::maxFileChannels, "file");
}

CustomIrResult decodeImpulseResponseWav (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return refuse (CustomIrError::loadFailed, "Error: IR data is empty");

    // The stream reads data in place without a copy, so data must stay valid during this call; the
    // result holds its own samples.
    return readWav (std::make_unique<juce::MemoryInputStream> (data, numBytes, false), CustomIrLimits::maxChannels, "data");
}

double sampleRateOfWav (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return 0.0;

    juce::MemoryInputStream stream (data, numBytes, false);
    const auto walk = walkWavChunks (stream, CustomIrLimits::maxChannels);
    return walk.isUsable() ? walk.sampleRate : 0.0;
}

juce::MemoryBlock encodeImpulseResponseWav (const ImpulseResponse& ir)
{
    juce::MemoryBlock block;

    if (ir.isEmpty())
        return block;

    juce::WavAudioFormat wav;
    auto* stream = new juce::MemoryOutputStream (block, false);
    // On success the writer owns the stream and deletes it; on null it is still ours, hence the
    // delete below.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, ir.sampleRate, 1, 32, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (ir.samples, 0, ir.samples.getNumSamples());
    writer.reset(); // flushes the header into the block
    return block;
}

juce::String impulseResponseToBase64 (const ImpulseResponse& ir)
{
    const auto block = encodeImpulseResponseWav (ir);
    return block.isEmpty() ? juce::String() : block.toBase64Encoding();
}

CustomIrResult impulseResponseFromBase64 (const juce::String& text)
{
    // No error and an empty response: ok() is true, so callers need ir.isEmpty() to tell this from
    // a real response.
    if (text.isEmpty())
        return {};

    juce::MemoryBlock block;

    if (! decodeBase64Text (text, CustomIrLimits::maxEmbeddedWavBytes, block))
        return refuse (CustomIrError::loadFailed, "Error: Unable to decode the saved IR");

    return decodeImpulseResponseWav (block.getData(), block.getSize());
}

// Finds the earliest loud sample and the shortest quiet tail over the channels, then copies that
// one span from each, which keeps them aligned in time. With 10 frames, one channel loud from 3 to
// 6 and another from 2 to 5, start is 2 and tail 3, leaving the 5 frames 2 to 6. Replacing the
// buffer allocates and invalidates pointers into the old one.
void trimImpulseResponse (juce::AudioBuffer<float>& ir, float threshold)
{
    const auto numChannels = ir.getNumChannels();
    const auto numSamples = ir.getNumSamples();

    if (numChannels == 0 || numSamples == 0)
        return;

    auto start = numSamples;
    auto tail = numSamples;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* s = ir.getReadPointer (ch);
        int first = numSamples;
        int last = -1;

        for (int i = 0; i < numSamples; ++i)
        {
            if (std::abs (s[i]) >= threshold)
            {
                if (first == numSamples)
                    first = i;

                last = i;
            }
        }

        start = juce::jmin (start, first);
        // A channel that never reaches the threshold gives numSamples for both values, so it
        // leaves the span set by the others alone.
        tail = juce::jmin (tail, last < 0 ? numSamples : numSamples - 1 - last);
    }

    if (start == numSamples)
    {
        ir.setSize (numChannels, 1);
        ir.clear();
        return;
    }

    const auto newLength = juce::jmax (1, numSamples - start - tail);
    juce::AudioBuffer<float> trimmed (numChannels, newLength);

    for (int ch = 0; ch < numChannels; ++ch)
        trimmed.copyFrom (ch, 0, ir, ch, start, newLength);

    ir = std::move (trimmed);
}

} // namespace qv
