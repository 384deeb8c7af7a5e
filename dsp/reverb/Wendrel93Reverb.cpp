/*
 * Runs a stereo reverb that outputs the wet signal alone, and keeps its parameters, saved state
 * and developer editor in step. Each block goes from processBlock through the bypass check to
 * processWet, which copies the parameter values into the engine, runs pre-delay and then reverb on
 * a private buffer, and writes the result back under a ramped gain. Size reaches the engine
 * indirectly: listeners on it and on the developer tree call clampDevParams, which rewrites Room
 * Ms and RT20 for the next block to pick up. prepareToPlay must come first, as it configures the
 * engine and sizes the buffers.
 */
#include "dsp/reverb/Wendrel93Reverb.h"

#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"

namespace qv
{
namespace
{
// Each key is a parameter ID plus "_min" or "_max". RangeRow builds the same names from the
// parameter it is given, so renaming an ID without its keys would bind the editor's sliders to
// properties that nothing else reads.
constexpr const char* rt20MinKey = "reverbRt20_min";
constexpr const char* rt20MaxKey = "reverbRt20_max";
constexpr const char* roomMinKey = "reverbRoomMs_min";
constexpr const char* roomMaxKey = "reverbRoomMs_max";
// The order is a contract: devRanges and the limits in checkedDevValues use the same indices, 0
// and 1 for RT20, 2 and 3 for the room.
constexpr std::array<const char*, 4> devRangeKeys { rt20MinKey, rt20MaxKey, roomMinKey, roomMaxKey };

// The pre-delay line holds the longest Pre-Delay setting.
constexpr double maxPreDelayMs = 50.0;

juce::NormalisableRange<float> range (float start, float end, float step, float skew)
{
    return { start, end, step, skew };
}

float valueInUnits (const juce::RangedAudioParameter* p)
{
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

float normalised (const juce::RangedAudioParameter* p)
{
    return p != nullptr ? juce::jlimit (0.0f, 1.0f, p->getValue()) : 0.0f;
}
} // namespace

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::ExposedParameters::initialize (juce::AudioProcessorParameterGroup& group)
{
    // A pointer the owner supplied is left alone, so its parameter stays in the owner's tree and
    // is not saved with this module. A parameter made here belongs to the group; the struct keeps
    // a plain pointer to it.
    if (mix == nullptr)
        mix = &addToParameterGroup<juce::AudioParameterFloat> (group, exposedIDs::REVERB_MIX, "Mix %", range (0.0f, 100.0f, 0.1f, 1.0f), 50.0f);
    if (size == nullptr)
        size = &addToParameterGroup<MetaAudioParameterFloat> (group, exposedIDs::REVERB_SIZE, "Size %", range (0.0f, 100.0f, 0.1f, 1.0f), 50.0f);
    if (lowCut == nullptr)
        lowCut = &addToParameterGroup<juce::AudioParameterFloat> (group, exposedIDs::REVERB_LOWCUT, "Low Cut Hz", range (50.0f, 500.0f, 1.0f, 1.0f), 50.0f);
    if (hiCut == nullptr)
        hiCut = &addToParameterGroup<juce::AudioParameterFloat> (group, exposedIDs::REVERB_HICUT, "Hi Cut Hz", range (1000.0f, 20000.0f, 1.0f, 0.3755f), 5200.0f);
}

template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::InternalParameters::InternalParameters (juce::AudioProcessorParameterGroup& group)
{
    // The group owns each parameter. The returned pointers stay valid when the group is moved into
    // the layout, because the parameters themselves do not move.
    auto add = [&group] (const juce::ParameterID& id, const char* name, juce::NormalisableRange<float> r, float def) {
        return &addToParameterGroup<juce::AudioParameterFloat> (group, id, name, r, def);
    };

    roomMs = add (devIds::REVERB_ROOM_MS, "Room Ms", range (10.0f, 200.0f, 1.0f, 1.0f), 117.0f);
    rt20 = add (devIds::REVERB_RT20, "RT20", range (0.01f, 5.0f, 0.01f, 0.7f), 0.82f);
    early = add (devIds::REVERB_EARLY, "Early", range (0.0f, 2.0f, 0.01f, 1.0f), 0.5f);
    detune = add (devIds::REVERB_DETUNE, "Detune", range (0.0f, 50.0f, 0.1f, 0.7f), 2.0f);
    lowDampRate = add (devIds::REVERB_LOWDAMP_RATE, "Low Damp Rate", range (1.0f, 10.0f, 0.01f, 1.0f), 1.2f);
    highDampRate = add (devIds::REVERB_HIGHDAMP_RATE, "High Damp Rate", range (1.0f, 10.0f, 0.01f, 1.0f), 2.1f);
    preDelay = add (devIds::REVERB_PREDELAY, "Pre-Delay ms", range (0.0f, 50.0f, 1.0f, 1.0f), 10.0f);
    wetSlope = add (devIds::REVERB_WET_SLOPE, "Wet Slope (higher = quieter)", range (0.5f, 1.5f, 0.01f, 1.0f), 0.8f);
    drySlope = add (devIds::REVERB_DRY_SLOPE, "Dry Slope (higher = louder)", range (0.8f, 20.0f, 0.01f, 0.6f), 2.0f);
    wetEnergySkew = add (devIds::REVERB_WET_ENERGY_SKEW, "Wet Energy Skew", range (0.5f, 1.0f, 0.001f, 1.0f), 1.0f);
    dryCutSkew = add (devIds::REVERB_DRY_CUT_SKEW, "Dry Cut Skew", range (0.7f, 1.0f, 0.001f, 1.0f), 0.98f);
    wetGain = add (devIds::REVERB_WET_GAIN, "Wet Gain", range (0.0f, 1.0f, 0.01f, 1.0f), 0.86f);
}

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::DevTreeListener::DevTreeListener (Wendrel93Reverb& owner) : module (owner)
{
    module.devTree.addListener (this);
}

template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::DevTreeListener::~DevTreeListener()
{
    module.devTree.removeListener (this);
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::DevTreeListener::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // The mirror must be refreshed first, since clampDevParams reads the ranges from it; the other
    // way round, Room Ms and RT20 would follow the previous range until the next change.
    module.mirrorDevRanges();
    module.clampDevParams();
}

template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::DevParamListener::DevParamListener (Wendrel93Reverb& owner) : module (owner)
{
    if (module.exposedParameters.size != nullptr)
        module.exposedParameters.size->addListener (this);
}

template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::DevParamListener::~DevParamListener()
{
    if (module.exposedParameters.size != nullptr)
        module.exposedParameters.size->removeListener (this);
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::DevParamListener::parameterValueChanged (int, float)
{
    // Runs on whichever thread changed Size, possibly the audio thread, which is why the ranges
    // come from atomics and not from the tree.
    module.clampDevParams();
}

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::Wendrel93Reverb (ExposedParameters parameters)
    : TessikProcessorModuleBase ("Wendrel93Reverb",
                                 0,
                                 BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      exposedParameters (parameters),
      devParameters (*this, nullptr, "Wendrel93ReverbDevParams", createParameterLayout())
{
    wetMixSmoother.setCurrentAndTargetValue (0.0f);

    // Single-precision values widened, as the developer editor's sliders store them.
    devTree.setProperty (rt20MinKey, (double) 0.2f, nullptr);
    devTree.setProperty (rt20MaxKey, (double) 3.0f, nullptr);
    devTree.setProperty (roomMinKey, (double) 39.0f, nullptr);
    devTree.setProperty (roomMaxKey, (double) 178.0f, nullptr);
    // Done by hand because the tree listener is not attached yet. Attaching it after the defaults
    // are in place also avoids a recalculation for each of the four properties above.
    mirrorDevRanges();

    devTreeListener = std::make_unique<DevTreeListener> (*this);
    devParamListener = std::make_unique<DevParamListener> (*this);

    // Replaces the Room Ms and RT20 defaults at once. With Size at 50 %, the room becomes 39 + 139
    // * 0.5 = 108.5 ms before rounding to the parameter's step, and RT20 becomes 0.2 + 2.8 * 0.5 =
    // 1.6.
    clampDevParams();
}

template <TessikProcessorModuleBase::EffectType effectType>
Wendrel93Reverb<effectType>::~Wendrel93Reverb()
{
    // The size parameter may belong to the owner: stop listening to it before anything else goes.
    devParamListener.reset();
    // Neither listener can be left to member destruction: devParameters is declared last and so is
    // destroyed first, taking a Size parameter the module made with it, and the parameter listener
    // would then unregister from a dead object.
    devTreeListener.reset();
}

template <TessikProcessorModuleBase::EffectType effectType>
juce::AudioProcessorValueTreeState::ParameterLayout Wendrel93Reverb<effectType>::createParameterLayout()
{
    // Called while devParameters is being initialised. This works because internalParameters and
    // exposedParameters are declared before it and already exist. It must not be called again on a
    // live module: the pointers would move to parameters that devParameters does not hold.
    auto dev = std::make_unique<juce::AudioProcessorParameterGroup> ("DEV", "DEV", " | ");
    auto user = std::make_unique<juce::AudioProcessorParameterGroup> ("USER", "USER", " | ");

    internalParameters = std::make_unique<InternalParameters> (*dev);
    exposedParameters.initialize (*user);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::move (dev));
    layout.add (std::move (user));
    return layout;
}

template <TessikProcessorModuleBase::EffectType effectType>
juce::ValueTree Wendrel93Reverb<effectType>::checkedDevValues (const juce::ValueTree& saved) const
{
    // The four range ends stay within their parameters' ranges; a value that is no number keeps the one in use.
    // Nothing else of the saved tree is read, so nothing else is kept: it would be saved again with every state.
    juce::ValueTree checked (devTree.getType());
    // Paired by index with devRangeKeys: both RT20 ends are checked against 0.01 to 5, both room
    // ends against 10 to 200.
    const std::array<const juce::AudioParameterFloat*, 4> limits { internalParameters->rt20, internalParameters->rt20,
                                                                   internalParameters->roomMs, internalParameters->roomMs };

    for (size_t i = 0; i < devRangeKeys.size(); ++i)
    {
        const juce::Identifier key (devRangeKeys[i]);

        if (! saved.hasProperty (key))
            continue;

        const auto& range = limits[i]->getNormalisableRange();
        const auto value = qv::documentNumber (saved[key], (double) range.start, (double) range.end);
        checked.setProperty (key, value.value_or ((double) devTree.getProperty (key)), nullptr);
    }

    return checked;
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::mirrorDevRanges()
{
    // Each float is stored separately, so a reader on another thread may briefly see one end of a
    // range updated and the other not. The interpolation in clampDevParams accepts any pair, even
    // a lower end above the upper one.
    for (size_t i = 0; i < devRangeKeys.size(); ++i)
        devRanges[i].store ((float) devTree.getProperty (devRangeKeys[i], 0.0), std::memory_order_relaxed);
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::clampDevParams()
{
    if (internalParameters == nullptr)
        return;

    // Size as a 0 to 1 position, whatever units its own range uses.
    const float s = normalised (exposedParameters.size);

    auto apply = [s] (juce::AudioParameterFloat* parameter, float lo, float hi) {
        // Linear between the two ends: at Size 25 % a room range of 39 to 178 gives 39 + 139 *
        // 0.25 = 73.75 ms, and an RT20 range of 0.2 to 3 gives 0.9.
        const float v = lo + (hi - lo) * s;
        const auto& r = parameter->getNormalisableRange();
        // The inner limit keeps the value inside the parameter's range, as convertTo0to1 expects;
        // the outer one catches rounding just past 0 or 1. A value set by hand on Room Ms or RT20
        // lasts until the next change of Size or of a range.
        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, r.convertTo0to1 (juce::jlimit (r.start, r.end, v))));
    };

    apply (internalParameters->roomMs, devRanges[2].load (std::memory_order_relaxed), devRanges[3].load (std::memory_order_relaxed));
    apply (internalParameters->rt20, devRanges[0].load (std::memory_order_relaxed), devRanges[1].load (std::memory_order_relaxed));
}

template <TessikProcessorModuleBase::EffectType effectType>
float Wendrel93Reverb<effectType>::wetGainForMix (float m) const noexcept
{
    // The floor at zero matters because a negative base with a fractional exponent would give NaN,
    // which would then reach the output as a gain.
    const float base = juce::jmax (0.0f, m * internalParameters->wetEnergySkew->get());
    // With a skew of 1 and a slope of 0.8, a mix of 0.5 gives 0.5 ^ 0.8, about 0.57. At a slope of
    // 1.5 it gives about 0.35, so a higher slope makes every mix between 0 and 1 quieter, while 0
    // and 1 keep their gains.
    return std::pow (base, internalParameters->wetSlope->get());
}

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    // Must be set before updateParameters below, which converts the pre-delay from milliseconds to
    // samples with it.
    currentSampleRate = sampleRate;
    bypassMixer.setSmoothingTime (0.1);

    const int maxBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    // A rate the engine refuses leaves it unconfigured; processWet then outputs silence.
    reverb.configure (sampleRate, 2, 2, maxBlockSize);

    // Allocated here at the largest announced block so that processWet can resize within this
    // memory. A longer block than announced would make it allocate while processing.
    inputBuffer.setSize (2, maxBlockSize, false, true, false);
    wetBuffer.setSize (2, maxBlockSize, false, true, false);

    wetMixSmoother.reset (sampleRate, 0.1);
    wetMixSmoother.setCurrentAndTargetValue (wetMixSmoother.getTargetValue());

    // At 48 kHz the line is prepared for 50 * 48000 / 1000 = 2400 samples.
    preDelayLine.prepare ((int) (maxPreDelayMs * sampleRate / 1000.0), 2);

    // updateParameters only gives the mix smoother a target; the reset that follows makes it jump
    // there, so playback starts at the set level without a fade.
    updateParameters();
    reset();
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::updateParameters()
{
    // Runs for each processed block as well as from prepareToPlay. Room Ms and RT20 already carry
    // the effect of Size here, so Size itself is not read.
    const auto& p = *internalParameters;

    tessik::reverb::FdnReverbSettings settings;
    // The engine adds no dry signal; processWet relies on this when it overwrites the buffer with
    // the engine's output.
    settings.dryGain = 0.0f;
    settings.roomMs = p.roomMs->get();
    settings.rt20 = p.rt20->get();
    settings.early = p.early->get();
    settings.detune = p.detune->get();
    settings.lowDampRate = p.lowDampRate->get();
    settings.highDampRate = p.highDampRate->get();

    // The line clamps to what it holds (50 ms may fall a fraction of a sample beyond it).
    const auto preDelaySamples = (float) (p.preDelay->get() * currentSampleRate / 1000.0);
    preDelayLine.setDelay (preDelaySamples);

    settings.wetGain = p.wetGain->get();
    // The user parameters are held through their base class, which has no typed getter, so their
    // normalised values are converted back to Hz.
    settings.lowCutHz = valueInUnits (exposedParameters.lowCut);
    settings.highCutHz = valueInUnits (exposedParameters.hiCut);
    reverb.setSettings (settings);

    // Setting an unchanged target leaves a running ramp alone, so calling this for every block
    // does not restart the 0.1 s glide.
    wetMixSmoother.setTargetValue (normalised (exposedParameters.mix));
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::reset()
{
    bypassMixer.reset();
    reverb.reset();
    inputBuffer.clear();
    wetBuffer.clear();
    wetMixSmoother.setCurrentAndTargetValue (normalised (exposedParameters.mix));
    preDelayLine.reset();
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numIn = getTotalNumInputChannels();
    const int numOut = getTotalNumOutputChannels();
    // Channels without a matching input may hold leftovers from elsewhere in the host. The limit
    // keeps the loop inside a buffer that has fewer channels than the bus layout announces.
    for (int c = numIn; c < juce::jmin (numOut, buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    processWithBypassChecks (effectType, buffer, [this] (juce::AudioBuffer<float>& b) { processWet (b); });
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::processWet (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numIn = juce::jmin (getTotalNumInputChannels(), numChannels);
    const int numOut = juce::jmin (getTotalNumOutputChannels(), numChannels);

    // The last argument reuses the memory from prepareToPlay when it is large enough. Old samples
    // are not cleared, which is fine because both channels are filled over all n samples before
    // they are read.
    inputBuffer.setSize (2, n, false, false, true);
    wetBuffer.setSize (2, n, false, false, true);

    if (numIn == 1 || numChannels == 1)
    {
        // A mono input feeds both sides of the engine. With one input and a two-channel buffer,
        // the second channel was cleared in processBlock, so copying it would leave the right side
        // silent.
        inputBuffer.copyFrom (0, 0, buffer, 0, 0, n);
        inputBuffer.copyFrom (1, 0, buffer, 0, 0, n);
    }
    else
    {
        // Only the first two channels are ours: the engine is stereo.
        for (int c = 0; c < 2; ++c)
        {
            if (c < numChannels)
                inputBuffer.copyFrom (c, 0, buffer, c, 0, n);
            else
                inputBuffer.clear (c, 0, n);
        }
    }
    // Pre-delay and reverb work in place on this copy, so the caller's buffer stays untouched
    // until the final loop.
    wetBuffer.makeCopyOf (inputBuffer, true);

    // Comes before the audio steps so that this block already uses the new settings, and before m0
    // is read so that a new mix starts its ramp from the current level.
    updateParameters();

    preDelayLine.process (wetBuffer.getArrayOfWritePointers(), wetBuffer.getNumChannels(), n);

    if (reverb.isConfigured())
        reverb.process (wetBuffer.getArrayOfWritePointers(), n);
    else
        wetBuffer.clear();

    const float m0 = wetMixSmoother.getCurrentValue();
    // Moves the smoother on by the whole block in one step. At 48 kHz the ramp lasts 4800 samples,
    // so a mix going from 0 to 1 with a block of 480 gives m0 = 0 and m1 = 0.1; a block longer
    // than the rest of the ramp lands on the target.
    wetMixSmoother.skip (n);
    const float m1 = wetMixSmoother.getCurrentValue();

    // A mono output receives the left wet channel alone, not a sum of both, lowered by 1 dB, a
    // factor of about 0.89.
    if (numOut == 1)
        wetBuffer.applyGain (juce::Decibels::decibelsToGain (monoOutputTrimDb));

    // The power curve is evaluated at the block's two ends and the gain runs straight between
    // them. This block's g1 equals the next block's g0 while the curve parameters stay the same,
    // so the level has no step at the boundary.
    const float g0 = wetGainForMix (m0), g1 = wetGainForMix (m1);
    for (int c = 0; c < numOut; ++c)
    {
        // The wet buffer has two channels: outputs beyond the second get silence rather than a
        // read past its end.
        if (c < wetBuffer.getNumChannels())
            buffer.copyFromWithRamp (c, 0, wetBuffer.getReadPointer (c), n, g0, g1);
        else
            buffer.clear (c, 0, n);
    }
}

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState returns an independent copy, so adding a child does not alter the live parameters.
    // The developer tree is copied as well, because a ValueTree can have only one parent and the
    // live one must stay free for the next save.
    auto state = devParameters.copyState();
    state.addChild (devTree.createCopy(), 0, nullptr);

    const auto text = state.createXml()->toString();
    // The byte count leaves out the terminating null; the reader goes by the block's size instead.
    destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

template <TessikProcessorModuleBase::EffectType effectType>
void Wendrel93Reverb<effectType>::setStateInformation (const void* data, int sizeInBytes)
{
    // Empty input returns early and leaves parameters and ranges as they were.
    if (data == nullptr || sizeInBytes <= 0)
        return;

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    const auto text = stream.readEntireStreamAsString();
    if (text.isEmpty())
        return;

    auto tree = qv::untrustedValueTreeFromXml (text, "the reverb's module state");
    auto devValues = tree.getChildWithName (devTreeName);
    // Undoes what getStateInformation added, giving the tree the shape that copyState produced.
    // devValues holds its own reference, so it can still be read after the removal.
    tree.removeChild (devValues, nullptr);

    // A tree of another type leaves the parameters unchanged; the developer ranges below are still
    // applied if they were found.
    if (tree.isValid() && tree.getType() == devParameters.state.getType())
        devParameters.replaceState (qv::checkedParameterState (tree, devParameters));

    // The ranges go in after the parameters, so the recalculation that each changed property sets
    // off through DevTreeListener already works with the restored Size.
    if (devValues.isValid())
        devTree.copyPropertiesAndChildrenFrom (checkedDevValues (devValues), nullptr);
}

//==============================================================================
template <TessikProcessorModuleBase::EffectType effectType>
class Wendrel93Reverb<effectType>::Wendrel93ReverbEditor : public juce::AudioProcessorEditor
{
public:
    // The rows bind to the module's live developer tree, so a drag takes effect at once through
    // DevTreeListener, with no apply step. The module must outlive the editor.
    explicit Wendrel93ReverbEditor (Wendrel93Reverb& owner)
        : juce::AudioProcessorEditor (owner),
          generic (owner),
          roomRow ("Room Range:", *owner.internalParameters->roomMs, owner.devTree),
          rt20Row ("RT20 Range:", *owner.internalParameters->rt20, owner.devTree)
    {
        addAndMakeVisible (generic);
        addAndMakeVisible (roomRow);
        addAndMakeVisible (rt20Row);
        setResizable (true, false);
        setSize (800, 640);
    }

    void resized() override
    {
        // At 800 x 640 the two rows take 50 pixels each at the bottom and the generic parameter
        // list keeps the remaining 540.
        auto area = getLocalBounds();
        rt20Row.setBounds (area.removeFromBottom (50));
        roomRow.setBounds (area.removeFromBottom (50));
        generic.setBounds (area);
    }

private:
    // Title, lower value, a two-value slider bound to the "_min" and "_max" properties, upper value.
    class RangeRow : public juce::Component
    {
    public:
        RangeRow (const juce::String& titleText, juce::AudioParameterFloat& parameter, juce::ValueTree& tree)
        {
            title.setText (titleText, juce::dontSendNotification);
            for (auto* c : { static_cast<juce::Component*> (&title), static_cast<juce::Component*> (&lower),
                             static_cast<juce::Component*> (&slider), static_cast<juce::Component*> (&upper) })
                addAndMakeVisible (c);

            const auto& r = parameter.getNormalisableRange();
            slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            // The range must be set before the values are bound below: a slider limits its values
            // to its range, and its default one would cut off stored ends such as 178.
            slider.setRange (r.start, r.end, r.interval);
            // A starting position for the thumbs. Placed after the binding, it would write the
            // full parameter range into the tree over the stored ends.
            slider.setMinAndMaxValues (r.start, r.end, juce::sendNotificationAsync);

            const auto id = parameter.getParameterID();
            // From here the tree's property is the slider's value: for "reverbRoomMs" this is
            // "reverbRoomMs_min", the key that mirrorDevRanges reads.
            slider.getMinValueObject().referTo (tree.getPropertyAsValue (id + "_min", nullptr));
            slider.getMaxValueObject().referTo (tree.getPropertyAsValue (id + "_max", nullptr));

            slider.onValueChange = [this] { showValues(); };
            // Fills the two labels now, since onValueChange runs only on a later change.
            showValues();
        }

        void resized() override
        {
            auto area = getLocalBounds();
            title.setBounds (area.removeFromLeft (60));
            lower.setBounds (area.removeFromLeft (60));
            upper.setBounds (area.removeFromRight (60));
            slider.setBounds (area);
        }

    private:
        void showValues()
        {
            lower.setText (juce::String (slider.getMinValue()), juce::dontSendNotification);
            upper.setText (juce::String (slider.getMaxValue()), juce::dontSendNotification);
        }

        juce::Label title, lower, upper;
        juce::Slider slider;
    };

    juce::GenericAudioProcessorEditor generic;
    RangeRow roomRow, rt20Row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wendrel93ReverbEditor)
};

template <TessikProcessorModuleBase::EffectType effectType>
juce::AudioProcessorEditor* Wendrel93Reverb<effectType>::createEditor()
{
    // The caller takes ownership of the editor, as JUCE expects of createEditor.
    return new Wendrel93ReverbEditor (*this);
}

// The member definitions live in this source file, so other files can link only against the
// variants instantiated here; a further effect type would need its own line.
template class Wendrel93Reverb<TessikProcessorModuleBase::EffectType::Parallel>;
template class Wendrel93Reverb<TessikProcessorModuleBase::EffectType::Insert>;

} // namespace qv
