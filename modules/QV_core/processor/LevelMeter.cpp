#include "LevelMeter.h"

namespace qv
{
SimpleLevelAnalyzer2::SimpleLevelAnalyzer2 (int numChannels)
    : peakLevels ((size_t) numChannels), rmsLevels ((size_t) numChannels),
      maxPeakLevels ((size_t) numChannels, 0.0f), maxRmsLevels ((size_t) numChannels, 0.0f),
      maxAbsSamples ((size_t) numChannels, 0.0f)
{
    peakFilter.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
    rmsFilter.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::RMS);
    reset();
}

void SimpleLevelAnalyzer2::prepare (const juce::dsp::ProcessSpec& spec)
{
    peakFilter.prepare (spec);
    rmsFilter.prepare (spec);
    peakBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    rmsBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
}

void SimpleLevelAnalyzer2::reset()
{
    for (size_t c = 0; c < maxAbsSamples.size(); ++c)
    {
        peakLevels[c].store (0.0f);
        rmsLevels[c].store (0.0f);
        maxPeakLevels[c] = maxRmsLevels[c] = maxAbsSamples[c] = 0.0f;
    }
}

void SimpleLevelAnalyzer2::process (const juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), getNumChannels());
    const auto numSamples = (int) block.getNumSamples();

    if (peakBuffer.getNumChannels() != numChannels || peakBuffer.getNumSamples() != numSamples)
    {
        peakBuffer.setSize (numChannels, numSamples, false, false, true);
        rmsBuffer.setSize (numChannels, numSamples, false, false, true);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* input = block.getChannelPointer ((size_t) c);
        auto* peaks = peakBuffer.getWritePointer (c);
        auto* rms = rmsBuffer.getWritePointer (c);
        float blockMax = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            peaks[i] = peakFilter.processSample (c, input[i]);
            rms[i] = rmsFilter.processSample (c, input[i]);
            blockMax = juce::jmax (blockMax, std::abs (input[i]));
        }

        const auto peak = peakBuffer.getMagnitude (c, 0, numSamples);
        const auto rmsLevel = rmsBuffer.getMagnitude (c, 0, numSamples);
        peakLevels[(size_t) c].store (peak, std::memory_order_relaxed);
        rmsLevels[(size_t) c].store (rmsLevel, std::memory_order_relaxed);
        maxPeakLevels[(size_t) c] = juce::jmax (maxPeakLevels[(size_t) c], peak);
        maxRmsLevels[(size_t) c] = juce::jmax (maxRmsLevels[(size_t) c], rmsLevel);
        maxAbsSamples[(size_t) c] = juce::jmax (maxAbsSamples[(size_t) c], blockMax);
    }
}
} // namespace qv
