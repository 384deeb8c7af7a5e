/*
 * Connects a developer panel to its module: a reference to it and a handle on its state tree.
 */
#include "dsp/base/TessikProcessorModuleEditorBase.h"

TessikProcessorModuleEditorBase::TessikProcessorModuleEditorBase (TessikProcessorModuleBase& module)
    : juce::AudioProcessorEditor (module),
      processorModule (module),
      moduleState (module.getModuleState())
{
}

TessikProcessorModuleEditorBase::~TessikProcessorModuleEditorBase() = default;
