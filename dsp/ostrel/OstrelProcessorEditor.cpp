#include "dsp/ostrel/OstrelProcessorEditor.h"

#include "dsp/ostrel/Ostrel1Processor.h"

// "Out Boost" returns to 0 dB on a double-click, not to the module's own default of 3 dB: a developer
// resets it to a neutral trim.
OstrelProcessorEditor::OstrelProcessorEditor (TessikProcessorModuleBase& module)
    : PropertySliderColumnEditor (module,
                                  { { "Drive", Ostrel1Processor::ostrelDriveId, 0.0, 30.0, 0.01, 20.0 },
                                    { "Amount", Ostrel1Processor::ostrelAmountId, 0.0, 1.0, 0.01, 0.4 },
                                    { "Out Boost", Ostrel1Processor::ostrelOutBoostId, -6.0, 6.0, 0.1, 0.0 } })
{
}

OstrelProcessorEditor::~OstrelProcessorEditor() = default;
