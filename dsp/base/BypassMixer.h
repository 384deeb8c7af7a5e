#pragma once

#include <JuceHeader.h>

#include <atomic>

namespace qv
{

/**
    A dry/wet mixer that follows a bool bypass parameter: when the parameter turns on, the mixer
    crossfades to fully dry; when it turns off, to fully wet.

    It works like juce::dsp::DryWetMixer (dry FIFO, linear ramps, optional latency compensation of the
    dry path), with one difference in threading: the parameter may change on any thread, so the
    listener only publishes the new wet proportion through an atomic. The audio thread picks it up in
    isSmoothing(), pushDrySamples() and mixWetSamples() and retargets its ramps there, so the ramps are
    only ever touched by one thread.
*/
template <typename SampleType>
class BypassMixer : public juce::AudioProcessorParameter::Listener
{
public:
    explicit BypassMixer (juce::AudioParameterBool* bypassParameter);
    BypassMixer (int maxWetLatency, juce::AudioParameterBool* bypassParameter);
    ~BypassMixer() override;

    /** Listens to this parameter from now on (and stops listening to the previous one). */
    void attachBypassParameter (juce::AudioParameterBool* parameter);

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Jumps both ramps to their targets (no crossfade pending afterwards) and empties the dry FIFO. */
    void reset();

    /** Re-creates the dry FIFO (power-of-two size) for this channel count. Not for the audio thread. */
    void updateBufferChannelCount (int numChannels);

    /** Channels the dry FIFO holds. */
    int getNumBufferChannels() const noexcept { return bufferDry.getNumChannels(); }

    /** Stores the dry signal of the coming block. Refused (and counted) when it does not fit. */
    void pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples);

    /** Scales the block by the wet ramp and adds the stored dry signal scaled by the dry ramp. */
    void mixWetSamples (juce::dsp::AudioBlock<SampleType> wetSamples);

    /** True while either ramp still moves. Applies a bypass change that arrived from another thread. */
    bool isSmoothing();

    void setMixingRule (juce::dsp::DryWetMixingRule newRule);
    void setWetMixProportion (SampleType newWetMixProportion);
    void setWetLatency (SampleType wetLatencyInSamples);

    /** Crossfade length in seconds; used from the next prepare() or reset(). */
    void setSmoothingTime (double seconds);
    double getSmoothingTime() const noexcept { return smoothingTime; }

    /** Number of dry blocks refused since construction because they did not fit the FIFO. */
    int getNumRefusedDryBlocks() const noexcept { return refusedDryBlocks.load (std::memory_order_relaxed); }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    void applyPendingMix() noexcept;
    void update() noexcept;

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::dsp::DelayLine<SampleType, juce::dsp::DelayLineInterpolationTypes::Thiran> dryDelayLine;
    juce::AudioBuffer<SampleType> bufferDry;
    juce::SingleThreadedAbstractFifo fifo;

    SampleType mix = SampleType (1);
    std::atomic<juce::dsp::DryWetMixingRule> mixingRule { juce::dsp::DryWetMixingRule::linear };
    double sampleRate = 44100.0;
    int maxWetLatency = 0;
    double smoothingTime = 0.05;
    juce::AudioParameterBool* attachedParameter = nullptr;

    // Wet proportion published by the parameter listener, or a negative value when nothing is pending.
    std::atomic<float> pendingMix { -1.0f };
    std::atomic<int> refusedDryBlocks { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassMixer)
};

} // namespace qv
