#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"

#include <atomic>

namespace qv
{

// Pans the mono amplifier signal into stereo for the "Mono to Stereo" configuration.
/**
    Turns the mono signal of channel 0 into a panned stereo pair (-3 dB at the centre), following the
    product's "pan" host parameter. Bypassed, the buffer passes untouched.

    The parameter may change on any thread; its listener only publishes the new position and the audio
    thread hands it to the panner at the start of its next block.
*/
class PannerProcessor : public TessikProcessorModuleBase,
                        public juce::AudioProcessorParameter::Listener
{
public:
    static const juce::ParameterID PAN_ID;

    // The "pan" host parameter: -100..100 with the travel reversed (normalised 0 is value 100, hard
    // left), shown with an arrow towards the side the sound goes ("<35" left, ">C<", "35>" right).
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters();
    static juce::String panValueToText (float value, const juce::String& centreText = ">C<");
    // The inverse: "<35", "L35" and "35L" are 35, "35>", "R35" and "35R" are -35, ">C<" and "C" are 0; a
    // plain number is the value itself.
    static float panTextToValue (const juce::String& text);

    explicit PannerProcessor (juce::AudioParameterFloat& pan);
    ~PannerProcessor() override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Takes the pan parameter's current value, telling nobody: the parameter does not change. */
    void reset() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The pan position the panner will use, -1 (left) .. 1 (right). */
    float getTargetPan() const noexcept { return targetPan.load(); }

private:
    void follow (float normalisedPan) noexcept;
    void applyPendingPan() noexcept;

    juce::dsp::Panner<float> panner;
    juce::AudioParameterFloat& panParameter;
    std::atomic<float> targetPan { 0.0f };
    std::atomic<bool> panChanged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PannerProcessor)
};

} // namespace qv
