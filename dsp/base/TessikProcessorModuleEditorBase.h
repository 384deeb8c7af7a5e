#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

/**
    Base of the modules' developer panels.

    A panel keeps no values of its own: its controls are bound to properties of the module's state
    tree or to the module's parameters, so it shows whatever the module holds, however it got there
    (the panel, the processor's GUI-state forwarding, a state restore). The module must outlive it.
*/
class TessikProcessorModuleEditorBase : public juce::AudioProcessorEditor
{
public:
    explicit TessikProcessorModuleEditorBase (TessikProcessorModuleBase& module);
    ~TessikProcessorModuleEditorBase() override;

    void resized() override {}

protected:
    TessikProcessorModuleBase& processorModule;

    /** The module's own state tree (shared, not a copy): writes through it reach the module. */
    juce::ValueTree moduleState;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikProcessorModuleEditorBase)
};
