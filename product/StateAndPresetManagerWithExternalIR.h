#pragma once

#include "modules/QV_core/presets/StateAndPresetManager.h"

// What a product with user impulse responses knows of the responses it has loaded, one entry per slot.
struct ExternalIRProcessorManager
{
    // Called after a slot was read back from a state document.
    std::function<void (int slot)> onIRDataLoaded;

    juce::StringArray irNames;
    juce::StringArray irDirectories;
    juce::Array<double> irSampleRates;

    // juce::Array::set rules: a negative slot changes nothing, a slot at or beyond the end appends.
    void setAllIRData (int slot, double sampleRate, juce::StringRef name, juce::StringRef directory);
};

// The preset engine for products whose cabinet can run the user's own impulse responses: a state document
// then carries each response as WAV data with its name, folder and rate. The product's state hooks call the
// two slot operations, once per slot, with a response buffer.
//
// It lives beside the product rather than in the maker's core library because it reads and writes the
// responses through the cabinet's own checked reader (dsp/cab); the core depends on nothing above it.
//
// Reading a slot rewrites the buffer it is given, so callers hand in a buffer the audio thread is not
// reading and swap it in afterwards.
class StateAndPresetManagerWithExternalIR : public StateAndPresetManager
{
public:
    // The string list is not read, as in the base.
    StateAndPresetManagerWithExternalIR (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterTree,
                                         const juce::StringArray& parameterIds, juce::UndoManager& undoManager,
                                         ExternalIRProcessorManager* irManager, juce::ValueTree statusTree);
    ~StateAndPresetManagerWithExternalIR() override;

    // Writes "irNameID", "irDirectoryID", "irSampleRateID" and "irBufferID" followed by the slot number.
    void saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* manager,
                                   int slot, HalcyraBuffer* buffer);
    void saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* manager,
                                   int slot, HalcyraBuffer* buffer, const juce::Identifier& nameKey,
                                   const juce::Identifier& directoryKey, const juce::Identifier& sampleRateKey,
                                   const juce::Identifier& bufferKey);

    void loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* manager,
                                     int slot, HalcyraBuffer* buffer);
    void loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state, ExternalIRProcessorManager* manager,
                                     int slot, HalcyraBuffer* buffer, const juce::Identifier& nameKey,
                                     const juce::Identifier& directoryKey, const juce::Identifier& sampleRateKey,
                                     const juce::Identifier& bufferKey);

    ExternalIRProcessorManager* irManager = nullptr;

private:
    // Reads the WAV of one slot into buffer at the document's rate, or at the WAV's own rate when the
    // document has no usable one.
    void readSlotBuffer (const juce::String& base64Text, double storedSampleRate, juce::AudioBuffer<float>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateAndPresetManagerWithExternalIR)
};
