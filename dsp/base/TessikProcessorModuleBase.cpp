#include "dsp/base/TessikProcessorModuleBase.h"

#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <algorithm>

TessikProcessorModuleBase::TessikProcessorModuleBase (const juce::String& name, int maxWetLatency, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      bypassParameter (std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "bypass", 0 }, "Bypass", false)),
      moduleName (name),
      moduleState (juce::Identifier (name.isNotEmpty() ? name : juce::String ("Module"))),
      bypassMixer (maxWetLatency, bypassParameter.get())
{
    moduleState.addListener (this);
}

TessikProcessorModuleBase::~TessikProcessorModuleBase()
{
    moduleState.removeListener (this);
}

void TessikProcessorModuleBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    const auto maxBlockSize = juce::jmax (0, maximumExpectedSamplesPerBlock);

    bypassMixer.prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels });

    scratchBuffer.setSize (numChannels, maxBlockSize, false, true, false);
    scratchBuffer.clear();

    // A module that pauses in silence starts paused, as a long silence leaves it: on silent input it plays
    // nothing rather than fade out whatever its cleared state makes of silence, and the first sound wakes it
    // at full level (see processWithBypassChecks).
    fadeOutGain.reset (sampleRate, juce::jmax (0.0, fadeOutTimeSeconds));
    fadeOutGain.setCurrentAndTargetValue (fadeOutFlag != nullptr ? 0.0f : 1.0f);
}

void TessikProcessorModuleBase::getStateInformation (juce::MemoryBlock& destData)
{
    const auto text = moduleState.createCopy().createXml()->toString();
    destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void TessikProcessorModuleBase::setStateInformation (const void* data, int sizeInBytes)
{
    if (! restoreModuleState (data, sizeInBytes))
        juce::Logger::writeToLog (moduleName + ": module state not restored: " + lastStateError);
}

bool TessikProcessorModuleBase::restoreModuleState (const void* data, int sizeInBytes)
{
    lastStateError.clear();

    if (data == nullptr || sizeInBytes <= 0)
    {
        lastStateError = "the state is empty";
        return false;
    }

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const auto text = stream.readEntireStreamAsString();
    const auto xml = qv::parseUntrustedXml (text, moduleName + "'s module state");

    if (xml == nullptr)
    {
        lastStateError = "the state is not an XML document";
        return false;
    }

    juce::String whyRefused;
    auto candidate = qv::untrustedValueTreeFromXml (*xml, whyRefused);

    if (! candidate.isValid())
    {
        lastStateError = whyRefused.isNotEmpty() ? whyRefused : juce::String ("the state does not describe a module");
        return false;
    }

    if (candidate.getType() != moduleState.getType())
    {
        lastStateError = "the state belongs to a module of type \"" + candidate.getType().toString() + "\"";
        return false;
    }

    juce::String whyNot;

    if (! isAcceptableState (candidate, whyNot))
    {
        lastStateError = whyNot.isNotEmpty() ? whyNot : juce::String ("the module cannot use these settings");
        return false;
    }

    // Every number goes in checked: a value that is no number would make the module's setters write
    // back what they can never read as equal, and an absurd one would reach the sound.
    for (const auto& range : propertyRanges)
    {
        if (! candidate.hasProperty (range.property))
            continue;

        if (const auto value = qv::documentNumber (candidate[range.property], range.minimum, range.maximum))
            candidate.setProperty (range.property, *value, nullptr);
        else if (moduleState.hasProperty (range.property))
            candidate.setProperty (range.property, moduleState[range.property], nullptr);
        else
            candidate.removeProperty (range.property, nullptr);
    }

    // A flag goes in as a boolean: text that is none would be read as some flag and saved again as it is.
    for (const auto& flag : flagProperties)
    {
        if (! candidate.hasProperty (flag))
            continue;

        if (const auto value = qv::documentFlag (candidate[flag]))
            candidate.setProperty (flag, *value, nullptr);
        else if (const auto inUse = qv::documentFlag (moduleState[flag]))
            candidate.setProperty (flag, *inUse, nullptr);
        else
            candidate.removeProperty (flag, nullptr);
    }

    // Only what the module reads is taken: anything else in a blob would be saved again with every state
    // for ever. The module tree holds declared properties only, never children.
    juce::ValueTree kept (candidate.getType());

    for (int i = 0; i < candidate.getNumProperties(); ++i)
    {
        const auto name = candidate.getPropertyName (i);

        if (isDeclaredProperty (name))
            kept.setProperty (name, candidate[name], nullptr);
    }

    moduleState.copyPropertiesAndChildrenFrom (kept, nullptr);
    return true;
}

void TessikProcessorModuleBase::declareFlagProperty (const juce::Identifier& property)
{
    if (! isDeclaredProperty (property))
        flagProperties.push_back (property);
}

void TessikProcessorModuleBase::declareStateProperty (const juce::Identifier& property)
{
    if (! isDeclaredProperty (property))
        otherStateProperties.push_back (property);
}

bool TessikProcessorModuleBase::isDeclaredProperty (const juce::Identifier& property) const
{
    const auto listed = [&property] (const std::vector<juce::Identifier>& list)
    { return std::find (list.begin(), list.end(), property) != list.end(); };

    return std::any_of (propertyRanges.begin(), propertyRanges.end(), [&property] (const auto& range) { return range.property == property; })
        || listed (flagProperties) || listed (otherStateProperties);
}

void TessikProcessorModuleBase::setPropertyRange (const juce::Identifier& property, double minimum, double maximum)
{
    jassert (minimum <= maximum);

    for (auto& range : propertyRanges)
    {
        if (range.property == property)
        {
            range = { property, minimum, maximum };
            return;
        }
    }

    propertyRanges.push_back ({ property, minimum, maximum });
}

std::optional<double> TessikProcessorModuleBase::limitToRange (const juce::Identifier& property, double value) const
{
    if (! std::isfinite (value))
        return std::nullopt;

    for (const auto& range : propertyRanges)
        if (range.property == property)
            return juce::jlimit (range.minimum, range.maximum, value);

    return value;
}

float TessikProcessorModuleBase::limitedProperty (const juce::Identifier& property, double fallback) const
{
    const auto& stored = moduleState[property];
    const auto value = stored.isVoid() ? std::optional<double> (fallback)
                                       : qv::documentNumber (stored, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());

    if (! value)
        return std::numeric_limits<float>::quiet_NaN();

    return (float) limitToRange (property, *value).value_or ((double) std::numeric_limits<float>::quiet_NaN());
}

bool TessikProcessorModuleBase::isAcceptableState (const juce::ValueTree&, juce::String&) const
{
    return true;
}

void TessikProcessorModuleBase::numChannelsChanged()
{
    juce::Logger::writeToLog ("numChannelsChanged called at " + juce::Time::getCurrentTime().toISO8601 (true));

    // The graph may be rewired while audio runs: only re-create the dry FIFO when the prepared one is
    // too small for the new channel count, since that replaces storage the audio thread may be using.
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

    if (numChannels > bypassMixer.getNumBufferChannels())
        bypassMixer.updateBufferChannelCount (numChannels);
}

void TessikProcessorModuleBase::applyLinkedBypass()
{
    const auto linked = linkedBypassParameter.lock();

    if (linked == nullptr || bypassParameter == nullptr)
        return;

    const bool linkedOn = linked->get();
    const bool ownOn = bypassParameter->get();

    if (linkedOn != ownOn)
        bypassParameter->setValueNotifyingHost (linkedOn ? 1.0f : 0.0f);
}
