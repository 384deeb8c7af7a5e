#include "dsp/cab/CustomImpulseResponse.h"
#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/Base64Text.h"

#include <cstring>

namespace qv
{

namespace
{
    CustomIrResult refuse (CustomIrError error, const juce::String& message)
    {
        CustomIrResult result;
        result.error = error;
        result.message = message;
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

        if (! std::isfinite (rate) || rate < CustomIrLimits::minSampleRate || rate > CustomIrLimits::maxSampleRate)
            return refuse (CustomIrError::loadFailed, "Error: Unsupported IR sample rate: " + juce::String (rate));

        if (reader.numChannels < 1 || length <= 0)
            return refuse (CustomIrError::readFailed, "Error: IR file has no samples");

        const auto seconds = (double) length / rate;

        if (seconds > CustomIrLimits::maxSeconds)
            return refuse (CustomIrError::tooLong, "Error: IR too long: " + juce::String (length) + " samples, "
                                                       + juce::String (seconds) + " seconds");

        const auto channels = juce::jmin ((int) reader.numChannels, CustomIrLimits::maxChannels);
        const auto count = (int) juce::jmin ((juce::int64) (rate * CustomIrLimits::usedSeconds), length);

        CustomIrResult result;
        result.ir.samples.setSize (channels, count);
        result.ir.samples.clear();

        if (! reader.read (&result.ir.samples, 0, count, 0, true, channels > 1))
            return refuse (CustomIrError::readFailed, "Error: Unable to read IR file");

        if (! allFinite (result.ir.samples))
            return refuse (CustomIrError::readFailed, "Error: IR file holds samples that are not numbers");

        if (result.ir.samples.getMagnitude (0, count) < CustomIrLimits::minUsablePeak)
            return refuse (CustomIrError::silent, "Error: IR holds no sound: no sample reaches -80 dB");

        result.ir.sampleRate = rate;
        return result;
    }
} // namespace

bool isFloat64Wav (juce::InputStream& stream)
{
    char id[4] {};
    auto readId = [&stream, &id] { return stream.read (id, 4) == 4; };
    auto is = [&id] (const char* name) { return std::memcmp (id, name, 4) == 0; };

    if (! readId() || ! (is ("RIFF") || is ("RF64")))
        return false;

    stream.skipNextBytes (4);

    if (! readId() || ! is ("WAVE"))
        return false;

    // The format chunk usually comes first; a few others (JUNK, ds64, bext) may stand before it.
    for (int chunk = 0; chunk < 64 && readId(); ++chunk)
    {
        const auto size = (juce::uint32) stream.readInt();

        if (is ("fmt "))
        {
            if (size < 16)
                return false;

            const auto format = (juce::uint16) stream.readShort();
            stream.skipNextBytes (12); // channels, rate, bytes per second, block alignment
            const auto bitsPerSample = (juce::uint16) stream.readShort();
            auto isFloat = format == 3;

            // WAVE_FORMAT_EXTENSIBLE: the first field of the sub-format's GUID is the format code.
            if (format == 0xfffe && size >= 40)
            {
                stream.skipNextBytes (8); // extension size, valid bits, channel mask
                isFloat = stream.readInt() == 3;
            }

            return isFloat && bitsPerSample == 64;
        }

        if (! stream.setPosition (stream.getPosition() + size + (size & 1)))
            return false;
    }

    return false;
}

CustomIrResult readCustomImpulseResponseFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile())
        return refuse (CustomIrError::loadFailed, "Error: IR file does not exist");

    juce::String whyNot;
    auto stream = openRegularFile (file, CustomIrLimits::maxFileBytes, whyNot);

    if (stream == nullptr)
        return refuse (CustomIrError::loadFailed, "Error: IR file is not read, " + whyNot);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        // A sound WAV file of a kind JUCE does not read deserves a better answer than "not audio".
        if (auto again = openRegularFile (file, CustomIrLimits::maxFileBytes, whyNot); again != nullptr && isFloat64Wav (*again))
            return refuse (CustomIrError::float64Wav, "Error: IR file is a 64-bit float WAV, which is not supported (WAV files of 8, "
                                                      "16, 24 or 32 bits are)");

        return refuse (CustomIrError::loadFailed, "Error: Unable to create reader for IR file");
    }

    return readFrom (*reader);
}

CustomIrResult decodeImpulseResponseWav (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return refuse (CustomIrError::loadFailed, "Error: IR data is empty");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, numBytes, false), true));

    if (reader == nullptr)
        return refuse (CustomIrError::loadFailed, "Error: Unable to create reader for IR data");

    return readFrom (*reader);
}

juce::MemoryBlock encodeImpulseResponseWav (const ImpulseResponse& ir)
{
    juce::MemoryBlock block;

    if (ir.isEmpty())
        return block;

    juce::WavAudioFormat wav;
    auto* stream = new juce::MemoryOutputStream (block, false);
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
    if (text.isEmpty())
        return {};

    juce::MemoryBlock block;

    if (! decodeBase64Text (text, CustomIrLimits::maxEmbeddedWavBytes, block))
        return refuse (CustomIrError::loadFailed, "Error: Unable to decode the saved IR");

    return decodeImpulseResponseWav (block.getData(), block.getSize());
}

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
