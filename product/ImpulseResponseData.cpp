/*
 * Turns impulse responses into text and back: a buffer is written as a WAV and then as base64, and
 * the way back decodes the text within a byte limit before the WAV is loaded into a buffer. Both
 * directions report failure through an empty result, so callers test for emptiness.
 */
#include "product/ImpulseResponseData.h"

namespace ImpulseResponseData
{
bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= qv::CustomIrLimits::minSampleRate
        && sampleRate <= qv::CustomIrLimits::maxSampleRate;
}

// dest is emptied first and again when decoding fails, so a false result comes with an empty
// block.
bool decodeBase64Text (const juce::String& text, size_t maxBytes, juce::MemoryBlock& dest)
{
    dest.reset();

    const auto dot = text.indexOfChar ('.');

    // The count is plain decimal digits; at most ten of them, so it cannot overflow what we parse it into.
    if (dot <= 0 || dot > 10)
        return false;

    const auto declared = text.substring (0, dot);

    if (! declared.containsOnly ("0123456789"))
        return false;

    const auto declaredBytes = (juce::uint64) declared.getLargeIntValue();
    const auto payloadChars = (juce::uint64) (text.length() - dot - 1);

    // JUCE sizes the block from the declared count, so the count is held against the text first. A
    // character carries six bits: 4 characters hold 3 bytes, and with one byte of slack a count of
    // 4 passes while 5 is refused.
    if (declaredBytes == 0 || declaredBytes > (juce::uint64) maxBytes || declaredBytes > (payloadChars * 6) / 8 + 1)
        return false;

    if (! dest.fromBase64Encoding (text))
    {
        dest.reset();
        return false;
    }

    return true;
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

    if (! ImpulseResponseData::decodeBase64Text (text, ImpulseResponseData::maxEmbeddedWavBytes, block))
    {
        juce::Logger::writeToLog ("Error: the saved IR data does not decode");
        return buffer;
    }

    // Whatever a failed load left in the buffer is dropped, so the caller gets no samples.
    if (! loadDataToBuffer (block.getData(), block.getSize(), buffer, sampleRate))
        buffer.setSize (0, 0);

    return buffer;
}
