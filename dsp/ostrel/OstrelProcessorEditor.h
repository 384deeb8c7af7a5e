#pragma once

#include <JuceHeader.h>

#include "dsp/base/PropertySliderColumnEditor.h"

/**
    Developer panel of the cabinet-dynamics module: drive (dB), blend amount (0..1) and out boost (dB),
    module-state properties "ostrelDrive", "ostrelAmount", "ostrelOutBoost".
*/
class OstrelProcessorEditor : public PropertySliderColumnEditor
{
public:
    explicit OstrelProcessorEditor (TessikProcessorModuleBase& module);
    ~OstrelProcessorEditor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OstrelProcessorEditor)
};
