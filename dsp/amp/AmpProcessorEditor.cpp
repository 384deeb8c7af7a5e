/*
 * Hands PropertySliderColumnEditor three slider entries, each tied to an AmpProcessor property id;
 * the constructor's table is all this class adds, and the rest comes from the base class.
 */
#include "dsp/amp/AmpProcessorEditor.h"

#include "dsp/amp/AmpProcessor.h"

AmpProcessorEditor::AmpProcessorEditor (TessikProcessorModuleBase& module)
    : PropertySliderColumnEditor (module,
                                  { { "Clipper Input", AmpProcessor::ampClipperInId, -6.0, 6.0, 0.1, -3.0 },
                                    { "Clipper Output", AmpProcessor::ampClipperOutId, -6.0, 6.0, 0.1, 3.0 },
                                    { "Amp Output", AmpProcessor::ampDspOutId, -6.0, 6.0, 0.1, 0.0 } })
{
}

AmpProcessorEditor::~AmpProcessorEditor() = default;
