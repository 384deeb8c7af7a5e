#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/processor/AnyThreadTimer.h"
#include "modules/QV_core/processor/WakeUpWatch.h"
#include "tdsp/Ballistics.h"

#include <mutex>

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

// Every level meter's ticks, and each meter's leaving, hold this: meters share their owner's tree, and one
// leaving on a host thread must not change the tree's listeners while another one's tick writes the tree.
std::recursive_mutex& levelMeterPublishingLock();

// A level meter that publishes decaying peaks into two properties of a ValueTree from a message-thread timer.
// Once both published values have fallen to nothing and the blocks are silent, the timer stops and the meter
// rests in the shared wake-up watch, which looks at the audio thread's flag: every few frames while blocks
// arrive (a silent device), a few times a second while none do (no device). A block with sound restarts the
// timer at its full rate. The meter may be destroyed on any thread, publishing or resting.
template <int NumChannels>
class TreeConnectedLevelMeterProcessor : private WakeUpWatch::Sleeper
{
public:
    /** Below this (-100 dB, far below what any meter draws) a published value counts as nothing. */
    static constexpr float restLevel = 1.0e-5f;
    /** How often a resting meter is looked at while blocks arrive, and while none do. */
    static constexpr int restCheckWhilePlayingMs = 33;
    static constexpr int restCheckWithoutAudioMs = 250;

    TreeConnectedLevelMeterProcessor (bool shouldMergeChannels, float timerHzToUse)
        : mergeChannels (shouldMergeChannels), timerHz (timerHzToUse)
    {
        if (activePeriodMs() > 0)
            timer.startTimer (activePeriodMs());
        updateDecayFactor();
    }

    ~TreeConnectedLevelMeterProcessor() override
    {
        {
            // Waits for a tick in progress; a tick that comes later (the watch's look below may start the
            // timer) does nothing, so it can neither write the tree nor put the meter back in the watch.
            const std::lock_guard<std::recursive_mutex> hold (levelMeterPublishingLock());
            leaving = true;
            leftPeak.referTo (unboundLevels, "left", nullptr, 0.0f);
            rightPeak.referTo (unboundLevels, "right", nullptr, 0.0f);
        }
        // Waits for a look of the watch that may be waking this meter on the message thread.
        leaveWatch();
        // The timer goes first of the members, when this body has returned.
    }

    /** False while the meter rests (its timer stopped, the wake-up watch looking out for sound). */
    bool isPublishing() const { return timer.isTimerRunning(); }
    bool isResting() const { return isRestingInWatch(); }

    void bindTo (juce::ValueTree& tree, const juce::Identifier& leftProperty, const juce::Identifier& rightProperty)
    {
        const std::lock_guard<std::recursive_mutex> hold (levelMeterPublishingLock());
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
    void timerCallback()
    {
        const std::lock_guard<std::recursive_mutex> hold (levelMeterPublishingLock());
        if (leaving)
        {
            timer.stopTimer();
            return;
        }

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
            const auto value = level > decayed ? level : decayed;
            // A decay never reaches 0 by itself; without this floor a meter would tick for ever.
            return value < restLevel ? 0.0f : value;
        };

        const auto left = next (leftPeak, 0);
        const auto right = next (rightPeak, 1);
        publish (leftPeak, left);
        publish (rightPeak, right);

        if (mergeChannels)
            publish (leftPeak, juce::jmax (right, juce::jmax (left, 0.0f)));

        newDataAvailable.store (false);

        if (leftPeak.get() <= 0.0f && rightPeak.get() <= 0.0f && ! (fresh && blockHasSound()) && timer.isTimerRunning())
        {
            timer.stopTimer();
            restInWatch (fresh ? restCheckWhilePlayingMs : restCheckWithoutAudioMs);
        }
    }

    /** The wake-up watch's look while resting: sound in the blocks restarts the timer. */
    int checkWhileResting() override
    {
        if (! newDataAvailable.exchange (false))
            return restCheckWithoutAudioMs;
        if (! blockHasSound())
            return restCheckWhilePlayingMs;
        timer.startTimer (activePeriodMs());
        return 0;
    }

private:
    bool blockHasSound() const
    {
        for (int c = 0; c < NumChannels; ++c)
            if (analyser.getPeakLevel (c) >= restLevel)
                return true;
        return false;
    }

    // The publishing period as juce::Timer keeps it for the rate, whether the timer runs or rests.
    int activePeriodMs() const { return (int) timerHz > 0 ? 1000 / (int) timerHz : 0; }

    void updateDecayFactor()
    {
        const auto periodMs = activePeriodMs();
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
    bool leaving = false; // under the publishing lock
    // Last, so that it goes first: a tick in progress ends before anything it reads goes.
    AnyThreadTimer timer { [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TreeConnectedLevelMeterProcessor)
};
} // namespace qv
