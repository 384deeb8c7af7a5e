#pragma once

#include <JuceHeader.h>

#include "dsp/base/PropertySliderColumnEditor.h"

/**
    Developer panel of the amplifier module: the clipper's input and output gains and the amplifier's
    output gain (dB, module-state properties "ampClipperIn", "ampClipperOut", "ampDspOut").
*/
class AmpProcessorEditor : public PropertySliderColumnEditor
{
public:
    explicit AmpProcessorEditor (TessikProcessorModuleBase& module);
    ~AmpProcessorEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessorEditor)
};
