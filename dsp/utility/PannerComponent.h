#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleEditorBase.h"

namespace qv
{

/** Developer panel of the panner: one knob on the module's pan parameter. */
class PannerComponent : public TessikProcessorModuleEditorBase
{
public:
    PannerComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& pan);
    ~PannerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Label panLabel;
    juce::Slider panKnob;
    juce::SliderParameterAttachment panAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PannerComponent)
};

} // namespace qv
