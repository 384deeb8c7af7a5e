/*
 * Turns the channel layout and the mono input mode into one channel configuration, and keeps
 * copies of both that other threads can read. A layout change is first taken in by
 * publishChannelCounts; numChannelsChanged then writes the counts and the resulting configuration
 * to guiState. A mode change runs the other way: it is written to guiState, and the listener
 * copies it into an atomic. Around this sit the quality parameter, a delay line that goes with the
 * reported latency, and the wiring of the preset manager to members of this object.
 */
#include "TessikProcessorBase.h"

#include "HostRules.h"
#include "modules/QV_core/presets/StateAndPresetManager.h"

const juce::Identifier TessikProcessorBase::numInputChannelsId { "numInputChannels" };
const juce::Identifier TessikProcessorBase::numOutputChannelsId { "numOutputChannels" };
const juce::Identifier TessikProcessorBase::monoInputModeId { "monoInputMode" };
const juce::String TessikProcessorBase::channelConfigPropertyId { "channelConfig" };
const juce::ParameterID TessikProcessorBase::DspQualityParamId { "DSP-Quality", 3 };

namespace
{
juce::String addressText (const void* object)
{
    return juce::String ((juce::int64) reinterpret_cast<std::uintptr_t> (object));
}
} // namespace

TessikProcessorBase::TessikProcessorBase (juce::AudioProcessorValueTreeState& parameters)
    // createBusLayout is virtual, but during construction only this class's version can run.
    : juce::AudioProcessor (defaultBusLayout()), valueTreeState (parameters)
{
    writeLog ("entering tessik processor base, address is " + addressText (this));

    // Attached before the first write to guiState, so that write already reaches the atomic copy
    // of the mode. The counts must be published before the first refreshChannelConfig too, which
    // would otherwise work from 0 in and 0 out.
    guiState.addListener (&monoModeMirror);
    publishChannelCounts();
    playbackDetails = { getSampleRate(), getBlockSize() };
    guiState.setProperty (monoInputModeId, true, nullptr);
    refreshChannelConfig();
    setDefaultStereoSetting();
    TessikProcessorBase::numChannelsChanged();
    refreshChannelConfig();
}

TessikProcessorBase::~TessikProcessorBase()
{
    writeLog ("exiting tessik processor base, address is " + addressText (this));
    // The mirror is declared after guiState and so destroyed before it; it has to be detached
    // while both still exist.
    guiState.removeListener (&monoModeMirror);
}

void TessikProcessorBase::writeLog (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

const juce::String TessikProcessorBase::getName() const
{
    return "Tonedial - RZT 450 Gnarler";
}

// Static, so the constructor's initialiser list can call it before the base class exists.
juce::AudioProcessor::BusesProperties TessikProcessorBase::defaultBusLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessor::BusesProperties TessikProcessorBase::createBusLayout()
{
    return defaultBusLayout();
}

//==============================================================================
TessikProcessorBase::ParameterList TessikProcessorBase::createBaseParameters()
{
    ParameterList list;
    // Index 1 makes "High" the default. The displayed name is the id with its hyphen replaced:
    // "DSP Quality".
    list.push_back (std::make_unique<juce::AudioParameterChoice> (
        DspQualityParamId,
        DspQualityParamId.getParamID().replaceCharacter ('-', ' '),
        juce::StringArray { "Normal", "High" },
        1,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));
    return list;
}

//==============================================================================
juce::uint32 TessikProcessorBase::packCounts (int inputs, int outputs) noexcept
{
    // Inputs take the upper 16 bits and outputs the lower: 1 in and 2 out give 0x00010002. The
    // limits keep a negative or oversized count from spilling into the other half.
    return ((juce::uint32) juce::jlimit (0, 0xffff, inputs) << 16) | (juce::uint32) juce::jlimit (0, 0xffff, outputs);
}

TessikProcessorBase::ChannelCounts TessikProcessorBase::getChannelCounts() const noexcept
{
    // A single load, so both halves come from the same store and an old input count never meets a
    // new output count.
    const auto packed = channelCounts.load();
    return { (int) (packed >> 16), (int) (packed & 0xffff) };
}

void TessikProcessorBase::publishChannelCounts() noexcept
{
    channelCounts.store (packCounts (getTotalNumInputChannels(), getTotalNumOutputChannels()));
}

bool TessikProcessorBase::getIsMono() const
{
    return monoInputMode.load();
}

void TessikProcessorBase::MonoModeMirror::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Runs on the thread that set the property, before its other listeners hear of it, so they read the new mode.
    if (property == monoInputModeId)
        owner.monoInputMode.store ((bool) tree.getProperty (monoInputModeId, true));
}

// Assigning another tree to guiState sends no property change, so the mode is read afresh here. A
// tree without the property counts as mono.
void TessikProcessorBase::MonoModeMirror::valueTreeRedirected (juce::ValueTree& tree)
{
    owner.monoInputMode.store ((bool) tree.getProperty (monoInputModeId, true));
}

void TessikProcessorBase::setMonoOn (bool shouldBeMono)
{
    // The listener runs inside setProperty, so the refresh on the next line already sees the new
    // mode.
    guiState.setProperty (monoInputModeId, shouldBeMono, nullptr);
    refreshChannelConfig();
}

void TessikProcessorBase::setDefaultStereoSetting()
{
    const bool stereo = qv::HostRules::hostDefaultsToStereoInput (qv::HostRules::detectedHost(), wrapperType);
    guiState.setProperty (monoInputModeId, ! stereo, nullptr);
    refreshChannelConfig();
}

void TessikProcessorBase::numChannelsChanged()
{
    // These are the published counts, not JUCE's own: after a layout change publishChannelCounts
    // has to run first, or the tree receives the previous layout.
    const auto counts = getChannelCounts();
    guiState.setProperty (numInputChannelsId, counts.inputs, nullptr);
    guiState.setProperty (numOutputChannelsId, counts.outputs, nullptr);
    refreshChannelConfig();
}

void TessikProcessorBase::refreshChannelConfig()
{
    guiState.setProperty (juce::Identifier (channelConfigPropertyId), (int) getChannelConfig(), nullptr);
}

// The mode matters only from two inputs up: 2 in and 2 out give MonoToStereo with it on and Stereo
// with it off, while 1 in and 1 out are Mono either way. What no rule catches, such as no inputs
// at all, counts as Stereo.
TessikProcessorBase::ChannelConfig TessikProcessorBase::channelConfigFor (int numInputs, int numOutputs, bool monoInputMode) noexcept
{
    if (numInputs == 1 && numOutputs == 1)
        return Mono;
    if (numInputs == 1 && numOutputs == 2)
        return MonoToStereo;
    if (numInputs >= 2)
        return monoInputMode ? MonoToStereo : Stereo;
    return Stereo;
}

TessikProcessorBase::ChannelConfig TessikProcessorBase::getChannelConfig() const
{
    return getChannelConfig (getChannelCounts(), getIsMono());
}

TessikProcessorBase::ChannelConfig TessikProcessorBase::getChannelConfig (ChannelCounts counts, bool mono) const noexcept
{
    return channelConfigFor (counts.inputs, counts.outputs, mono);
}

juce::String TessikProcessorBase::getChannelConfigDisplayString (ChannelConfig config)
{
    switch ((int) config)
    {
        case Mono:         return "Mono";
        case Stereo:       return "Stereo";
        case MonoToStereo: return "Mono to Stereo";
        default:           return "Unknown";
    }
}

// AAX takes no layout that narrows: 2 in and 1 out is refused there and accepted elsewhere. No
// count may exceed two, and zero passes.
bool TessikProcessorBase::isLayoutSupported (int numInputs, int numOutputs, WrapperType wrapper) noexcept
{
    if (wrapper == wrapperType_AAX && numInputs > numOutputs)
        return false;
    if (numInputs > 2)
        return false;
    return numOutputs <= 2;
}

bool TessikProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainInputs = layouts.getMainInputChannelSet().isDisabled() ? 0 : layouts.getMainInputChannels();
    const auto mainOutputs = layouts.getMainOutputChannelSet().isDisabled() ? 0 : layouts.getMainOutputChannels();
    return isLayoutSupported (mainInputs, mainOutputs, wrapperType);
}

//==============================================================================
bool TessikProcessorBase::getIsUltraQualityOn()
{
    if (dspQualityParam == nullptr)
    {
        writeLog ("Warning: dspQualityParam is nullptr");
        return false;
    }

    return dspQualityParam->getIndex() == 1;
}

// The parameter takes a normalised value; with two choices, 0.0 selects index 0 and 1.0 index 1.
void TessikProcessorBase::setUltraQualityOn (bool shouldBeOn)
{
    if (dspQualityParam == nullptr)
    {
        writeLog ("Warning: dspQualityParam is nullptr");
        return;
    }

    // The default at construction and a restore of the choice already made change nothing, and a host must
    // not hear of a change then.
    if (getIsUltraQualityOn() != shouldBeOn)
        dspQualityParam->setValueNotifyingHost (shouldBeOn ? 1.0f : 0.0f);
}

// Gives the value in the parameter's own range, which for a choice is its index. The id must exist
// in the tree; the assertion checks that in debug builds only.
float TessikProcessorBase::getParameterFloat (juce::StringRef id)
{
    auto* parameter = valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    return parameter->convertFrom0to1 (parameter->getValue());
}

float TessikProcessorBase::getParameterBool (juce::StringRef id)
{
    return getParameterFloat (id) > 0.5f ? 1.0f : 0.0f;
}

juce::String TessikProcessorBase::getParameterChoiceName (juce::StringRef id)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (id));
    jassert (choice != nullptr);
    return choice != nullptr ? choice->getCurrentChoiceName() : juce::String();
}

//==============================================================================
void TessikProcessorBase::setupSpec (double sampleRate, juce::uint32 maximumBlockSize, juce::uint32 numChannels)
{
    processSpec = { sampleRate, maximumBlockSize, numChannels };
    // Rate and block size change under one lock, so getPlaybackDetails cannot return the new rate
    // with the old block size.
    const juce::SpinLock::ScopedLockType hold (playbackDetailsLock);
    playbackDetails = { sampleRate, (int) maximumBlockSize };
}

TessikProcessorBase::PlaybackDetails TessikProcessorBase::getPlaybackDetails() const noexcept
{
    const juce::SpinLock::ScopedLockType hold (playbackDetailsLock);
    return playbackDetails;
}

int TessikProcessorBase::getMaxChannels() const
{
    const auto counts = getChannelCounts();
    return juce::jmax (counts.inputs, counts.outputs);
}

void TessikProcessorBase::prepareLatencyDelay (double sampleRate, juce::uint32 maximumBlockSize)
{
    const auto [latency, offset] = calculateLatency();
    setLatencySamples (latency);
    latencyDelayLine.prepare ({ sampleRate, maximumBlockSize, 2 });
    // The maximum comes before the delay because setDelay limits its value to it. With a latency
    // of 100 samples, 30 of them already in the signal path, the line holds room for 100 and
    // delays by 70.
    latencyDelayLine.setMaximumDelayInSamples (latency);
    latencyDelayLine.setDelay ((float) (latency - offset));
    latencyDelayLine.reset();
}

// Leaves the reported latency and the line's capacity as they were; a delay longer than the
// prepared maximum needs prepareLatencyDelay. The reset drops the samples still in the line.
void TessikProcessorBase::updateLatencyDelay()
{
    const auto [latency, offset] = calculateLatency();
    latencyDelayLine.setDelay ((float) (latency - offset));
    latencyDelayLine.reset();
}

void TessikProcessorBase::updateLatencyDelayIfNeeded()
{
    const auto latency = calculateLatency().first;
    // The line delays by whole samples only, so comparing rounded values is exact.
    if (juce::roundToInt (latencyDelayLine.getDelay()) != latency)
    {
        latencyDelayLine.setDelay ((float) latency);
        latencyDelayLine.reset();
    }
}

void TessikProcessorBase::processWithLatencyDelay (juce::dsp::AudioBlock<float>& block)
{
    // Works in place. The line was prepared for two channels, and the block must have as many.
    juce::dsp::ProcessContextReplacing<float> context (block);
    latencyDelayLine.process (context);
}

//==============================================================================
void TessikProcessorBase::initializeStateAndPresetManager (StateAndPresetManager* manager)
{
    // Kept as a plain pointer that this class never deletes; null detaches the manager, and
    // flipSectionState then skips it.
    stateAndPresetManager = manager;
    if (manager == nullptr)
        return;

    // Both callbacks capture this object, so the manager must not call them after it is gone. They
    // only raise an atomic flag.
    manager->onStateLoadingStart = [this] { stateLoadingStarted.store (true); };
    manager->onStateLoadingEnd = [this] { stateLoadingEnded.store (true); };

    if (wrapperType == wrapperType_Standalone)
        manager->setIsStandalone (true);

    // The manager receives addresses of members here, so they must outlive its use of them. All
    // are connected before the default preset is initialised.
    manager->connectCustomIrBuffers (&presetIrBufferPointers);
    manager->connectSectionStates (&sectionStates);
    manager->connectProToolsFirstLoadValue (&proToolsFirstLoad);
    manager->connectCurrentlyChosenSection (&currentlyChosenSection);

    if (! (qv::HostRules::isProTools (qv::HostRules::detectedHost()) && wrapperType == wrapperType_AAX))
    {
        manager->initDefaultPreset();
        // Keeps an undo from stepping back past the default preset.
        undoManager.clearUndoHistory();
    }
}

void TessikProcessorBase::flipSectionState (int index)
{
    // Valid indices are 0 to 4; any other leaves the states alone and does not mark the preset as
    // modified.
    if (! juce::isPositiveAndBelow (index, (int) sectionStates.size()))
        return;

    auto& state = sectionStates[(size_t) index];
    state.exchange (! state.load());

    if (stateAndPresetManager != nullptr)
        stateAndPresetManager->modifiedCurrentPreset();
}
