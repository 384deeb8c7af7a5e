#pragma once

#include "PresetTestProcessor.h"

#include "dsp/cab/ImpulseResponseHandover.h"
#include "product/StateAndPresetManagerWithExternalIR.h"

// The test product with two user impulse-response slots in its state documents. Reading a state never
// writes a buffer the audio thread plays: each slot is read into a spare copy of the message thread's
// buffer, which then replaces that buffer and goes to the audio thread through a handover.
namespace presettest
{
struct ImpulseResponseSlots
{
    static constexpr int numSlots = 2;

    // Message thread: what the documents save and what the next read starts from.
    std::array<HalcyraBuffer, numSlots> current;
    qv::ImpulseResponseHandover<numSlots> handover;
    // Audio thread: the responses in use.
    std::array<qv::PreparedImpulseResponse*, numSlots> playing {};

    ~ImpulseResponseSlots();

    void replace (int slot, HalcyraBuffer&& loaded);
    void takeWaitingResponses() noexcept;
};

class IrTestPresetManager : public StateAndPresetManagerWithExternalIR
{
public:
    IrTestPresetManager (juce::AudioProcessor&, juce::AudioProcessorValueTreeState&, juce::UndoManager&,
                         ExternalIRProcessorManager&, ImpulseResponseSlots&, juce::ValueTree statusTree);

    bool loadStockPreset (const juce::String&) override { return false; }
    void saveStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState) override;
    void loadStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState) override;

private:
    ImpulseResponseSlots& slots;
};

class IrPresetTestProcessor : public TestProcessorShell
{
public:
    IrPresetTestProcessor();
    ~IrPresetTestProcessor() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { slots.takeWaitingResponses(); }
    void getStateInformation (juce::MemoryBlock& dest) override { manager.getStateInformation (dest, true); }
    void setStateInformation (const void* data, int size) override { manager.setStateInformation (data, size, true, {}); }

    ExternalIRProcessorManager irManager;
    ImpulseResponseSlots slots;
    IrTestPresetManager manager;
};
} // namespace presettest
