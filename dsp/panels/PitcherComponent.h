#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleEditorBase.h"

namespace qv
{

/**
    Developer panel of a pitch-shifting module (the product has none): "Pitch" and "Max Delay (ms)"
    knobs and a "Window Function" choice, each on one of the module's parameters.
*/
class PitcherComponent : public TessikProcessorModuleEditorBase
{
public:
    PitcherComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& pitch,
                      juce::AudioParameterFloat& maxDelay, juce::AudioParameterChoice& windowFunction);
    ~PitcherComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Label pitchLabel;
    juce::Slider pitchKnob;
    juce::Label maxDelayLabel;
    juce::Slider maxDelayKnob;
    juce::Label windowFunctionLabel;
    juce::ComboBox windowFunctionBox;
    juce::SliderParameterAttachment pitchAttachment;
    juce::SliderParameterAttachment maxDelayAttachment;
    juce::ComboBoxParameterAttachment windowFunctionAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherComponent)
};

} // namespace qv
