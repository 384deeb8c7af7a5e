#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleEditorBase.h"

namespace qv
{

/**
    Developer panel of a reverb module on the signalsmith kernel (the product's reverb is another
    module): "Wet" and "Max Wet" knobs, each on one of the module's parameters.
*/
class SignalsmithReverbComponent : public TessikProcessorModuleEditorBase
{
public:
    SignalsmithReverbComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& wet,
                                juce::AudioParameterFloat& maxWet);
    ~SignalsmithReverbComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Label wetLabel;
    juce::Slider wetKnob;
    juce::Label maxWetLabel;
    juce::Slider maxWetKnob;
    juce::SliderParameterAttachment wetAttachment;
    juce::SliderParameterAttachment maxWetAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalsmithReverbComponent)
};

} // namespace qv
