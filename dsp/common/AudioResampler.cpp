/*
 * Fits the stream resampler to audio blocks: channel pointers are gathered into a fixed array,
 * converted up, and later overwritten by the down conversion. prepareToPlay comes first, and each
 * up conversion is paired with a down conversion of the same block. With equal rates the up step
 * hands back the caller's own block and the down step does nothing.
 */
#include "dsp/common/AudioResampler.h"

namespace qv
{
int AudioResampler::prepareToPlay (int blockSize, double inputRate, double outputRate, int numChannels)
{
    return resampler.prepare (blockSize, inputRate, outputRate, juce::jmin (numChannels, maxChannels));
}

int AudioResampler::gatherChannels (juce::dsp::AudioBlock<float>& block) noexcept
{
    // Takes the smallest count, so neither the block, the prepared resampler nor the pointer array
    // is overrun.
    const int numChannels = juce::jmin ((int) block.getNumChannels(), resampler.getNumChannels(), maxChannels);
    for (int ch = 0; ch < numChannels; ++ch)
        hostChannels[(size_t) ch] = block.getChannelPointer ((size_t) ch);
    return numChannels;
}

juce::dsp::AudioBlock<float> AudioResampler::processSamplesUp (juce::dsp::AudioBlock<float>& block)
{
    if (resampler.isPassThrough())
        return block;

    const int numChannels = gatherChannels (block);
    const int numUp = resampler.processUp (hostChannels.data(), numChannels, (int) block.getNumSamples());
    return { resampler.getUpsampledChannels(), (size_t) numChannels, (size_t) numUp };
}

void AudioResampler::processSamplesDown (juce::dsp::AudioBlock<float>& block)
{
    if (resampler.isPassThrough())
        return;

    const int numChannels = gatherChannels (block);
    resampler.processDown (hostChannels.data(), numChannels, (int) block.getNumSamples());
}

} // namespace qv
