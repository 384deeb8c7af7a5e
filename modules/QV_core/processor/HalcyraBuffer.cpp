/*
 * Sizes and silences a working buffer, fills it from a source as a mono sum, channel for channel
 * or resampled, and copies blocks out to one or two channels. The plain copies take their length
 * from the receiving buffer, so it must be sized first and the source must hold at least that many
 * samples. Resampling instead derives the length from the source and the ratio.
 */
#include "HalcyraBuffer.h"

void HalcyraBuffer::setBufferConfig (int numSamples, int numChannels)
{
    const bool sameShape = buffer.getNumSamples() == numSamples && buffer.getNumChannels() == numChannels;
    if (! sameShape)
        buffer.setSize (numChannels, numSamples, false, true, true);

    // Any write access drops JUCE's cleared flag, so a buffer untouched since its last clear is
    // not zeroed again.
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void HalcyraBuffer::makeMonoFromStereo (juce::AudioBuffer<float>& source)
{
    jassert (source.getNumChannels() >= 2);
    // 10^-0.3 is about 0.501, so two identical full-scale channels sum to about 1.002.
    const auto minus6dB = std::pow (10.0f, -0.3f);
    source.applyGain (minus6dB);

    const auto numSamples = buffer.getNumSamples();
    buffer.copyFrom (0, 0, source, 0, 0, numSamples);
    buffer.addFrom (0, 0, source, 1, 0, numSamples);
}

void HalcyraBuffer::copyAdaptiveFrom (juce::AudioBuffer<float>& source)
{
    const auto numSamples = buffer.getNumSamples();
    buffer.copyFrom (0, 0, source, 0, 0, numSamples);
    if (buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, source, 1, 0, numSamples);
}

void HalcyraBuffer::loadResampled (double ratio, juce::AudioBuffer<float>& source)
{
    // The resize drops the old content before the source is read, so source must not be this
    // object's own buffer.
    buffer.setSize (source.getNumChannels(), qv::detail::resampledLength (source.getNumSamples(), ratio), false, true, false);
    buffer.clear();
    qv::detail::resampleChannels (source, buffer, ratio);
}

void copyBufferForAllChannelConfigsFromTo (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const auto numSamples = destination.getNumSamples();
    destination.copyFrom (0, 0, source, 0, 0, numSamples);

    if (destination.getNumChannels() >= 2)
        destination.copyFrom (1, 0, source, source.getNumChannels() >= 2 ? 1 : 0, 0, numSamples);
    else if (source.getNumChannels() >= 2)
        destination.addFrom (0, 0, source, 1, 0, numSamples);
}

namespace qv::detail
{
int resampledLength (int sourceSamples, double ratio) noexcept
{
    // The negated comparison also catches NaN, which every ordered comparison rejects.
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        return 0;

    // A hair of tolerance keeps exact ratios exact: 48000 samples at 48000/44100 are 44100, not 44099.
    const auto length = (double) sourceSamples / ratio + 1.0e-9;
    return length < 1.0 ? 0 : (int) std::min (length, (double) std::numeric_limits<int>::max());
}

void resampleChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double ratio)
{
    const auto numOut = destination.getNumSamples();
    // Returning here leaves the destination as it was, so callers clear it beforehand to get
    // silence.
    if (numOut <= 0 || source.hasBeenCleared())
        return;

    const auto numIn = source.getNumSamples();
    juce::LagrangeInterpolator interpolator;

    for (int ch = 0; ch < juce::jmin (source.getNumChannels(), destination.getNumChannels()); ++ch)
    {
        // Drops the previous channel's history and fractional position, which would otherwise leak
        // into this one.
        interpolator.reset();
        // The interpolator reads ahead by its history length; the available-input form stops it at the
        // end of the source instead of reading past it, and pads with silence.
        interpolator.process (ratio, source.getReadPointer (ch), destination.getWritePointer (ch), numOut, numIn, 0);
    }
}
} // namespace qv::detail
