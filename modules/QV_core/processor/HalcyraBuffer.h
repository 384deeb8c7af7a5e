#pragma once

#include <JuceHeader.h>

// The block processor's working buffer: a plain juce::AudioBuffer with the few operations that shape it
// for each block, and a Lagrange-resampled load for sounds recorded at another rate.
class HalcyraBuffer
{
public:
    HalcyraBuffer() = default;

    // numChannels channels of numSamples silent samples; memory only grows.
    void setBufferConfig (int numSamples, int numChannels);

    // Scales every source channel by -6 dB in place, then writes left + right into channel 0.
    void makeMonoFromStereo (juce::AudioBuffer<float>& source);

    // Channel 0 from the source's channel 0 and, when this buffer is stereo, channel 1 from channel 1.
    void copyAdaptiveFrom (juce::AudioBuffer<float>& source);

    // Replaces the content by the source resampled by ratio (source samples per output sample).
    void loadResampled (double ratio, juce::AudioBuffer<float>& source);

    juce::AudioBuffer<float> buffer;
};

// Copies a processed block into a destination of one or two channels: a mono source is duplicated,
// a stereo source into a mono destination is summed (left plus right).
void copyBufferForAllChannelConfigsFromTo (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);

namespace qv::detail
{
void resampleChannels (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, double ratio);
int resampledLength (int sourceSamples, double ratio) noexcept;
} // namespace qv::detail

// The resampling of HalcyraBuffer::loadResampled into a separate buffer.
template <typename BufferType>
void resampleBuffer (const BufferType& source, BufferType& destination, double ratio)
{
    destination.clear();
    destination.setSize (source.getNumChannels(), qv::detail::resampledLength (source.getNumSamples(), ratio), false, true, false);
    destination.clear();
    qv::detail::resampleChannels (source, destination, ratio);
}
