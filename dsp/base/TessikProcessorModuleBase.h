#pragma once

#include <JuceHeader.h>

#include "dsp/base/BypassMixer.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/**
    Base of every module that runs in the module graph.

    It answers everything a graph node must answer (name, MIDI, programs, tail, editor), keeps the
    module's settings in a ValueTree that is saved and restored as the module's state blob (UTF-8 XML
    text of the tree), owns the module's "bypass" parameter and offers processWithBypassChecks(), which
    wraps a module's own processing with a click-free bypass crossfade, a bypass linked to another
    module's bypass, and a fade-out and pause while an outside flag reports input silence.
*/
class TessikProcessorModuleBase : public juce::AudioProcessor,
                                  public juce::ValueTree::Listener
{
public:
    /** Insert: bypassed, the input passes. Parallel (wet-only path): bypassed, the output is silent. */
    enum class EffectType
    {
        Insert = 0,
        Parallel = 1
    };

    TessikProcessorModuleBase (const juce::String& name, int maxWetLatency, const BusesProperties& buses);
    ~TessikProcessorModuleBase() override;

    //==============================================================================
    const juce::String getName() const override { return moduleName; }

    /** Modules that override this call it first. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    bool supportsDoublePrecisionProcessing() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter.get(); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Writes the module state blob: the UTF-8 XML text of a copy of the module tree, no terminating zero. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Reads a module state blob (see restoreModuleState). A refused blob is logged and changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    void numChannelsChanged() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    //==============================================================================
    /** Replaces the module's settings by those of a state blob.

        The blob must be XML whose root has the module tree's type, and the module must accept it
        (isAcceptableState). Otherwise nothing changes and false is returned; getLastStateError() then
        says why. On success the tree keeps its type, takes the blob's declared properties (setPropertyRange,
        declareFlagProperty, declareStateProperty) and loses those missing from the blob, and each changed
        property reaches valueTreePropertyChanged; anything else in the blob (other properties, child elements)
        is not the module's and is dropped, so it is not saved again. A property with a declared range is
        clamped to it, and keeps the value it has when the blob's value is not a finite number. A flag is kept
        as a boolean (qv::documentFlag), and keeps the value it has when the blob's value is no flag.
    */
    bool restoreModuleState (const void* data, int sizeInBytes);

    /** Why the last restoreModuleState() refused its blob; empty after a successful one. */
    juce::String getLastStateError() const { return lastStateError; }

    /** The name getName() returns (the product renames some instances). The tree type stays. */
    void setModuleName (const juce::String& newName) { moduleName = newName; }

    juce::ValueTree& getModuleState() noexcept { return moduleState; }
    const juce::ValueTree& getModuleState() const noexcept { return moduleState; }

    /** The bypass parameter as a shared pointer, so another module can follow it (linkedBypassParameter). */
    std::shared_ptr<juce::AudioParameterBool> getSharedBypassParameter() const noexcept { return bypassParameter; }

    /** True when the bypass parameter exists and is at or above 0.5. */
    bool isBypassed() const noexcept { return bypassParameter != nullptr && bypassParameter->get(); }

    /** Runs a module's own processing inside the bypass crossfade, the linked bypass and the silence fade.
        Called by a module's processBlock on the audio thread; `process` is called with the buffer.
    */
    template <typename BufferType, typename ProcessFunction>
    void processWithBypassChecks (EffectType effectType, BufferType& buffer, ProcessFunction&& process);

    //==============================================================================
    /** When this refers to a live parameter, this module's bypass follows it (set by the owner while
        processing is stopped). */
    std::weak_ptr<juce::AudioParameterBool> linkedBypassParameter;

    /** While the flag it points to is true, the module fades out and then stops processing. A prepared module
        starts stopped, as a long silence leaves it. */
    const std::atomic<bool>* fadeOutFlag = nullptr;

    /** Length of the silence fade-out; set before prepareToPlay, which turns it into a ramp length. */
    double fadeOutTimeSeconds = 0.0;

protected:
    /** Lets a module refuse a state whose values it cannot use (for example a 0 Hz filter band).
        The candidate already has the module tree's type. */
    virtual bool isAcceptableState (const juce::ValueTree& candidate, juce::String& whyNot) const;

    /** Declares a numeric property of the module tree and the range its values are kept in (see
        restoreModuleState). Modules call it in their constructors. */
    void setPropertyRange (const juce::Identifier& property, double minimum, double maximum);

    /** Declares a property of the module tree that is an on/off flag (see restoreModuleState). Modules call it
        in their constructors. */
    void declareFlagProperty (const juce::Identifier& property);

    /** Declares a property of the module tree that is neither a number in a range nor a flag, so that a
        restored state keeps it as it is. Modules call it in their constructors. */
    void declareStateProperty (const juce::Identifier& property);

    /** The value limited to the property's declared range; nothing when it is not a finite number.
        A property without a declared range only has to be finite. */
    std::optional<double> limitToRange (const juce::Identifier& property, double value) const;

    /** The property's value in the module tree (fallback when it has none) limited to its range, as a
        float; NaN when the tree holds something that is not a finite number, which every setter refuses. */
    float limitedProperty (const juce::Identifier& property, double fallback) const;

    std::shared_ptr<juce::AudioParameterBool> bypassParameter;
    juce::String moduleName;
    juce::ValueTree moduleState;
    qv::BypassMixer<float> bypassMixer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fadeOutGain;
    juce::AudioBuffer<float> scratchBuffer;

private:
    void applyLinkedBypass();

    struct PropertyRange
    {
        juce::Identifier property;
        double minimum, maximum;
    };

    bool isDeclaredProperty (const juce::Identifier& property) const;

    juce::String lastStateError;
    std::vector<PropertyRange> propertyRanges;
    std::vector<juce::Identifier> flagProperties;
    std::vector<juce::Identifier> otherStateProperties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikProcessorModuleBase)
};

//==============================================================================
template <typename BufferType, typename ProcessFunction>
void TessikProcessorModuleBase::processWithBypassChecks (EffectType effectType, BufferType& buffer, ProcessFunction&& process)
{
    applyLinkedBypass();

    const bool inputIsSilent = fadeOutFlag != nullptr && fadeOutFlag->load (std::memory_order_relaxed);

    if (inputIsSilent)
        fadeOutGain.setTargetValue (0.0f);
    else
        fadeOutGain.setCurrentAndTargetValue (1.0f);

    const bool skip = (inputIsSilent && ! fadeOutGain.isSmoothing())
                      || (isBypassed() && ! bypassMixer.isSmoothing());

    if (! skip)
    {
        if (bypassMixer.isSmoothing())
        {
            if (effectType == EffectType::Parallel)
            {
                scratchBuffer.setSize (buffer.getNumChannels(), buffer.getNumSamples(), false, false, true);
                scratchBuffer.clear();
                bypassMixer.pushDrySamples (juce::dsp::AudioBlock<const float> (scratchBuffer));
            }
            else
            {
                bypassMixer.pushDrySamples (juce::dsp::AudioBlock<const float> (buffer));
            }

            process (buffer);
            bypassMixer.mixWetSamples (juce::dsp::AudioBlock<float> (buffer));

            // Only a crossfade towards bypassed ends with a reset: the module is silent from then on and
            // starts clean when it comes back. At the end of a crossfade towards active the module is at
            // full wet and its history is what is sounding; wiping it there would click.
            if (! bypassMixer.isSmoothing() && isBypassed())
                reset();
        }
        else
        {
            process (buffer);
        }

        if (fadeOutTimeSeconds > 0.0 && fadeOutGain.isSmoothing())
        {
            juce::dsp::AudioBlock<float> (buffer).multiplyBy (fadeOutGain);

            if (! fadeOutGain.isSmoothing())
                reset();
        }

        return;
    }

    if (effectType == EffectType::Parallel && ! buffer.hasBeenCleared())
        buffer.clear();
}
