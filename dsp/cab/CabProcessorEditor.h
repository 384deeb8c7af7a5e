#pragma once

#include <JuceHeader.h>

#include "dsp/base/PropertySliderColumnEditor.h"

/** Developer panel of the cabinet module: its output trim in dB (module-state property "convolutionOut"). */
class CabProcessorEditor : public PropertySliderColumnEditor
{
public:
    explicit CabProcessorEditor (TessikProcessorModuleBase& module);
    ~CabProcessorEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabProcessorEditor)
};
