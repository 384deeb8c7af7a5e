#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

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
        processWithBypassChecks (effectType, buffer, [this] (juce::AudioBuffer<float>& b)
        {
            ++processCalls;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), wetValue, b.getNumSamples());
        });
    }

    void reset() override { ++resetCalls; }

    void setBypass (bool on) { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    void setCrossfadeSeconds (double seconds)
    {
        bypassMixer.setSmoothingTime (seconds);
        bypassMixer.reset();
    }

    int getNumRefusedDryBlocks() const { return bypassMixer.getNumRefusedDryBlocks(); }

    using TessikProcessorModuleBase::processBlock;

    EffectType effectType;
    float wetValue = 0.25f;
    int processCalls = 0;
    int resetCalls = 0;
};

} // namespace tessik::test
