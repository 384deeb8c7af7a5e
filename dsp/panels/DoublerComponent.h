#pragma once

#include <JuceHeader.h>

#include "dsp/base/ModulePanelControls.h"
#include "dsp/base/TessikProcessorModuleEditorBase.h"

#include <optional>

namespace qv
{

/**
    Developer panel of a stereo doubler module (the product has none): the left and right voices
    (pitch, delay, pan, mutes) in the outer columns, the "amount" and "depth" parameters and the mix in
    the middle, the modulation along the bottom and the all-pass stage at the lower right. Everything
    but the two parameters is a module-state property.

    Some settings are shown but cannot be moved here (the voices' pitch and pan, the wet gain, the
    modulation depth): the doubler sets them itself from "amount" and "depth".
*/
class DoublerComponent : public TessikProcessorModuleEditorBase
{
public:
    DoublerComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& amount, juce::AudioParameterFloat& depth);
    ~DoublerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Height of the modulation strip along the bottom. */
    static constexpr int modulationStripHeight = 106;

private:
    using Knob = panel::LabelledSlider;
    using Toggle = panel::LabelledToggle;

    void addPropertyKnob (Knob& knob, const char* text, const juce::Identifier& property, double minimum,
                          double maximum, double step, double doubleClickValue, std::optional<double> midValue = {});
    void addPropertyToggle (Toggle& toggle, const char* text, const juce::Identifier& property);

    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;

    Knob pitchLeft, pitchRight, pitchMax;
    Toggle bypassPitchers;
    Knob delayRampTime, delayLeft, delayRight;
    Knob modDepth, modStart, modMax, modMaxDelay, modLfoFreq;
    Toggle bypassModulators;
    Knob panLeft, panRight;
    Toggle muteLeft, muteLeftHalf, muteRight, muteRightHalf;
    Knob wetTrim, wetGain, dryGain;
    Knob amount;
    juce::SliderParameterAttachment amountAttachment;
    Knob depth;
    juce::SliderParameterAttachment depthAttachment;
    Toggle polarity;
    Knob allPassFreq;
    Toggle bypassAllPass;
    juce::Label windowLabel;
    juce::ComboBox window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoublerComponent)
};

} // namespace qv
