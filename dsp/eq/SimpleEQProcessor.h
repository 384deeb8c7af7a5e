#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

#include <array>
#include <atomic>

namespace qv
{

/**
    A fixed seven-band equaliser module: low cut, low shelf, three peaks, high shelf, high cut.

    Every band setting is a property of the module state ("lowShelfFreq", "lowShelfGain" in dB,
    "lowShelfQ", "lowShelfOn" ...) and is applied as soon as it changes. Q properties are divided by
    sqrt(2) before they reach the filter, so a property of 1 means a Butterworth Q.

    Coefficients are computed on the thread that changes the state and handed to the audio thread
    through a small per-band mailbox that the audio thread only try-locks, so a change made while audio
    runs (a module editor, a state restore) never tears a coefficient set and never blocks the audio
    thread. Unusable values (non-finite, negative or zero frequencies where a band needs one, Q at or
    below 0) never reach the filter, and every setting is kept within its range: the ranges of the
    developer panel's knobs, with gains down to -100 dB (silence).
*/
class SimpleEQProcessor : public TessikProcessorModuleBase
{
public:
    enum Kind
    {
        highPass = 0,
        lowShelf = 1,
        peak = 2,
        highShelf = 3,
        lowPass = 4
    };

    static constexpr size_t numBands = 7;
    static constexpr float minGainDb = -100.0f, maxGainDb = 12.0f;

    SimpleEQProcessor();
    ~SimpleEQProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Makes a band's coefficients from its kind and settings and hands them to the audio thread. */
    void calculateCoefficients (size_t band);

    /** Sets a band's gain in dB (-100 dB or less is silence) and recomputes it when it changed. */
    void setGainDB (size_t band, float dB);

    //==============================================================================
    // What a band currently holds (message-thread view), for editors and tests.
    int getBandKind (size_t band) const { return bands[band].kind; }
    float getBandFrequency (size_t band) const { return bands[band].frequency; }
    float getBandQ (size_t band) const { return bands[band].q; }
    float getBandGain (size_t band) const { return bands[band].gain; }
    bool isBandOn (size_t band) const { return bands[band].on.load(); }

    /** The normalised biquad coefficients (b0, b1, b2, a1, a2) the band's filters run with. Read them
        while the audio thread is not processing. */
    std::array<float, 5> getActiveCoefficients (size_t band) const;

    //==============================================================================
    static const juce::Identifier lowCutFreqId, lowCutQId, lowCutOnId;
    static const juce::Identifier lowShelfFreqId, lowShelfGainId, lowShelfQId, lowShelfOnId;
    static const juce::Identifier lowMidPeakFreqId, lowMidPeakGainId, lowMidPeakQId, lowMidPeakOnId;
    static const juce::Identifier midMidPeakFreqId, midMidPeakGainId, midMidPeakQId, midMidPeakOnId;
    static const juce::Identifier highMidPeakFreqId, highMidPeakGainId, highMidPeakQId, highMidPeakOnId;
    static const juce::Identifier highShelfFreqId, highShelfGainId, highShelfQId, highShelfOnId;
    static const juce::Identifier highCutFreqId, highCutQId, highCutOnId;

protected:
    bool isAcceptableState (const juce::ValueTree& candidate, juce::String& whyNot) const override;

private:
    using Duplicator = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    struct Filter
    {
        Duplicator duplicator;
        int kind = peak;
        float frequency = 100.0f;
        float q = 0.70710677f;
        float gain = 1.0f;
        std::atomic<bool> on { false };

        // Mailbox from the thread that computes coefficients to the audio thread.
        juce::SpinLock pendingLock;
        std::array<float, 5> pending {};
        std::atomic<bool> hasPending { false };
    };

    struct BandIds
    {
        const juce::Identifier* frequency;
        const juce::Identifier* gain; // null for the two cut bands
        const juce::Identifier* q;
        const juce::Identifier* on;
        double minFrequency, maxFrequency, minQ, maxQ;
    };

    static const std::array<BandIds, numBands>& getBandIds();
    void applyPendingCoefficients (bool waitForLock);

    double sampleRate = 44100.0;
    std::array<Filter, numBands> bands;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleEQProcessor)
};

} // namespace qv
