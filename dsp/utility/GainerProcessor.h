#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

#include <atomic>

namespace qv
{

/**
    A gain and polarity stage with two parameters of its own, "gainDB" and "flipPolarity". A gain change
    applies from the first sample of the next block (no ramp). Bypassed, the buffer passes untouched.

    The gain parameter may change on any thread; its listener only publishes the new factor and the
    audio thread hands it to the gain stage at the start of its next block.
*/
class GainerProcessor : public TessikProcessorModuleBase,
                        public juce::AudioProcessorParameter::Listener
{
public:
    static const juce::String gainId;
    static const juce::String flipPolarityId;

    GainerProcessor (juce::NormalisableRange<float> range, float defaultDb);
    ~GainerProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioParameterFloat& getGainParameter() noexcept { return *gainParameter; }
    juce::AudioParameterBool& getPolarityParameter() noexcept { return *polarityParameter; }

private:
    void applyPendingGain() noexcept;

    juce::dsp::Gain<float> gainStage;
    juce::AudioParameterFloat* gainParameter = nullptr;
    juce::AudioParameterBool* polarityParameter = nullptr;
    juce::LookAndFeel_V4 lookAndFeel;

    std::atomic<float> targetGain { 1.0f };
    std::atomic<bool> gainChanged { false };
    double preparedSampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainerProcessor)
};

} // namespace qv
