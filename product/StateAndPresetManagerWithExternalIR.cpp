#include "product/StateAndPresetManagerWithExternalIR.h"

#include "dsp/cab/ImpulseResponseData.h"
#include "modules/QV_core/processor/DocumentValues.h"

#include <limits>

void ExternalIRProcessorManager::setAllIRData (int slot, double sampleRate, juce::StringRef name, juce::StringRef directory)
{
    irNames.set (slot, name);
    irDirectories.set (slot, directory);
    irSampleRates.set (slot, sampleRate);
}

namespace
{
// Hands the slot's standard attribute names (name, directory, sample rate, buffer) to one of the
// explicit-key forms.
template <typename Operation>
void withStandardKeys (int slot, Operation&& operation)
{
    const auto key = [slot] (const char* prefix) { return juce::Identifier (juce::String (prefix) + juce::String (slot)); };
    operation (key ("irNameID"), key ("irDirectoryID"), key ("irSampleRateID"), key ("irBufferID"));
}

// JUCE writes an empty block as its byte count 0 and the dot. It decodes to nothing: no response was stored,
// which is not damage.
bool isEmptyBlockText (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.containsChar ('.') && trimmed.upToFirstOccurrenceOf (".", false, false) == "0";
}
} // namespace

StateAndPresetManagerWithExternalIR::StateAndPresetManagerWithExternalIR (
    juce::AudioProcessor& processorToUse, juce::AudioProcessorValueTreeState& tree, const juce::StringArray& parameterIds,
    juce::UndoManager& undo, ExternalIRProcessorManager* irManagerToUse, juce::ValueTree statusTreeToUse)
    : StateAndPresetManager (processorToUse, tree, parameterIds, undo, std::move (statusTreeToUse)), irManager (irManagerToUse)
{
}

StateAndPresetManagerWithExternalIR::~StateAndPresetManagerWithExternalIR() = default;

void StateAndPresetManagerWithExternalIR::saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                    ExternalIRProcessorManager* manager, int slot,
                                                                    HalcyraBuffer* buffer)
{
    withStandardKeys (slot, [&] (const auto&... keys) { saveIRToXmlWithIRManager (state, manager, slot, buffer, keys...); });
}

void StateAndPresetManagerWithExternalIR::saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                    ExternalIRProcessorManager* manager, int slot,
                                                                    HalcyraBuffer* buffer, const juce::Identifier& nameKey,
                                                                    const juce::Identifier& directoryKey,
                                                                    const juce::Identifier& sampleRateKey,
                                                                    const juce::Identifier& bufferKey)
{
    if (state == nullptr)
        return;

    // Out-of-range reads of JUCE's arrays give "" and 0, which is what a slot without an entry stores.
    const auto sampleRate = manager != nullptr ? manager->irSampleRates[slot] : 0.0;
    state->setAttribute (nameKey, manager != nullptr ? manager->irNames[slot] : juce::String());
    state->setAttribute (directoryKey, manager != nullptr ? manager->irDirectories[slot] : juce::String());
    state->setAttribute (sampleRateKey, sampleRate);

    // A slot without a usable rate stores no WAV: its reload would have no rate to resample to.
    juce::MemoryBlock wavData;

    if (buffer != nullptr && buffer->buffer.getNumSamples() > 0
        && ! saveBufferToMemoryBlock<16> (buffer->buffer, wavData, sampleRate, wavFormat))
        wavData.reset();

    state->setAttribute (bufferKey, wavData.toBase64Encoding());
}

void StateAndPresetManagerWithExternalIR::loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                      ExternalIRProcessorManager* manager, int slot,
                                                                      HalcyraBuffer* buffer)
{
    withStandardKeys (slot, [&] (const auto&... keys) { loadIRFromXmlWithIRManager (state, manager, slot, buffer, keys...); });
}

void StateAndPresetManagerWithExternalIR::loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                      ExternalIRProcessorManager* manager, int slot,
                                                                      HalcyraBuffer* buffer, const juce::Identifier& nameKey,
                                                                      const juce::Identifier& directoryKey,
                                                                      const juce::Identifier& sampleRateKey,
                                                                      const juce::Identifier& bufferKey)
{
    if (state == nullptr)
        return;

    // A rate that is no number ("4.8e4294967300", which JUCE's reader wraps round to 48000) is none: the WAV's
    // own rate is used.
    const auto storedSampleRate = qv::documentNumber (state->getStringAttribute (sampleRateKey), 0.0,
                                                      std::numeric_limits<double>::max())
                                      .value_or (0.0);

    if (buffer != nullptr)
        readSlotBuffer (state->getStringAttribute (bufferKey), storedSampleRate, buffer->buffer);

    if (manager == nullptr)
        return;

    manager->setAllIRData (slot, storedSampleRate, state->getStringAttribute (nameKey), state->getStringAttribute (directoryKey));

    if (manager->onIRDataLoaded)
        manager->onIRDataLoaded (slot);
}

void StateAndPresetManagerWithExternalIR::readSlotBuffer (const juce::String& base64Text, double storedSampleRate,
                                                          juce::AudioBuffer<float>& buffer)
{
    if (isEmptyBlockText (base64Text))
        return;

    // Shared presets are untrusted: the text is checked before anything is allocated for it.
    juce::MemoryBlock wavData;

    if (! qv::decodeBase64Text (base64Text, ImpulseResponseData::maxEmbeddedWavBytes, wavData))
    {
        juce::Logger::writeToLog ("Error: the impulse response in the state does not decode");
        buffer.clear();
        return;
    }

    auto targetSampleRate = storedSampleRate;

    // The rate the WAV declares, found as every embedded response is read: by walking its chunks, never
    // by letting JUCE's reader parse whatever metadata a shared preset carries.
    if (! ImpulseResponseData::isUsableSampleRate (targetSampleRate))
        targetSampleRate = qv::sampleRateOfWav (wavData.getData(), wavData.getSize());

    // A refused WAV (unreadable, too long, absurd rate) leaves the buffer as it was.
    loadDataToBuffer (wavData.getData(), wavData.getSize(), buffer, targetSampleRate);
}
