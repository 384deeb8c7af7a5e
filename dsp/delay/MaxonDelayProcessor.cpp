/*
 * Wraps the delay DSP in a JUCE processor and turns parameter and tempo changes into DSP settings.
 * Product parameters arrive through one listener by index as normalised values, developer
 * parameters through another by ID in their own units. Each audio block first brings the delay
 * time up to date, then feeds the buffer to the mono, stereo or ping-pong path and scales the
 * echoes by the level and a fixed trim. Listeners and the audio thread meet in atomics: the level,
 * the ping-pong flag, the last usable tempo and an update request. The constructor pushes every
 * current value into the DSP once, and prepareToPlay has to run before the first block.
 */
#include "MaxonDelayProcessor.h"

#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <iostream>

namespace qv
{
// The ID strings are the keys for looking parameters up in the trees and for the saved state, so
// changing one detaches values stored under the old name.
const juce::ParameterID MaxonDelayProcessor::DELAY_POWER_ID { "Delay-On", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_LEVEL_ID { "Delay-Level", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_NOTE_ID { "Delay-Note", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_TIME_ID { "Delay-Time", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_FEEDBACK_ID { "Delay-Feedback", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_SYNC_ID { "Delay-Sync", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_ID { "Delay-Ping-Pong", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_CUTOFF_ID { "Delay-Cutoff", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_STATIC_FILTER_ID { "Delay-Static-Cutoff", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_HIGH_PASS_ID { "Delay-High-Pass", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_WIDTH_ID { "Delay-Width", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_OFFSET_ID { "Delay-Ping-Pong-Offset", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_RIGHT_OFFSET_ID { "Delay-Ping-Pong-Right-Offset", 1 };

// The choice index also indexes noteFactors, so both lists need the same order and length: index 4
// is "1/8D" here and 45.0 there.
const juce::StringArray MaxonDelayProcessor::noteChoices { "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4",
                                                           "1/4D", "1/2T", "1/2", "1/2D", "1/1T", "1/1" };

namespace
{
    // What "Delay-Feedback" at 100 % gives the DSP.
    constexpr float maximumFeedback = 0.81f;
} // namespace

// Builds the parameters for the product's tree, and ownership passes to the caller. The
// constructor later finds them by ID and casts each to its concrete class, so changing a
// parameter's class here needs the same change there.
std::vector<std::unique_ptr<juce::RangedAudioParameter>> MaxonDelayProcessor::getParameters (bool delayOnDefault)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_POWER_ID, "Delay On", delayOnDefault));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_TIME_ID, "Delay Time",
                                                                 juce::NormalisableRange<float> (30.0f, 910.0f, 5.0f), 340.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("ms")));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_FEEDBACK_ID, "Delay Feedback",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("%")));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_LEVEL_ID, "Delay Level",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));
    // Default index 4 selects "1/8D", which gives 375 ms at 120 bpm.
    list.push_back (std::make_unique<juce::AudioParameterChoice> (DELAY_NOTE_ID, "Delay Note", noteChoices, 4));
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_SYNC_ID, "Delay Sync", false));
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_PINGPONG_ID, "Delay Ping-Pong", true));
    return list;
}

juce::AudioProcessorValueTreeState::ParameterLayout MaxonDelayProcessor::createDevParamsLayout()
{
    using Range = juce::NormalisableRange<float>;
    auto withLabel = [] (const char* label) { return juce::AudioParameterFloatAttributes().withLabel (label); };
    // Puts 100 Hz at the middle of the high-pass control.
    const auto highPassSkew = (float) (std::log (0.5) / std::log (90.0 / 240.0));

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The ranges are in the units the DSP setters take, because parameterChanged forwards the
    // values unscaled. For the high-pass, 100 Hz lies (100 - 10) / (250 - 10) = 0.375 of the way
    // up the range, and 0.375 raised to the skew of about 0.707 gives 0.5, the middle of the
    // control.
    layout.add (std::make_unique<juce::AudioParameterFloat> (DELAY_CUTOFF_ID, "Delay Cutoff", Range (500.0f, 5000.0f, 50.0f, 1.0f),
                                                             2500.0f, withLabel ("Hz")),
                std::make_unique<juce::AudioParameterFloat> (DELAY_STATIC_FILTER_ID, "Delay Static Filter",
                                                             Range (500.0f, 5000.0f, 50.0f, 1.0f), 2720.0f, withLabel ("Hz")),
                std::make_unique<juce::AudioParameterFloat> (DELAY_HIGH_PASS_ID, "Delay High Pass",
                                                             Range (10.0f, 250.0f, 1.0f, highPassSkew), 100.0f, withLabel ("Hz")),
                std::make_unique<juce::AudioParameterFloat> (DELAY_WIDTH_ID, "Delay Width", Range (0.3f, 1.0f, 0.01f, 1.0f), 0.8f),
                std::make_unique<juce::AudioParameterFloat> (DELAY_PINGPONG_OFFSET_ID, "Delay Ping-Pong Offset",
                                                             Range (-6.0f, 6.0f, 0.1f, 1.0f), -2.0f, withLabel ("dB")),
                std::make_unique<juce::AudioParameterFloat> (DELAY_PINGPONG_RIGHT_OFFSET_ID, "Delay Ping-Pong Right Offset",
                                                             Range (-6.0f, 6.0f, 0.1f, 1.0f), -3.0f, withLabel ("dB")));
    return layout;
}

// A result of 0.0 means that no delay can be given; updateDelayTime rejects it, so the DSP keeps
// its previous time. The index is checked before it reaches the array.
double MaxonDelayProcessor::syncedDelayMilliseconds (int noteIndex, double bpm) noexcept
{
    if (! isUsableTempo (bpm) || noteIndex < 0 || noteIndex >= (int) noteFactors.size())
        return 0.0;

    // A quarter note has the factor 60, the seconds in a minute, so at 120 bpm it lasts 1000 x 60
    // / 120 = 500 ms. The result is not held to the range of "Delay-Time": a whole note at 120 bpm
    // gives 2000 ms.
    return 1000.0 * noteFactors[(size_t) noteIndex] / bpm;
}

//==============================================================================
MaxonDelayProcessor::MaxonDelayProcessor (juce::AudioProcessorValueTreeState& productTree, std::atomic<double>& tempo)
    : TessikProcessorModuleBase ("Delay", 0,
                                 BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tempoBpm (tempo),
      productParameters (productTree),
      devParameters (*this, nullptr, devParamsStateType, createDevParamsLayout())
{
    // Each cast gives null both when the ID is absent and when the parameter has another class, so
    // hasAllParameters covers both cases.
    delayPowerParameter = dynamic_cast<juce::AudioParameterBool*> (productParameters.getParameter (DELAY_POWER_ID.getParamID()));
    delayTimeParameter = dynamic_cast<juce::AudioParameterFloat*> (productParameters.getParameter (DELAY_TIME_ID.getParamID()));
    delayFeedbackParameter = dynamic_cast<juce::AudioParameterFloat*> (productParameters.getParameter (DELAY_FEEDBACK_ID.getParamID()));
    delayLevelParameter = dynamic_cast<juce::AudioParameterFloat*> (productParameters.getParameter (DELAY_LEVEL_ID.getParamID()));
    delayNoteParameter = dynamic_cast<juce::AudioParameterChoice*> (productParameters.getParameter (DELAY_NOTE_ID.getParamID()));
    delaySyncParameter = dynamic_cast<juce::AudioParameterBool*> (productParameters.getParameter (DELAY_SYNC_ID.getParamID()));
    delayPingPongParameter = dynamic_cast<juce::AudioParameterBool*> (productParameters.getParameter (DELAY_PINGPONG_ID.getParamID()));

    if (! hasAllParameters())
    {
        // No listener is registered yet at this point, so leaving early has nothing to undo.
        std::cout << "Error: Could not get all parameters for MaxonDelayProcessor" << std::endl;
        return;
    }

    // These listeners sit on the parameters themselves and report an index and a normalised 0..1
    // value to parameterValueChanged.
    for (auto* parameter : std::initializer_list<juce::AudioProcessorParameter*> {
             delayPowerParameter, delayTimeParameter, delayFeedbackParameter, delayLevelParameter,
             delayNoteParameter, delaySyncParameter, delayPingPongParameter })
        parameter->addListener (this);

    // Tree listeners report an ID and the value in its own unit, such as Hz or dB, to
    // parameterChanged. The two forms must not be mixed up.
    for (const auto* id : { &DELAY_CUTOFF_ID, &DELAY_WIDTH_ID, &DELAY_STATIC_FILTER_ID, &DELAY_HIGH_PASS_ID,
                            &DELAY_PINGPONG_OFFSET_ID, &DELAY_PINGPONG_RIGHT_OFFSET_ID })
        devParameters.addParameterListener (id->getParamID(), this);

    // Listeners report changes only, so the values the parameters already hold have to be pushed
    // into the DSP here.
    initializeDevParams();
    initializeParams();

    // Only the delayed signal leaves the DSP.
    delayDSP.setMixAmount (1.0f);
    // -200 dB lies under the DSP's -100 dB limit, where the gain becomes exactly 0, so no
    // remainder of the dry signal passes beside the full wet mix.
    delayDSP.setDryGainOffsetDB (-200.0f);

    // initializeParams has already computed a delay time, but with the 120 bpm start value of
    // lastTempoBpm. The product's tempo has to be stored first for the second computation to use
    // it.
    takeOverTempo();
    updateDelayTime();
}

MaxonDelayProcessor::~MaxonDelayProcessor()
{
    // The product's parameters outlive the module and would otherwise keep calling a destroyed
    // listener. The null test is needed because the constructor also finishes when parameters are
    // absent.
    for (auto* parameter : std::initializer_list<juce::AudioProcessorParameter*> {
             delayPowerParameter, delayTimeParameter, delayFeedbackParameter, delayLevelParameter,
             delayNoteParameter, delaySyncParameter, delayPingPongParameter })
        if (parameter != nullptr)
            parameter->removeListener (this);

    for (const auto* id : { &DELAY_CUTOFF_ID, &DELAY_WIDTH_ID, &DELAY_STATIC_FILTER_ID, &DELAY_HIGH_PASS_ID,
                            &DELAY_PINGPONG_OFFSET_ID, &DELAY_PINGPONG_RIGHT_OFFSET_ID })
        devParameters.removeParameterListener (id->getParamID(), this);
}

bool MaxonDelayProcessor::hasAllParameters() const noexcept
{
    return delayPowerParameter != nullptr && delayTimeParameter != nullptr && delayFeedbackParameter != nullptr
           && delayLevelParameter != nullptr && delayNoteParameter != nullptr && delaySyncParameter != nullptr
           && delayPingPongParameter != nullptr;
}

//==============================================================================
void MaxonDelayProcessor::initializeDevParams()
{
    // The handlers are called directly: re-sending an unchanged value through the tree reaches its
    // listeners only the first time, and every call of this must reach the DSP.
    for (const auto* id : { &DELAY_CUTOFF_ID, &DELAY_STATIC_FILTER_ID, &DELAY_HIGH_PASS_ID, &DELAY_WIDTH_ID,
                            &DELAY_PINGPONG_OFFSET_ID, &DELAY_PINGPONG_RIGHT_OFFSET_ID })
        if (auto* value = devParameters.getRawParameterValue (id->getParamID()))
            parameterChanged (id->getParamID(), value->load());
}

void MaxonDelayProcessor::initializeParams()
{
    if (! hasAllParameters())
        return;

    // getValue returns the normalised value, the form parameterValueChanged expects. This pass
    // also sets the bypass parameter from "Delay-On".
    for (auto* parameter : std::initializer_list<juce::AudioProcessorParameter*> {
             delayPowerParameter, delayLevelParameter, delayFeedbackParameter, delayTimeParameter,
             delayNoteParameter, delaySyncParameter, delayPingPongParameter })
        parameterValueChanged (parameter->getParameterIndex(), parameter->getValue());
}

void MaxonDelayProcessor::takeOverTempo() noexcept
{
    // The tempo is read once into a local, so the value tested is the value stored. Relaxed order
    // is enough because no other data is published along with it.
    const double tempo = tempoBpm.load (std::memory_order_relaxed);
    if (isUsableTempo (tempo))
        lastTempoBpm.store (tempo, std::memory_order_relaxed);
}

void MaxonDelayProcessor::updateDelayTime()
{
    if (! hasAllParameters())
        return;

    // get() returns milliseconds, not the normalised value, so the free time needs no conversion.
    double milliseconds = delayTimeParameter->get();

    // lastTempoBpm starts at 120 and is written only after isUsableTempo has passed, so an
    // unusable product tempo never gets into this calculation.
    if (delaySyncParameter->get())
        milliseconds = syncedDelayMilliseconds (delayNoteParameter->getIndex(), lastTempoBpm.load (std::memory_order_relaxed));

    // Only a finite, positive time reaches the DSP; otherwise the last valid one stays.
    if (std::isfinite (milliseconds) && milliseconds > 0.0)
        delayDSP.setDelayTimeMilliseconds ((float) milliseconds);
}

//==============================================================================
void MaxonDelayProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    // Matching by index is valid because this listener is registered only on parameters of the
    // product tree, whose indices belong to one processor. The null test lets the handler run with
    // parameters absent.
    auto is = [parameterIndex] (const juce::AudioProcessorParameter* p) {
        return p != nullptr && p->getParameterIndex() == parameterIndex;
    };

    if (is (delayPowerParameter))
    {
        // Power and bypass are opposites: "Delay-On" at 0 sets bypass to 1. Going through the host
        // notification keeps the bypass parameter's listeners informed.
        if (auto* bypass = getBypassParameter())
            bypass->setValueNotifyingHost (newValue < 0.5f ? 1.0f : 0.0f);
    }
    else if (is (delayFeedbackParameter))
    {
        // The normalised value is the percentage divided by 100, so the default of 35 % gives 0.35
        // x 0.81 = 0.2835, and no setting can exceed 0.81.
        delayDSP.setFeedbackAmount (juce::jlimit (0.0f, 1.0f, newValue) * maximumFeedback);
    }
    else if (is (delayLevelParameter))
    {
        delayLevel.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
    }
    else if (is (delayTimeParameter) || is (delayNoteParameter) || is (delaySyncParameter))
    {
        // A tempo change can overlap this call. For a synced quarter note, this thread may read
        // 120 bpm, the audio thread may then set 428.6 ms for 140 bpm, and this thread may finally
        // overwrite that with 500 ms. The request has to follow the hand-over: set earlier, it
        // could be used up before the old time lands.
        updateDelayTime();
        delayTimeNeedsUpdate.store (true, std::memory_order_release);
    }
    else if (is (delayPingPongParameter))
    {
        // The mode is kept in two places: the flag selects the input feed in processDelay and the
        // DSP call selects the line layout, so both must be set together.
        const bool pingPong = newValue > 0.5f;
        isPingPong.store (pingPong, std::memory_order_relaxed);
        delayDSP.setPingPongMode (pingPong);
    }

    // Nothing in the product listens; posting a message takes the message queue's lock, so it is
    // only done from the message thread (host automation may arrive on the audio thread).
    if (juce::MessageManager::existsAndIsCurrentThread())
        sendChangeMessage();
}

void MaxonDelayProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // newValue is already in Hz, dB or plain width, so it goes to the setter unscaled. An ID that
    // matches none of the branches changes nothing.
    if (parameterID == DELAY_CUTOFF_ID.getParamID())
        delayDSP.setCutoffFrequencyHz (newValue);
    else if (parameterID == DELAY_STATIC_FILTER_ID.getParamID())
        delayDSP.setStaticLowPassFrequencyHz (newValue);
    else if (parameterID == DELAY_HIGH_PASS_ID.getParamID())
        delayDSP.setHighPassFrequencyHz (newValue);
    else if (parameterID == DELAY_WIDTH_ID.getParamID())
        delayDSP.setWidthAmount (newValue);
    else if (parameterID == DELAY_PINGPONG_OFFSET_ID.getParamID())
        delayDSP.setPingPongOffsetDB (newValue);
    else if (parameterID == DELAY_PINGPONG_RIGHT_OFFSET_ID.getParamID())
        delayDSP.setPingPongRightOffsetDB (newValue);
}

//==============================================================================
void MaxonDelayProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    delayDSP.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    reset();
}

void MaxonDelayProcessor::releaseResources()
{
    // Only the echoes and filter states are cleared; the lines stay allocated until they are
    // prepared again or the module is destroyed.
    reset();
}

void MaxonDelayProcessor::reset()
{
    delayDSP.reset();
}

void MaxonDelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The exchange reads and clears the request in one step, so a request arriving later in this
    // block stays set for the next one. Its acquire side pairs with the release store in
    // parameterValueChanged.
    bool needsUpdate = delayTimeNeedsUpdate.exchange (false, std::memory_order_acq_rel);

    // The exact comparison limits the recalculation to real tempo changes. Testing usability first
    // matters because NaN differs from every value and would otherwise look like a change in each
    // block.
    const double tempo = tempoBpm.load (std::memory_order_relaxed);
    if (isUsableTempo (tempo) && tempo != lastTempoBpm.load (std::memory_order_relaxed))
    {
        lastTempoBpm.store (tempo, std::memory_order_relaxed);
        needsUpdate = true;
    }

    // This runs before the audio because the DSP picks up a new time at the start of its next
    // processing call, so the change already takes effect in this block.
    if (needsUpdate)
        updateDelayTime();

    // The module is a parallel path that returns echoes only, so its bypassed state is silence
    // rather than the unprocessed input.
    processWithBypassChecks (EffectType::Parallel, buffer, [this] (juce::AudioBuffer<float>& b) { processDelay (b); });
}

void MaxonDelayProcessor::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    // The stereo call needs channels 0 and 1, so a buffer with a single channel takes the mono
    // path even when two outputs are configured.
    if (getTotalNumOutputChannels() == 1 || buffer.getNumChannels() < 2)
    {
        delayDSP.processMono (buffer.getWritePointer (0), numSamples);
    }
    else
    {
        if (isPingPong.load (std::memory_order_relaxed))
        {
            // Ping-pong is fed from the mono signal on the last input channel.
            const int source = juce::jlimit (0, buffer.getNumChannels() - 1, getTotalNumInputChannels() - 1);
            // With three inputs and three channels the source is channel 2, and both 0 and 1 are
            // overwritten. With two inputs it is channel 1, so only channel 0 receives a copy. The
            // limit on the source keeps the index valid when the buffer has fewer channels than
            // the input layout.
            for (int channel = 0; channel < 2; ++channel)
                if (channel != source)
                    buffer.copyFrom (channel, 0, buffer, source, 0, numSamples);

            buffer.applyGain (pingPongInputGain);
        }

        delayDSP.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }

    // The buffer holds only delayed signal by now, so the level scales the echoes alone. At the
    // default of 35 the factor is 0.35 x 0.891, about 0.312.
    buffer.applyGain (delayLevel.load (std::memory_order_relaxed) * outputTrim);
}

//==============================================================================
juce::AudioProcessorEditor* MaxonDelayProcessor::createEditor()
{
    // The caller owns the returned editor. It lists the parameters of this processor, so the seven
    // held by the product tree do not appear in it.
    return new juce::GenericAudioProcessorEditor (*this);
}

void MaxonDelayProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Only the developer tree is written; the seven user parameters belong to the product tree and
    // are not part of this text.
    const auto text = devParameters.copyState().createXml()->toString();
    // The byte count leaves out the terminating zero, so a reader has to rely on the block's size.
    destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void MaxonDelayProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The stream reads the caller's memory without copying it and stops at sizeInBytes, so the
    // text needs no terminating zero.
    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const auto text = stream.readEntireStreamAsString();
    if (text.isEmpty())
        return;

    // Text that gives no valid tree, or a tree of another type, leaves the current state
    // untouched. After a replacement, changed values reach the DSP through parameterChanged, so
    // nothing is pushed by hand here.
    const auto state = qv::untrustedValueTreeFromXml (text, "the delay's module state");
    if (state.isValid() && state.getType() == devParameters.state.getType())
        devParameters.replaceState (qv::checkedParameterState (state, devParameters));
}
} // namespace qv
