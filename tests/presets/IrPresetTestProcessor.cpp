/*
 * Moves impulse responses between state documents, the message thread's buffers and the audio
 * thread. A load publishes a prepared copy per slot, and the next audio block exchanges it for the
 * response in use, which is retired instead of deleted there.
 */
#include "IrPresetTestProcessor.h"

namespace presettest
{
ImpulseResponseSlots::~ImpulseResponseSlots()
{
    // Responses still in use are retired as well, since playing holds plain pointers that free
    // nothing.
    for (auto*& response : playing)
        handover.retire (std::exchange (response, nullptr));
}

void ImpulseResponseSlots::replace (int slot, HalcyraBuffer&& loaded)
{
    // The package is copied before the move below takes the samples out of loaded.
    auto package = std::make_unique<qv::PreparedImpulseResponse>();
    package->channels[0].makeCopyOf (loaded.buffer);
    current[(size_t) slot] = std::move (loaded);
    handover.publish (slot, std::move (package));
}

void ImpulseResponseSlots::takeWaitingResponses() noexcept
{
    // A slot with nothing waiting keeps its present response.
    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* waiting = handover.take (slot))
            handover.retire (std::exchange (playing[(size_t) slot], waiting));
}

IrTestPresetManager::IrTestPresetManager (juce::AudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& tree,
                                          juce::UndoManager& undo, ExternalIRProcessorManager& irManagerToUse,
                                          ImpulseResponseSlots& slotsToUse, juce::ValueTree statusTreeToUse)
    : StateAndPresetManagerWithExternalIR (processorToUse, tree, {}, undo, &irManagerToUse, std::move (statusTreeToUse)),
      slots (slotsToUse)
{
}

void IrTestPresetManager::saveStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool)
{
    for (int slot = 0; slot < ImpulseResponseSlots::numSlots; ++slot)
        saveIRToXmlWithIRManager (state, irManager, slot, &slots.current[(size_t) slot]);
}

void IrTestPresetManager::loadStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool)
{
    for (int slot = 0; slot < ImpulseResponseSlots::numSlots; ++slot)
    {
        // Starts from the current samples because a load may leave its buffer untouched, as with
        // an empty block.
        HalcyraBuffer spare;
        spare.buffer.makeCopyOf (slots.current[(size_t) slot].buffer);
        loadIRFromXmlWithIRManager (state, irManager, slot, &spare);
        slots.replace (slot, std::move (spare));
    }
}

IrPresetTestProcessor::IrPresetTestProcessor() : manager (*this, parameters, undoManager, irManager, slots, status)
{
    // Settled before clearing, so that the setup itself cannot be undone.
    manager.initDefaultPreset();
    settle();
    undoManager.clearUndoHistory();
}

IrPresetTestProcessor::~IrPresetTestProcessor() = default;
} // namespace presettest
