/*
 * Builds the parameters, presets and processors that the preset tests run on. Presets are maps
 * from parameter id to plain value; loading one turns its map into an XML document, wraps that as
 * binary and passes it to the manager's setStateInformation(), so presets in memory take the path
 * of stored state. ParameterAccess reads and edits the same parameter tree for the tests. Edits
 * reach the tree's state and the undo manager only once they are settled, which is why edit() and
 * the plain processor's constructor call settle().
 */
#include "PresetTestProcessor.h"

namespace presettest
{
// The defaults here are repeated in defaultPresetValues(); change both together, or a fresh tree
// no longer equals the default preset. The choice parameter's value is its index, so 1.0 in the
// "Lead" preset means "On".
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    return {
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { gainId, 1 }, "Amp Gain",
                                                     juce::NormalisableRange<float> (0.0f, 10.0f), 5.0f),
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { gateThresholdId, 1 }, "Gate Threshold",
                                                     juce::NormalisableRange<float> (-90.0f, 0.0f), -55.0f),
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { channelId, 1 }, "Pedal",
                                                      juce::StringArray { "Off", "On" }, 0),
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID { delayOnId, 1 }, "Delay On", false),
    };
}

Values defaultPresetValues()
{
    return { { gainId, 5.0f }, { gateThresholdId, -55.0f }, { channelId, 0.0f }, { delayOnId, 0.0f } };
}

std::unique_ptr<juce::XmlElement> parseDocument (const juce::MemoryBlock& data)
{
    // The result is null when the data lacks the header that copyXmlToBinary() writes.
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

juce::MemoryBlock toBinary (const juce::XmlElement& document)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (document, data);
    return data;
}

// The lowest value of each range, which differs from the default preset in gain (0 instead of 5)
// and gate threshold (-90 instead of -55).
Values resetPresetValues()
{
    return { { gainId, 0.0f }, { gateThresholdId, -90.0f }, { channelId, 0.0f }, { delayOnId, 0.0f } };
}

//==============================================================================
TestPresetManager::TestPresetManager (juce::AudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& tree,
                                      juce::UndoManager& undo, juce::ValueTree statusTreeToUse)
    : StateAndPresetManager (processorToUse, tree, {}, undo, std::move (statusTreeToUse))
{
    // Filled after the base constructor has run, so nothing can look up a stock preset during base
    // construction.
    stockPresets["Crunch"] = { { gainId, 6.5f }, { gateThresholdId, -40.0f }, { channelId, 0.0f }, { delayOnId, 1.0f } };
    stockPresets["Lead"] = { { gainId, 9.0f }, { gateThresholdId, -30.0f }, { channelId, 1.0f }, { delayOnId, 0.0f } };
}

void TestPresetManager::addStockPresetData()
{
    // Names are added in the map's sorted order. Presets that a test puts into the map later are
    // not listed until this runs again.
    for (const auto& entry : stockPresets)
        stockPresetNames.add (entry.first);
}

juce::MemoryBlock presetDocument (const Values& values, const juce::String& name)
{
    juce::XmlElement document ("STATE");
    auto* parameters = document.createNewChildElement ("PARAMETERS");
    parameters->setAttribute ("PresetName", name);

    for (const auto& [id, value] : values)
    {
        auto* parameter = parameters->createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }

    return toBinary (document);
}

bool TestPresetManager::applyPreset (const Values& values, const juce::String& name)
{
    // The block has to stay alive during the call, which gets only a pointer and a size.
    const auto data = presetDocument (values, name);
    setStateInformation (data.getData(), (int) data.getSize(), false, name);
    return true;
}

bool TestPresetManager::loadDefaultPreset()
{
    // The base version runs first and its result is not used; the values come from the document
    // applied afterwards.
    StateAndPresetManager::loadDefaultPreset();
    return applyPreset (defaultPresetValues(), defaultPresetName);
}

bool TestPresetManager::loadZeroPreset()
{
    StateAndPresetManager::loadZeroPreset();
    return applyPreset (resetPresetValues(), resetPresetName);
}

bool TestPresetManager::loadStockPreset (const juce::String& name)
{
    const auto preset = stockPresets.find (name);
    // An unknown name leaves before the undo manager or a parameter is touched. A known one opens
    // its own transaction, so undoing the load does not take earlier edits with it.
    if (preset == stockPresets.end())
        return false;

    undoManager.beginNewTransaction ("Load preset");
    return applyPreset (preset->second, name);
}

//==============================================================================
float ParameterAccess::get (const juce::String& id) const
{
    // The id must belong to the layout: the lookup gives null for an unknown one, and this is not
    // checked.
    return parameterTree.getRawParameterValue (id)->load();
}

void ParameterAccess::set (const juce::String& id, float value)
{
    auto* parameter = parameterTree.getParameter (id);
    // The host side works with 0 to 1, so a gain of 6.5 on the 0 to 10 range is sent as 0.65,
    // while get() reads 6.5 back.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void ParameterAccess::settle()
{
    // Called for its flush alone; the returned copy is dropped. It comes before the dispatch so
    // that the changes it records are announced too.
    parameterTree.copyState();
    if (parameterTree.undoManager != nullptr)
        parameterTree.undoManager->dispatchPendingMessages();
}

void ParameterAccess::edit (const juce::String& id, float value)
{
    // The transaction must be opened before the change is recorded, and settle() must follow
    // before the next edit. Otherwise two edits, say gain 5 to 6 and 6 to 7, could end up in one
    // undo step.
    if (parameterTree.undoManager != nullptr)
        parameterTree.undoManager->beginNewTransaction();
    set (id, value);
    settle();
}

Values ParameterAccess::values() const
{
    Values result;
    for (const auto& id : { gainId, gateThresholdId, channelId, delayOnId })
        result[id] = get (id);
    return result;
}

//==============================================================================
TestProcessorShell::TestProcessorShell()
    : ParameterAccess (parameters), parameters (*this, &undoManager, "PARAMETERS", createLayout())
{
}

PresetTestProcessor::PresetTestProcessor() : manager (*this, parameters, undoManager, status)
{
    manager.initDefaultPreset();
    // Settling first gets the pending parameter writes recorded, so that the clearing removes them
    // as well. In the reverse order they would remain as an undoable step.
    settle();
    undoManager.clearUndoHistory();
}

PresetTestProcessor::~PresetTestProcessor() = default;

// ParameterAccess just stores the reference, so it can take the parameters before they are
// constructed. The manager is built from them and is therefore declared after them; the undo
// manager and guiState come from the processor base.
PresetTestBaseProcessor::PresetTestBaseProcessor()
    : TessikProcessorBase (parameters), ParameterAccess (parameters),
      parameters (*this, &undoManager, "PARAMETERS", createLayout()), manager (*this, parameters, undoManager, guiState)
{
    initializeStateAndPresetManager (&manager);
}

PresetTestBaseProcessor::~PresetTestBaseProcessor() = default;

} // namespace presettest
