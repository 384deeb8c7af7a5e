#pragma once

#include "ToneDialProcessorBase.h"

// The plug-in the host creates: "Tonedial - RZT 450 Gnarler".
class ToneDialProcessor : public ToneDialProcessorBase
{
public:
    ToneDialProcessor();
    ~ToneDialProcessor() override;

    double getTailLengthSeconds() const override { return 10.0; }
    juce::AudioProcessorEditor* createEditor() override;

    ParameterList getParameters() override { return createProductParameters(); }
    static ParameterList createProductParameters();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void getChildClassStateInformation (juce::MemoryBlock& destination) override;
    void setChildClassStateInformation (const void* data, int size) override;

    juce::ValueTree additionalState { "additionalState" };
    juce::AudioParameterBool* delayOnParameter = nullptr;
    juce::AudioParameterBool* reverbOnParameter = nullptr;
    juce::AudioParameterBool* powerSwitchParameter = nullptr;
    juce::Value backPanelShown { juce::var (false) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialProcessor)
};
