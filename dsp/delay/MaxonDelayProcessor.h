#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/delay/MaxonDelayDSP.h"

#include <array>
#include <atomic>
#include <cmath>

namespace qv
{
/**
    The analogue-style delay of the back panel: one of the parallel paths after the cabinet stage,
    returning only the delayed signal.

    The seven user parameters live in the product's parameter tree (getParameters), six developer
    parameters in the module's own tree, which is also the module's saved state. The delay time is the
    free "Delay-Time" or, with "Delay-Sync" on, a note value at the product's tempo. With one output
    channel the mono layout runs; otherwise stereo, or ping-pong fed from the last input channel (the
    mono signal of the three-input wiring). Bypassed ("Delay-On" off) the module crossfades to silence.

    Threads: parameter listeners may run on any thread and only store values (atomics, or the DSP's
    atomic setters); processBlock and reset run on the audio thread. The product's tempo is read once
    per block; a tempo that is not finite or not above zero is ignored and the last valid one kept.
*/
class MaxonDelayProcessor : public TessikProcessorModuleBase,
                            public juce::AudioProcessorParameter::Listener,
                            public juce::AudioProcessorValueTreeState::Listener,
                            public juce::ChangeBroadcaster
{
public:
    static const juce::ParameterID DELAY_POWER_ID, DELAY_LEVEL_ID, DELAY_NOTE_ID, DELAY_TIME_ID, DELAY_FEEDBACK_ID,
        DELAY_SYNC_ID, DELAY_PINGPONG_ID;
    static const juce::ParameterID DELAY_CUTOFF_ID, DELAY_STATIC_FILTER_ID, DELAY_HIGH_PASS_ID, DELAY_WIDTH_ID,
        DELAY_PINGPONG_OFFSET_ID, DELAY_PINGPONG_RIGHT_OFFSET_ID;

    static const juce::StringArray noteChoices;

    /** Quarter-note multiples of the note values, in the order of noteChoices:
        delay in ms = 1000 x factor / tempo in bpm. */
    static constexpr std::array<double, 13> noteFactors { 15.0, 22.5, 20.0, 30.0, 45.0, 40.0, 60.0,
                                                          90.0, 80.0, 120.0, 180.0, 160.0, 240.0 };

    /** The state type of the developer tree, which is the module's saved state. */
    static constexpr const char* devParamsStateType = "MaxonDelayDevParams";

    /** Level applied before the DSP in ping-pong (-5 dB) and at the output (-1 dB at full level). */
    static constexpr float pingPongInputGain = 0.56234133f; // 10^-0.25
    static constexpr float outputTrim = 0.89125094f;        // 10^-0.05

    // The user-facing delay parameters, in host order.
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters (bool delayOnDefault);
    // The module's own parameter list (the developer parameters) stays reachable beside the static one.
    using juce::AudioProcessor::getParameters;

    /** The six developer parameters (cutoffs, high-pass, width, ping-pong offsets). */
    static juce::AudioProcessorValueTreeState::ParameterLayout createDevParamsLayout();

    /** Delay of a note value at a tempo, in ms; 0 when the tempo or the index cannot give a delay. */
    static double syncedDelayMilliseconds (int noteIndex, double bpm) noexcept;

    /** True for a tempo the module takes over: finite and above zero. */
    static bool isUsableTempo (double bpm) noexcept { return std::isfinite (bpm) && bpm > 0.0; }

    /** productParameters must hold the seven user parameters; it and tempoBpm must outlive the module. */
    MaxonDelayProcessor (juce::AudioProcessorValueTreeState& productParameters, std::atomic<double>& tempoBpm);
    ~MaxonDelayProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    /** Clears the echoes (the power-off fade and the end of each bypass crossfade call it). */
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The module's state is the developer tree, as UTF-8 XML text ("Delay.xml" has this form). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Takes a developer-tree document; empty text, other XML or other tree types are ignored. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** Send every developer / user parameter's current value through the listeners once. */
    void initializeDevParams();
    void initializeParams();

    /** Computes the delay time from the parameters and the last valid tempo and hands it to the DSP. */
    void updateDelayTime();

    //==============================================================================
    juce::AudioProcessorValueTreeState& getDevParameters() noexcept { return devParameters; }
    const MaxonDelayDSP& getDSP() const noexcept { return delayDSP; }
    float getDelayLevel() const noexcept { return delayLevel.load (std::memory_order_relaxed); }
    bool getIsPingPong() const noexcept { return isPingPong.load (std::memory_order_relaxed); }
    double getLastTempoBpm() const noexcept { return lastTempoBpm.load (std::memory_order_relaxed); }
    /** False when the product tree lacked one of the seven user parameters. */
    bool hasAllParameters() const noexcept;

private:
    void takeOverTempo() noexcept;
    void processDelay (juce::AudioBuffer<float>& buffer) noexcept;

    MaxonDelayDSP delayDSP;
    std::atomic<bool> isPingPong { false };
    std::atomic<double>& tempoBpm;
    std::atomic<double> lastTempoBpm { 120.0 };
    std::atomic<float> delayLevel { 1.0f };
    // Set by a listener after it handed a new delay time to the DSP: the audio thread then computes
    // it again, so a time computed on another thread with an older tempo never stays in place.
    std::atomic<bool> delayTimeNeedsUpdate { false };
    juce::AudioProcessorValueTreeState& productParameters;
    juce::AudioProcessorValueTreeState devParameters;

    juce::AudioParameterBool* delayPowerParameter = nullptr;
    juce::AudioParameterFloat* delayTimeParameter = nullptr;
    juce::AudioParameterFloat* delayFeedbackParameter = nullptr;
    juce::AudioParameterFloat* delayLevelParameter = nullptr;
    juce::AudioParameterChoice* delayNoteParameter = nullptr;
    juce::AudioParameterBool* delaySyncParameter = nullptr;
    juce::AudioParameterBool* delayPingPongParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MaxonDelayProcessor)
};
} // namespace qv
