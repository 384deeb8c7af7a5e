#pragma once

#include <JuceHeader.h>

#include "tdsp/Ballistics.h"

namespace qv
{
// Peak and RMS ballistics of a block, per channel. The last block's levels are relaxed atomics because
// the audio thread writes them and the meter's timer reads them on the message thread.
class SimpleLevelAnalyzer2
{
public:
    explicit SimpleLevelAnalyzer2 (int numChannels);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (const juce::dsp::AudioBlock<float>& block);
    void reset();

    float getPeakLevel (int channel) const noexcept { return peakLevels[(size_t) channel].load (std::memory_order_relaxed); }
    float getRmsLevel (int channel) const noexcept { return rmsLevels[(size_t) channel].load (std::memory_order_relaxed); }
    float getMaxAbsSample (int channel) const noexcept { return maxAbsSamples[(size_t) channel]; }
    void clearMaxAbsSample (int channel) noexcept { maxAbsSamples[(size_t) channel] = 0.0f; }
    int getNumChannels() const noexcept { return (int) maxAbsSamples.size(); }

    tdsp::Ballistics peakFilter { tdsp::Ballistics::Level::peak }, rmsFilter { tdsp::Ballistics::Level::meanSquare };

private:
    juce::AudioBuffer<float> peakBuffer, rmsBuffer;
    std::vector<std::atomic<float>> peakLevels, rmsLevels;
    std::vector<float> maxPeakLevels, maxRmsLevels, maxAbsSamples;
};

// A level meter that publishes decaying peaks into two properties of a ValueTree from a message-thread timer.
template <int NumChannels>
class TreeConnectedLevelMeterProcessor : private juce::Timer
{
public:
    TreeConnectedLevelMeterProcessor (bool shouldMergeChannels, float timerHzToUse)
        : mergeChannels (shouldMergeChannels), timerHz (timerHzToUse)
    {
        startTimerHz ((int) timerHz);
        updateDecayFactor();
    }

    ~TreeConnectedLevelMeterProcessor() override { stopTimer(); }

    void bindTo (juce::ValueTree& tree, const juce::Identifier& leftProperty, const juce::Identifier& rightProperty)
    {
        leftPeak.referTo (tree, leftProperty, nullptr, 0.0f);
        rightPeak.referTo (tree, rightProperty, nullptr, 0.0f);
    }

    void prepare (juce::dsp::ProcessSpec spec)
    {
        analyser.prepare (spec);
        for (auto* filter : { &analyser.peakFilter, &analyser.rmsFilter })
        {
            filter->setAttackTime (1.0f);
            filter->setReleaseTime (10.0f);
            filter->reset();
        }
        analyser.reset();
    }

    // Audio thread, once per block.
    void analyseBlock (const juce::dsp::AudioBlock<float>& block)
    {
        analyser.process (block);

        const auto channels = juce::jmin ((int) block.getNumChannels(), NumChannels);
        for (int c = 0; c < channels; ++c)
        {
            if (analyser.getMaxAbsSample (c) >= 0.99f)
                clipFlags[(size_t) c].store (true);
            analyser.clearMaxAbsSample (c);
        }

        newDataAvailable.store (true);
    }

    void setDecayTimeMs (float newDecayTimeMs)
    {
        decayTimeMs = newDecayTimeMs;
        updateDecayFactor();
    }

    float getDecayTimeMs() const noexcept { return decayTimeMs; }
    double getDecayFactor() const noexcept { return decayFactor; }
    float getPeakLevel (int channel) const noexcept { return analyser.getPeakLevel (channel); }
    bool hasClipped (int channel) const noexcept { return clipFlags[(size_t) channel].load(); }

    // Publishes one tick; the timer calls it, tests may too.
    void timerCallback() override
    {
        const auto f = (float) decayFactor;
        const bool fresh = newDataAvailable.load();

        auto publish = [this] (juce::CachedValue<float>& target, float value)
        {
            const auto current = target.get();
            const bool changed = value < current || value > current;
            if (changed || ! target.getValueTree().hasProperty (target.getPropertyID()))
                target = value;
        };

        auto next = [&] (juce::CachedValue<float>& target, int channel)
        {
            const auto decayed = f * target.get();
            const auto level = fresh ? analyser.getPeakLevel (channel) : 0.0f;
            return level > decayed ? level : decayed;
        };

        const auto left = next (leftPeak, 0);
        const auto right = next (rightPeak, 1);
        publish (leftPeak, left);
        publish (rightPeak, right);

        if (mergeChannels)
            publish (leftPeak, juce::jmax (right, juce::jmax (left, 0.0f)));

        newDataAvailable.store (false);
    }

private:
    void updateDecayFactor()
    {
        const auto periodMs = getTimerInterval();
        if (periodMs == 0)
            return;

        decayFactor = decayTimeMs < 0.001f ? 1.0 : std::exp (-1.0 / (double) ((1.0f / (float) periodMs) * decayTimeMs));
    }

    SimpleLevelAnalyzer2 analyser { NumChannels };
    bool mergeChannels;
    float timerHz;
    float decayTimeMs = 200.0f;
    double decayFactor = 1.0;
    std::atomic<bool> newDataAvailable { false };
    // Until bindTo, the published levels refer to a tree of the meter's own: a tick that comes first reads
    // 0 from them rather than a level nobody ever set.
    juce::ValueTree unboundLevels { "UnboundLevels" };
    juce::CachedValue<float> leftPeak { unboundLevels, "left", nullptr, 0.0f }, rightPeak { unboundLevels, "right", nullptr, 0.0f };
    std::array<std::atomic<bool>, (size_t) NumChannels> clipFlags {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeConnectedLevelMeterProcessor)
};
} // namespace qv
