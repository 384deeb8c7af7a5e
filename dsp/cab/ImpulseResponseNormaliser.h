#pragma once

#include <JuceHeader.h>

namespace qv
{

/** A five-stage weighting filter: high-pass, low-pass, low shelf, high shelf and peak, each stage one
    shared set of coefficients for every channel. Used to weight a signal before its level is measured.
*/
class SideChainEQ
{
public:
    enum Stage
    {
        highPassStage = 0,
        lowPassStage,
        lowShelfStage,
        highShelfStage,
        peakStage
    };

    SideChainEQ();

    /** Recomputes every stage's coefficients from the settings below at sampleRate. */
    void updateParameters();

    /** Clears the filter states (coefficients are kept). */
    void reset();

protected:
    using Stereo = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    using Chain = juce::dsp::ProcessorChain<Stereo, Stereo, Stereo, Stereo, Stereo>;

    Chain filterChain;
    double sampleRate = 48000.0;
    float highPassFrequency = 100.0f;
    float lowPassFrequency = 10000.0f;
    float shelfFrequency = 800.0f;
    float highShelfGain = std::pow (10.0f, 0.15f);
    float lowShelfGain = 1.0f / std::pow (10.0f, 0.15f);
    float shelfQ = 0.4f;
    float peakFrequency = 2000.0f;
    float peakGain = 1.0f;
    float peakQ = 0.4f;
};

/** Brings an impulse response to a fixed loudness: the square root of its (weighted) energy becomes 0.125,
    and the gain is further scaled by 1 / sqrt (rate / 96 kHz) so that responses at other rates land at the
    same loudness once they are resampled for convolution.

    The weighting is a +3 dB low shelf and a -3 dB high shelf at 800 Hz (Q 0.4): low frequencies count more.
    Runs wherever the response is prepared, never on the audio thread (it allocates when the response is
    longer than the prepared size).
*/
class ImpulseResponseNormaliser : public SideChainEQ
{
public:
    ImpulseResponseNormaliser();

    /** Prepares the weighting filters for a response of up to maximumBlockSize samples and numChannels channels. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Scales ir in place and returns the gain applied. A response whose energy is below 1e-8 keeps its
        level (only the rate factor applies). */
    float normaliseImpulseResponse (juce::AudioBuffer<float>& ir, double irSampleRate, bool applyWeighting);

    /** The gain normaliseImpulseResponse would apply for a measured energy at a rate; exposed for tests. */
    static float gainFor (double energy, double irSampleRate);

private:
    juce::AudioBuffer<float> weightedCopy;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImpulseResponseNormaliser)
};

} // namespace qv
