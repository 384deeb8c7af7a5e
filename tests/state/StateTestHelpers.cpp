/*
 * Builds processors, state documents and WAV files for the state tests and measures what a
 * processor holds or puts out. A processor comes from makePrepared; its saved blob turns into XML
 * through documentOf, can be edited there, and goes back through wrap into the same binary form.
 * Both WAV writers are deterministic, so a test gets the same samples on every run.
 */
#include "StateTestHelpers.h"

#include "product/ProcessorTestHelpers.h"

namespace statetest
{
std::unique_ptr<ToneDialProcessor> makePrepared()
{
    return producttest::makeProcessor (2, 2, 48000.0, 512);
}

std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

juce::File writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 numSamples, int bitsPerSample)
{
    // JUCE's output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) channels, bitsPerSample, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;

    // The seed depends only on the shape: mono with 4800 samples gives 7919 + 4800 = 12719, so
    // equal arguments give equal noise.
    juce::Random random (channels * 7919 + (int) numSamples);
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> block (channels, chunk);

    for (juce::int64 start = 0; start < numSamples; start += chunk)
    {
        const auto n = (int) juce::jmin ((juce::int64) chunk, numSamples - start);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const auto t = (double) (start + i) / sampleRate;
                block.setSample (ch, i, (float) ((random.nextFloat() * 2.0f - 1.0f) * std::exp (-t * (20.0 + ch))));
            }
        writer->writeFromAudioSampleBuffer (block, 0, n);
    }

    return file;
}

// Written byte by byte: JUCE writes no 64-bit WAV files.
juce::File writeWav64Bit (const juce::File& file, juce::uint16 formatTag, bool extensible)
{
    constexpr int numSamples = 4800, channels = 1;
    juce::MemoryOutputStream data;
    for (int i = 0; i < numSamples; ++i)
    {
        // At most 0.5 in size, so the integer form stays within 4.5e18, inside the 64-bit range of
        // about 9.22e18.
        const auto value = std::exp (-i / 200.0) * (i % 2 == 0 ? 0.5 : -0.5);
        if (formatTag == 3)
            data.writeDouble (value);
        else
            data.writeInt64 ((juce::int64) (value * 9.0e18));
    }

    juce::MemoryOutputStream out;
    const auto fmtSize = extensible ? 40 : 16;
    out.write ("RIFF", 4);
    // Counts everything after this field: WAVE, the 12-byte JUNK chunk, then format and data with
    // their 8-byte headers. For 4800 samples and a plain header that is 4 + 12 + 8 + 16 + 8 +
    // 38400 = 38448.
    out.writeInt (4 + 12 + 8 + fmtSize + 8 + (int) data.getDataSize());
    out.write ("WAVE", 4);
    out.write ("JUNK", 4); // a chunk before the format, as some recorders write
    out.writeInt (4);
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (fmtSize);
    out.writeShort ((short) (extensible ? 0xfffe : formatTag));
    out.writeShort (channels);
    out.writeInt (48000);
    out.writeInt (48000 * 8 * channels);
    out.writeShort ((short) (8 * channels));
    out.writeShort (64);
    if (extensible)
    {
        // Valid bits (2), channel mask (4) and a 16-byte GUID that begins with the real format tag
        // make 22; with the 16 + 2 bytes before them, the 40 of fmtSize.
        out.writeShort (22);
        out.writeShort (64);
        out.writeInt (4); // front centre
        const juce::uint8 guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.writeShort ((short) formatTag);
        out.write (guidTail, sizeof (guidTail));
    }
    out.write ("data", 4);
    out.writeInt ((int) data.getDataSize());
    out << data.getMemoryBlock();

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

std::map<juce::String, float> parameterValues (ToneDialProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[withId->getParameterID()] = withId->convertFrom0to1 (withId->getValue());
    return values;
}

float processSome (ToneDialProcessor& processor, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        producttest::fillGuitarLike (buffer, block * 512, 48000.0);
        processor.processBlock (buffer, midi);
        // A NaN is returned at once: jmax would not see it as larger and would lose it behind the
        // earlier peak.
        const auto blockPeak = producttest::peakOrNaN (buffer);
        if (std::isnan (blockPeak))
            return blockPeak;
        peak = juce::jmax (peak, blockPeak);
    }

    return peak;
}

} // namespace statetest
