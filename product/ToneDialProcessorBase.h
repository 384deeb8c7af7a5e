#pragma once

#include "ToneDialParameters.h"
#include "modules/QV_core/processor/TessikProcessorBase.h"

// The processor of the one-knob amplifier family: the parameter tree, the block processing and the
// plug-in state shared by every product built on it.
class ToneDialProcessorBase : public TessikProcessorBase,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AudioProcessorParameter::Listener
{
public:
    explicit ToneDialProcessorBase (juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~ToneDialProcessorBase() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using TessikProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    ParameterList getParameters() override { return createFamilyParameters(); }
    static ParameterList createFamilyParameters();

    //==============================================================================
    virtual void getChildClassStateInformation (juce::MemoryBlock&) {}
    virtual void setChildClassStateInformation (const void*, int) {}

    void setDefaultStereoSetting();
    void setDefaultUltraQualitySetting();

    void parameterChanged (const juce::String&, float) override {}
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override {}

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    std::function<void()> onSetStateUpdate = [] {};
    std::atomic<double> tempoBpm { 120.0 };
    juce::AudioParameterChoice* channelParam = nullptr;
    int uiWidth = 891;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialProcessorBase)
};
