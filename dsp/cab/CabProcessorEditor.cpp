/*
 * Configures the base column with a single slider, whose 5.0 matches CabProcessor::defaultTrimDb;
 * change both together.
 */
#include "dsp/cab/CabProcessorEditor.h"

#include "dsp/cab/CabProcessor.h"

CabProcessorEditor::CabProcessorEditor (TessikProcessorModuleBase& module)
    : PropertySliderColumnEditor (module, { { "Convolution Out", CabProcessor::convolutionOutId, -12.0, 12.0, 0.1, 5.0 } })
{
}

CabProcessorEditor::~CabProcessorEditor() = default;
