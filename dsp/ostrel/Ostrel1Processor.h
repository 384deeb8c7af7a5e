#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/ostrel/Ostrel1DSP.h"

#include <array>
#include <atomic>

/**
    The cabinet-dynamics stage that follows the cabinet: each channel is driven by an input gain into the
    neural state-trajectory model (Ostrel1DSP), the model's filtered state is blended with the driven
    signal by the amount, and an output gain brings the level back so that, at amount 0, the module raises
    its input by exactly the out boost.

    Settings live in the module tree ("ostrelDrive" dB, "ostrelAmount" 0..1, "ostrelOutBoost" dB) and reach
    the audio through atomics.
*/
class Ostrel1Processor : public TessikProcessorModuleBase,
                         public juce::ReferenceCountedObject
{
public:
    static const juce::Identifier ostrelDriveId;
    static const juce::Identifier ostrelAmountId;
    static const juce::Identifier ostrelOutBoostId;

    static constexpr float defaultDriveDb = 20.0f;
    static constexpr float defaultAmount = 0.4f;
    static constexpr float defaultOutBoostDb = 3.0f;

    /** The ranges of the settings: the drive of the developer panel's slider, the amount 0 to 1, the out
        boost from silence to +6 dB. The output gain makes up for the drive, so a drive below 0 dB would raise
        what the model gives without input (a cut drive of -100 dB, by 100 dB and more). */
    static constexpr float minDriveDb = 0.0f, maxDriveDb = 30.0f;
    static constexpr float minOutBoostDb = -100.0f, maxOutBoostDb = 6.0f;

    Ostrel1Processor();
    ~Ostrel1Processor() override;

    /** Blend amount of both channels (message thread), clamped to 0..1; a value that is not a finite
        number is refused and the amount stays. */
    void setAmount (float amount);

    /** Drive into the model and out boost of the whole module, in dB (message thread), each clamped to its
        range; a value that is not a finite number is refused and that setting stays. */
    void setTrimDB (float driveDb, float outBoostDb);

    /** Writes the three module defaults into the module tree. */
    void setDefaultDevValues();

    float getInputGain() const noexcept { return inputGain.load (std::memory_order_relaxed); }
    float getOutputGain() const noexcept { return outputGain.load (std::memory_order_relaxed); }
    const Ostrel1DSP& getChannelDsp (int channel) const noexcept { return *channelDsps[(size_t) (channel == 0 ? 0 : 1)]; }

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

private:
    void processDynamics (juce::AudioBuffer<float>& buffer) noexcept;

    std::array<std::unique_ptr<Ostrel1DSP>, 2> channelDsps;
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> outputGain { 1.0f };
    float driveDbInUse = 0.0f, outBoostDbInUse = 0.0f; // what the two gains above were made from

    JUCE_DECLARE_WEAK_REFERENCEABLE (Ostrel1Processor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ostrel1Processor)
};
