/*
 * Measures the energy of an impulse response, if asked through a weighting filter, and scales the
 * response by one gain derived from it. The base class holds five filter stages and the settings
 * they are computed from; the derived class bypasses three of them and changes the shelf gains.
 * The weighting runs into a separate copy, so the response itself is only scaled and keeps its
 * tone. Changed settings reach the filters through updateParameters.
 */
#include "dsp/cab/ImpulseResponseNormaliser.h"

namespace qv
{

SideChainEQ::SideChainEQ()
{
    updateParameters();
}

// Assigns through the dereferenced state pointers, so the values change inside the coefficient
// objects that the per-channel filters already share. Replacing the pointers instead would leave
// prepared filters on the old objects.
void SideChainEQ::updateParameters()
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    *filterChain.get<highPassStage>().state = *Coefficients::makeHighPass (sampleRate, highPassFrequency);
    *filterChain.get<lowPassStage>().state = *Coefficients::makeLowPass (sampleRate, lowPassFrequency);
    *filterChain.get<lowShelfStage>().state = *Coefficients::makeLowShelf (sampleRate, shelfFrequency, shelfQ, lowShelfGain);
    *filterChain.get<highShelfStage>().state = *Coefficients::makeHighShelf (sampleRate, shelfFrequency, shelfQ, highShelfGain);
    *filterChain.get<peakStage>().state = *Coefficients::makePeakFilter (sampleRate, peakFrequency, peakQ, peakGain);
}

void SideChainEQ::reset()
{
    filterChain.reset();
}

ImpulseResponseNormaliser::ImpulseResponseNormaliser()
{
    filterChain.setBypassed<highPassStage> (true);
    filterChain.setBypassed<lowPassStage> (true);
    filterChain.setBypassed<peakStage> (true);
    // The base constructor has already computed coefficients with its own gains, which lift the
    // highs and cut the lows. These two turn that round (about 0.708 and 1.413), and take effect
    // only through the updateParameters call below.
    highShelfGain = std::pow (10.0f, -0.15f);
    lowShelfGain = std::pow (10.0f, 0.15f);
    updateParameters();
}

void ImpulseResponseNormaliser::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    preparedChannels = (int) spec.numChannels;
    filterChain.prepare (spec);
    // Needs the new sampleRate stored above. The reset follows it, so the filters start from
    // silence with the coefficients they will use.
    updateParameters();
    filterChain.reset();

    const auto channels = (int) spec.numChannels;
    const auto samples = (int) spec.maximumBlockSize;

    if (weightedCopy.getNumChannels() != channels || weightedCopy.getNumSamples() != samples)
        weightedCopy.setSize (channels, samples);
}

float ImpulseResponseNormaliser::gainFor (double energy, double irSampleRate)
{
    // At 48 kHz with an energy of 0.25, the rate factor is 1 / sqrt (0.5) = 1.414 and the level
    // factor 0.125 / 0.5 = 0.25, giving about 0.354. A rate of zero or less counts as factor 1.
    // The energy floor also limits the level factor to 1250.
    const auto rateFactor = irSampleRate > 0.0 ? 1.0 / std::sqrt (irSampleRate / 96000.0) : 1.0;
    const auto levelFactor = energy < 1.0e-8 ? 1.0 : 0.125 / std::sqrt (energy);
    return (float) (rateFactor * levelFactor);
}

float ImpulseResponseNormaliser::normaliseImpulseResponse (juce::AudioBuffer<float>& ir, double irSampleRate, bool applyWeighting)
{
    const auto numChannels = ir.getNumChannels();
    const auto numSamples = ir.getNumSamples();
    const juce::AudioBuffer<float>* measured = &ir;

    if (applyWeighting && numChannels > 0 && numSamples > 0)
    {
        // An exact match is required, not just enough room, because the non-replacing context
        // expects input and output blocks of the same shape.
        if (weightedCopy.getNumChannels() != numChannels || weightedCopy.getNumSamples() != numSamples)
            weightedCopy.setSize (numChannels, numSamples);

        // The chain holds one filter per prepared channel; a response with more channels than that would
        // reach filters that do not exist, so the chain is prepared again for it.
        if (numChannels > preparedChannels)
            prepare ({ sampleRate, (juce::uint32) numSamples, (juce::uint32) numChannels });

        juce::dsp::AudioBlock<const float> input (ir);
        juce::dsp::AudioBlock<float> output (weightedCopy);
        filterChain.process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
        measured = &weightedCopy;
    }

    double energy = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* samples = measured->getReadPointer (ch);
        double sum = 0.0;

        for (int i = 0; i < numSamples; ++i)
            sum += (double) samples[i] * (double) samples[i];

        // The channel with the most energy decides: sums of 0.25 and 0.04 give 0.25. One gain for
        // all channels keeps their balance.
        energy = std::max (energy, sum);
    }

    const auto gain = gainFor (energy, irSampleRate);

    if (numChannels > 0)
        ir.applyGain (gain);

    return gain;
}

} // namespace qv
