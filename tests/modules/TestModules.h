/*
 * Provides small processor modules for tests, all built on TessikProcessorModuleBase. One sends a
 * known constant through the base class's bypass handling, so that tests can work out the mix and
 * count the calls. The others do no audio work: they register parameters, in one case state
 * properties too, and createEditor hands references to those parameters to a developer panel. The
 * panel therefore depends on its module and has to be destroyed before it.
 */
#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/panels/DoublerComponent.h"
#include "dsp/panels/PitcherComponent.h"
#include "dsp/panels/SignalsmithReverbComponent.h"
#include "modules/QV_core/processor/QVIdentifiers.h"

namespace tessik::test
{

/** A module whose own processing replaces every sample by a fixed "wet" value, so that the share of
    processed signal and of input in any output sample can be read back exactly. */
class ConstantModule : public TessikProcessorModuleBase
{
public:
    explicit ConstantModule (EffectType type = EffectType::Insert, const juce::String& name = "ConstantModule")
        : TessikProcessorModuleBase (name, 0, BusesProperties()
                                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          effectType (type)
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The base decides whether the lambda runs and what is mixed with its result. With a
        // linear mix, an input of 1.0 and an output of 0.625 mean equal shares: 0.5 * 0.25 + 0.5 *
        // 1.0.
        processWithBypassChecks (effectType, buffer, [this] (juce::AudioBuffer<float>& b)
        {
            // Counts runs of the lambda, not calls of processBlock, so a block in which the base
            // skips processing can be told apart.
            ++processCalls;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), wetValue, b.getNumSamples());
        });
    }

    // Counts the call and does not forward it to the base class.
    void reset() override { ++resetCalls; }

    // The parameter takes a normalised value, 1 for bypassed and 0 for active, and its listeners
    // are notified as they would be for a change made by the user.
    void setBypass (bool on) { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    // Also resets the mixer once the new time is set, so call it between measurements and not
    // during a fade that is being observed.
    void setCrossfadeSeconds (double seconds)
    {
        bypassMixer.setSmoothingTime (seconds);
        bypassMixer.reset();
    }

    int getNumRefusedDryBlocks() const { return bypassMixer.getNumRefusedDryBlocks(); }

    using TessikProcessorModuleBase::declareStateProperty;

    using TessikProcessorModuleBase::processBlock;

    EffectType effectType;
    // Public so that a test can choose another value; it should differ from the test's input, or
    // the two shares cannot be told apart.
    float wetValue = 0.25f;
    int processCalls = 0;
    int resetCalls = 0;
};

//==============================================================================
/** A module with no processing of its own, for the developer panels of modules the product does not
    build: it holds just the state properties and parameters such a panel binds to. */
class PanelFixtureModule : public TessikProcessorModuleBase
{
public:
    explicit PanelFixtureModule (const juce::String& name)
        : TessikProcessorModuleBase (name, 0, BusesProperties()
                                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // Leaves the buffer as it came, so input samples pass straight through.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using TessikProcessorModuleBase::processBlock;
    // Hosts ask this before calling createEditor, which the concrete fixtures below supply.
    bool hasEditor() const override { return true; }

protected:
    // Hands a parameter to the processor, which takes ownership, and returns a reference that
    // stays valid for the processor's lifetime. The reference is taken before release(), because
    // the pointer is empty afterwards. Subclasses call this in member initialisers, which run
    // after the base class is constructed, so parameters are registered in the order the members
    // are declared.
    template <typename Parameter>
    Parameter& add (std::unique_ptr<Parameter> parameter)
    {
        auto& ref = *parameter;
        addParameter (parameter.release());
        return ref;
    }
};

/** Stands in for a doubler: its 26 state properties and the "amount" and "depth" parameters. */
class DoublerFixtureModule : public PanelFixtureModule
{
public:
    using Ids = qv::DoublerProcessor;

    // The parameter members are initialised before this body runs, so both parameters are
    // registered by the time the properties are written.
    DoublerFixtureModule() : PanelFixtureModule ("Doubler")
    {
        // The type of each value is kept in the var: switches are bool, the window is an int and
        // the rest are double. The identifiers are held by pointer, so the table refers to the
        // processor's own constants and the names are not repeated here.
        const std::pair<const juce::Identifier*, juce::var> defaults[] = {
            { &Ids::pitchLeftId, -8.0 }, { &Ids::pitchRightId, 8.0 }, { &Ids::pitchMaxId, 18.0 },
            { &Ids::modDepthId, 0.0 }, { &Ids::modDepthMaxId, 1.0 }, { &Ids::modDepthStartId, 0.5 },
            { &Ids::modLfoFreqId, 0.05 }, { &Ids::modMaxDelayLengthId, 10.0 },
            { &Ids::mute1Id, false }, { &Ids::mute1_05Id, false }, { &Ids::mute2Id, false }, { &Ids::mute2_05Id, false },
            { &Ids::delayLeftId, 0.0 }, { &Ids::delayRightId, 0.0 }, { &Ids::panLeftId, -1.0 }, { &Ids::panRightId, 1.0 },
            { &Ids::delayRampTimeId, 30.0 }, { &Ids::wetTrimDBId, 0.0 }, { &Ids::wetGainId, 0.5 }, { &Ids::dryGainId, 0.0 },
            { &Ids::bypassPitchersId, false }, { &Ids::bypassModulatorsId, false }, { &Ids::allPassFreqId, 1000.0 },
            { &Ids::bypassAllPassId, true }, { &Ids::polarityId, false }, { &Ids::windowId, 1 },
        };

        for (const auto& [id, value] : defaults)
            moduleState.setProperty (*id, value, nullptr);
    }

    // The caller owns the returned editor, as is usual in JUCE, and must delete it before this
    // module because it is given references to the module and its parameters.
    juce::AudioProcessorEditor* createEditor() override { return new qv::DoublerComponent (*this, amount, depth); }

    // Reordering these members changes the parameter indices that the processor reports.
    juce::AudioParameterFloat& amount = add (std::make_unique<juce::AudioParameterFloat> (Ids::AMOUNT_ID, "Amount", 0.0f, 1.0f, 0.5f));
    juce::AudioParameterFloat& depth = add (std::make_unique<juce::AudioParameterFloat> (Ids::DEPTH_ID, "Depth", 0.0f, 1.0f, 0.2f));
};

/** Stands in for a pitch shifter: "pitch", "maxDelayMS" and the "windowFunction" choice. */
class PitcherFixtureModule : public PanelFixtureModule
{
public:
    using Ids = qv::PitcherProcessor;

    PitcherFixtureModule() : PanelFixtureModule ("Pitcher") {}

    juce::AudioProcessorEditor* createEditor() override { return new qv::PitcherComponent (*this, pitch, maxDelay, windowFunction); }

    juce::AudioParameterFloat& pitch = add (std::make_unique<juce::AudioParameterFloat> (Ids::PITCH_ID, "Pitch", -12.0f, 12.0f, 0.0f));
    juce::AudioParameterFloat& maxDelay = add (std::make_unique<juce::AudioParameterFloat> (Ids::MAX_DELAY_MS_ID, "Max Delay", 5.0f, 100.0f, 40.0f));
    // The last argument is an index into the list of names, so the default choice is "Hann".
    juce::AudioParameterChoice& windowFunction = add (std::make_unique<juce::AudioParameterChoice> (
        Ids::WINDOW_FUNCTION_ID, "Window Function", juce::StringArray { "Hann", "Triangle", "Sine" }, 0));
};

/** Stands in for the signalsmith-based reverb: a wet level and "maxWet". */
class SignalsmithReverbFixtureModule : public PanelFixtureModule
{
public:
    using Ids = qv::SignalsmithReverbProcessor;

    SignalsmithReverbFixtureModule() : PanelFixtureModule ("SignalsmithReverb") {}

    juce::AudioProcessorEditor* createEditor() override { return new qv::SignalsmithReverbComponent (*this, wet, maxWet); }

    // This ID is spelled out here, while the one for maxWet comes from the processor class; the 3
    // is JUCE's version hint for the parameter.
    juce::AudioParameterFloat& wet = add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "wet", 3 }, "Wet", 0.0f, 1.0f, 0.3f));
    juce::AudioParameterFloat& maxWet = add (std::make_unique<juce::AudioParameterFloat> (Ids::maxWetId, "Max Wet", 0.0f, 1.0f, 0.8f));
};

} // namespace tessik::test
