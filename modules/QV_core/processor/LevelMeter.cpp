#include "LevelMeter.h"

namespace qv
{
std::recursive_mutex& levelMeterPublishingLock()
{
    static std::recursive_mutex lock;
    return lock;
}

SimpleLevelAnalyzer2::SimpleLevelAnalyzer2 (int numChannels)
    : peakLevels ((size_t) numChannels), rmsLevels ((size_t) numChannels),
      maxPeakLevels ((size_t) numChannels, 0.0f), maxRmsLevels ((size_t) numChannels, 0.0f),
      maxAbsSamples ((size_t) numChannels, 0.0f)
{
    reset();
}

void SimpleLevelAnalyzer2::prepare (const juce::dsp::ProcessSpec& spec)
{
    peakFilter.prepare (spec.sampleRate, (int) spec.numChannels);
    rmsFilter.prepare (spec.sampleRate, (int) spec.numChannels);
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
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), getNumChannels(), peakFilter.getNumChannels());
    const auto numSamples = (int) block.getNumSamples();

    if (peakBuffer.getNumChannels() != numChannels || peakBuffer.getNumSamples() != numSamples)
    {
        peakBuffer.setSize (numChannels, numSamples, false, false, true);
        rmsBuffer.setSize (numChannels, numSamples, false, false, true);
    }

    // The followers' chains depend on every previous sample, so two channels run in one loop to
    // overlap; the block maximum needs no order and runs on its own.
    for (int c = 0; c < numChannels; c += 2)
    {
        const bool pair = c + 1 < numChannels;
        const auto* inA = block.getChannelPointer ((size_t) c);
        const auto* inB = pair ? block.getChannelPointer ((size_t) c + 1) : inA;
        auto* peaksA = peakBuffer.getWritePointer (c);
        auto* rmsA = rmsBuffer.getWritePointer (c);
        auto* peaksB = pair ? peakBuffer.getWritePointer (c + 1) : peaksA;
        auto* rmsB = pair ? rmsBuffer.getWritePointer (c + 1) : rmsA;

        float peakA = peakFilter.levelOf (c), squareA = rmsFilter.levelOf (c);
        float peakB = pair ? peakFilter.levelOf (c + 1) : 0.0f, squareB = pair ? rmsFilter.levelOf (c + 1) : 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            peakA = peakFilter.step (std::abs (inA[i]), peakA);
            squareA = rmsFilter.step (inA[i] * inA[i], squareA);
            peaksA[i] = peakA;
            rmsA[i] = squareA;
            if (pair)
            {
                peakB = peakFilter.step (std::abs (inB[i]), peakB);
                squareB = rmsFilter.step (inB[i] * inB[i], squareB);
                peaksB[i] = peakB;
                rmsB[i] = squareB;
            }
        }
        peakFilter.levelOf (c) = peakA;
        rmsFilter.levelOf (c) = squareA;
        if (pair)
        {
            peakFilter.levelOf (c + 1) = peakB;
            rmsFilter.levelOf (c + 1) = squareB;
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* input = block.getChannelPointer ((size_t) c);
        float blockMax = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            blockMax = juce::jmax (blockMax, std::abs (input[i]));

        const auto peak = peakBuffer.getMagnitude (c, 0, numSamples);
        // The reading is the largest square root of the block's mean-square levels, which is the
        // square root of the largest level: the root is correctly rounded and never decreasing, and
        // it keeps a NaN where the level had one, so the search finds the same sample either way.
        const auto rmsLevel = std::sqrt (rmsBuffer.getMagnitude (c, 0, numSamples));
        peakLevels[(size_t) c].store (peak, std::memory_order_relaxed);
        rmsLevels[(size_t) c].store (rmsLevel, std::memory_order_relaxed);
        maxPeakLevels[(size_t) c] = juce::jmax (maxPeakLevels[(size_t) c], peak);
        maxRmsLevels[(size_t) c] = juce::jmax (maxRmsLevels[(size_t) c], rmsLevel);
        maxAbsSamples[(size_t) c] = juce::jmax (maxAbsSamples[(size_t) c], blockMax);
    }
}
} // namespace qv
