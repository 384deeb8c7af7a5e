/*
 * Stores an audio buffer as Base64 WAV text for a saved state and reads it back at a wanted rate,
 * with a failure on either way giving an empty result.
 */
#include "dsp/cab/ImpulseResponseData.h"

namespace ImpulseResponseData
{
bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= qv::CustomIrLimits::minSampleRate
        && sampleRate <= qv::CustomIrLimits::maxSampleRate;
}
} // namespace ImpulseResponseData

juce::String audioBufferToBase64 (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;

    if (! saveBufferToMemoryBlock<32> (buffer, block, sampleRate, wav) || block.isEmpty())
        return {};

    return block.toBase64Encoding();
}

juce::AudioBuffer<float> base64ToAudioBuffer (const juce::String& text, double sampleRate)
{
    juce::AudioBuffer<float> buffer;

    if (text.isEmpty())
        return buffer;

    juce::MemoryBlock block;

    if (! qv::decodeBase64Text (text, ImpulseResponseData::maxEmbeddedWavBytes, block))
    {
        juce::Logger::writeToLog ("Error: the saved IR data does not decode");
        return buffer;
    }

    // The WAV's own rate is resampled to sampleRate: stored at 96000 and wanted at 48000, the
    // ratio is 2. A refusal gives an empty buffer.
    if (! loadDataToBuffer (block.getData(), block.getSize(), buffer, sampleRate))
        buffer.setSize (0, 0);

    return buffer;
}
