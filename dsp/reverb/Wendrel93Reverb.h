#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"
#include "tessik/reverb/FdnReverb.h"
#include "tessik/reverb/PreDelay.h"

#include <array>
#include <atomic>
#include <memory>

namespace qv
{

namespace exposedIDs
{
inline const juce::ParameterID REVERB_MIX { "reverbMix", 1 };
inline const juce::ParameterID REVERB_SIZE { "reverbSize", 1 };
inline const juce::ParameterID REVERB_LOWCUT { "reverbLowCut", 1 };
inline const juce::ParameterID REVERB_HICUT { "reverbHiCut", 1 };
} // namespace exposedIDs

namespace devIds
{
inline const juce::ParameterID REVERB_ROOM_MS { "reverbRoomMs", 1 };
inline const juce::ParameterID REVERB_RT20 { "reverbRt20", 1 };
inline const juce::ParameterID REVERB_EARLY { "reverbEarly", 1 };
inline const juce::ParameterID REVERB_DETUNE { "reverbDetune", 1 };
inline const juce::ParameterID REVERB_LOWDAMP_RATE { "reverbLowDampRate", 1 };
inline const juce::ParameterID REVERB_HIGHDAMP_RATE { "reverbHighDampRate", 1 };
inline const juce::ParameterID REVERB_PREDELAY { "reverbPreDelay", 1 };
inline const juce::ParameterID REVERB_WET_SLOPE { "reverbWetSlope", 1 };
inline const juce::ParameterID REVERB_DRY_SLOPE { "reverbDrySlope", 1 };
inline const juce::ParameterID REVERB_WET_ENERGY_SKEW { "reverbWetEnergySkew", 1 };
inline const juce::ParameterID REVERB_DRY_CUT_SKEW { "reverbDryCutSkew", 1 };
inline const juce::ParameterID REVERB_WET_GAIN { "reverbWetGain", 1 };
} // namespace devIds

/** A float parameter that tells the host it moves other parameters (Size moves Room Ms and RT20). */
class MetaAudioParameterFloat : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;
    bool isMetaParameter() const override { return true; }
};

/** Constructs a parameter of type Param, appends it to the group and returns it. */
template <typename Param, typename... Args>
Param& addToParameterGroup (juce::AudioProcessorParameterGroup& group, Args&&... args)
{
    auto parameter = std::make_unique<Param> (std::forward<Args> (args)...);
    auto& ref = *parameter;
    group.addChild (std::move (parameter));
    return ref;
}

/**
    The reverb of the module graph: a wet-only path (pre-delay line, our feedback-delay-network
    reverb, a power-law wet level smoothed over 0.1 s).

    Four user parameters (mix, size, low cut, high cut) may belong to the owner: whichever of them the
    owner hands in are only read (and `size` listened to) and must outlive the module; the others the
    module creates in its own parameter tree. One Size control drives the engine's room size and
    decay time through the ranges kept in the developer tree "DevValues".

    Only the EffectType::Parallel instance is used by the product (bypassed, it outputs silence);
    the Insert instance would pass its input while bypassed.
*/
template <TessikProcessorModuleBase::EffectType effectType>
class Wendrel93Reverb : public TessikProcessorModuleBase
{
public:
    /** Non-owning pointers to the four user parameters; a null member is created by the module. */
    struct ExposedParameters
    {
        juce::RangedAudioParameter* mix = nullptr;
        juce::RangedAudioParameter* size = nullptr;
        juce::RangedAudioParameter* lowCut = nullptr;
        juce::RangedAudioParameter* hiCut = nullptr;

        /** Creates every null member in the group, in the order mix, size, lowCut, hiCut. */
        void initialize (juce::AudioProcessorParameterGroup& group);
    };

    /** The twelve developer parameters, created in the group "DEV". */
    struct InternalParameters
    {
        explicit InternalParameters (juce::AudioProcessorParameterGroup& group);

        juce::AudioParameterFloat* roomMs = nullptr;
        juce::AudioParameterFloat* rt20 = nullptr;
        juce::AudioParameterFloat* early = nullptr;
        juce::AudioParameterFloat* detune = nullptr;
        juce::AudioParameterFloat* lowDampRate = nullptr;
        juce::AudioParameterFloat* highDampRate = nullptr;
        juce::AudioParameterFloat* preDelay = nullptr;
        juce::AudioParameterFloat* wetSlope = nullptr;
        juce::AudioParameterFloat* drySlope = nullptr;
        juce::AudioParameterFloat* wetEnergySkew = nullptr;
        juce::AudioParameterFloat* dryCutSkew = nullptr;
        juce::AudioParameterFloat* wetGain = nullptr;
    };

    static inline const juce::String devTreeName { "DevValues" };

    explicit Wendrel93Reverb (ExposedParameters parameters);
    ~Wendrel93Reverb() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using TessikProcessorModuleBase::processBlock;

    /** Clears the tail (engine, pre-delay, buffers) and the bypass crossfade; the mix jumps to its
        current value. Safe on the audio thread. */
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The state of the module's own parameter tree with "DevValues" as its first child, as UTF-8 XML. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Copies the parameter values into the engine, the pre-delay and the mix smoother. */
    void updateParameters();

    /** Recomputes Room Ms and RT20 from Size and the "DevValues" ranges. */
    void clampDevParams();

    const ExposedParameters& getExposedParameters() const noexcept { return exposedParameters; }
    const InternalParameters& getInternalParameters() const noexcept { return *internalParameters; }
    juce::ValueTree& getDevTree() noexcept { return devTree; }
    juce::AudioProcessorValueTreeState& getDevParameters() noexcept { return devParameters; }

    /** The gain the mix curve gives a normalised mix value m: (m * wetEnergySkew) ^ wetSlope. */
    float wetGainForMix (float m) const noexcept;

    class Wendrel93ReverbEditor;

private:
    class DevTreeListener : public juce::ValueTree::Listener
    {
    public:
        explicit DevTreeListener (Wendrel93Reverb& owner);
        ~DevTreeListener() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    private:
        Wendrel93Reverb& module;
    };

    class DevParamListener : public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit DevParamListener (Wendrel93Reverb& owner);
        ~DevParamListener() override;
        void parameterValueChanged (int, float) override;
        void parameterGestureChanged (int, bool) override {}

    private:
        Wendrel93Reverb& module;
    };

    void mirrorDevRanges();
    juce::ValueTree checkedDevValues (const juce::ValueTree& saved) const;
    void processWet (juce::AudioBuffer<float>& buffer);

    ExposedParameters exposedParameters;
    std::unique_ptr<InternalParameters> internalParameters;
    tessik::reverb::FdnReverb reverb { 200.0f, 2.0f };
    juce::AudioBuffer<float> inputBuffer, wetBuffer;
    tessik::reverb::PreDelay preDelayLine;
    juce::ValueTree devTree { juce::Identifier (devTreeName) };
    std::unique_ptr<DevTreeListener> devTreeListener;
    std::unique_ptr<DevParamListener> devParamListener;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetMixSmoother;
    double currentSampleRate = 44100.0;
    const float monoOutputTrimDb = -1.0f;

    // The four "DevValues" ranges (rt20 min/max, room min/max), mirrored on the thread that edits the
    // tree so that a Size change on another thread never reads the tree while it changes.
    std::array<std::atomic<float>, 4> devRanges {};

    juce::AudioProcessorValueTreeState devParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wendrel93Reverb)
};

using Wendrel93ReverbParallel = Wendrel93Reverb<TessikProcessorModuleBase::EffectType::Parallel>;

} // namespace qv
