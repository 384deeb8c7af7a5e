#include "StateTestHelpers.h"

#include "product/ProcessorTestHelpers.h"

namespace statetest
{
std::unique_ptr<ToneDialProcessor> makePrepared()
{
    return producttest::makeProcessor (2, 2, 48000.0, 512);
}

juce::MemoryBlock saveState (ToneDialProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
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
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned int) channels, bitsPerSample, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;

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
        const auto blockPeak = producttest::peakOrNaN (buffer);
        if (std::isnan (blockPeak))
            return blockPeak;
        peak = juce::jmax (peak, blockPeak);
    }

    return peak;
}

} // namespace statetest
