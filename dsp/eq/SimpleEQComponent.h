#pragma once

#include <JuceHeader.h>

#include "dsp/base/ModulePanelControls.h"
#include "dsp/base/TessikProcessorModuleEditorBase.h"

#include <array>

namespace qv
{

/**
    Developer panel of the seven-band equaliser: a knob per band setting and an on/off toggle per band,
    in seven columns (low cut, low shelf, three peaks, high shelf, high cut) and three rows (gain,
    frequency, Q; the cut bands have no gain). Every control is bound to the module-state property of
    its setting. The panel draws no response curve.
*/
class SimpleEQComponent : public TessikProcessorModuleEditorBase
{
public:
    explicit SimpleEQComponent (TessikProcessorModuleBase& module);
    ~SimpleEQComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numKnobs = 19;
    static constexpr int numBands = 7;

private:
    using Knob = panel::LabelledSlider;
    using Toggle = panel::LabelledToggle;

    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;
    std::array<Knob, numKnobs> knobs;
    std::array<Toggle, numBands> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleEQComponent)
};

} // namespace qv
