#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

/**
    Developer panel of the amplifier module: three sliders bound to the module-state trims
    "ampClipperIn", "ampClipperOut" and "ampDspOut" (-6 to 6 dB). Moving a slider writes the
    property, and the module applies it.
*/
class AmpProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit AmpProcessorEditor (TessikProcessorModuleBase& module);
    ~AmpProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Row
    {
        juce::Label label;
        juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    };

    void setUpRow (Row& row, const juce::String& name, const juce::Identifier& property, double defaultValue);

    juce::ValueTree moduleState;
    Row clipperIn, clipperOut, ampOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessorEditor)
};
