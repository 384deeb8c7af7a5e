/*
 * Checks the gain that levels an impulse response, which is applied to the buffer in place and
 * also returned. Unweighted, the expected gain is 0.125 divided by the root of the loudest
 * channel's energy, times a factor for the response's sample rate. The tests cover that factor,
 * silence, stereo, the frequency weighting and a channel count beyond the prepared one, using
 * impulses and sines whose levels are easy to work out.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "dsp/cab/ImpulseResponseNormaliser.h"

namespace
{
// A single sample per channel makes the energy simply amplitude squared.
juce::AudioBuffer<float> impulse (int channels, int length, float amplitude)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, 0, amplitude);
    return b;
}

juce::AudioBuffer<float> sineBurst (double frequency, double rate, int length)
{
    juce::AudioBuffer<float> b (1, length);
    for (int i = 0; i < length; ++i)
        b.setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return b;
}

// Prepares a new normaliser on each call, so no state carries over between measurements. The
// caller's buffer is changed.
float normalise (juce::AudioBuffer<float>& ir, double rate, bool weighting, double preparedRate = 96000.0)
{
    qv::ImpulseResponseNormaliser n;
    n.prepare ({ preparedRate, (juce::uint32) ir.getNumSamples(), (juce::uint32) ir.getNumChannels() });
    return n.normaliseImpulseResponse (ir, rate, weighting);
}
} // namespace

struct RateCase
{
    double rate;
    float expectedGain;
};

class NormaliserRateGain : public testing::TestWithParam<RateCase> {};

// The factor is the root of 96000 / rate: 48000 Hz gives 1.4142, so a unit impulse ends at about
// 0.1768.
TEST_P (NormaliserRateGain, UnitEnergyResponseGetsLevelTimesRateFactor)
{
    auto ir = impulse (1, 64, 1.0f);
    const auto gain = normalise (ir, GetParam().rate, false);
    EXPECT_NEAR (gain, GetParam().expectedGain, 1.0e-5f);
    EXPECT_NEAR (ir.getSample (0, 0), GetParam().expectedGain, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Rates, NormaliserRateGain,
                          testing::Values (RateCase { 96000.0, 0.125f },
                                           RateCase { 48000.0, 0.125f * 1.4142135f },
                                           RateCase { 44100.0, 0.125f * 1.4754309f },
                                           RateCase { 192000.0, 0.125f * 0.70710678f },
                                           RateCase { 0.0, 0.125f })); // no rate: no rate factor

// With no energy there is nothing to divide by, so the gain must fall back to 1.
TEST (ImpulseResponseNormaliser, AllZeroResponseStaysZeroWithGainOne)
{
    auto ir = impulse (2, 128, 0.0f);
    EXPECT_FLOAT_EQ (normalise (ir, 96000.0, true), 1.0f);
    EXPECT_EQ (ir.getMagnitude (0, ir.getNumSamples()), 0.0f);
}

TEST (ImpulseResponseNormaliser, LouderChannelSetsTheGainOfBoth)
{
    juce::AudioBuffer<float> ir (2, 16);
    ir.clear();
    ir.setSample (0, 0, 0.5f);
    ir.setSample (1, 0, 2.0f); // energy 4: gain 0.0625
    // 0.125 / sqrt (4) = 0.0625. The quieter channel gets the same gain, which keeps the balance
    // between the two.
    const auto gain = normalise (ir, 96000.0, false);
    EXPECT_NEAR (gain, 0.0625f, 1.0e-6f);
    EXPECT_NEAR (ir.getSample (0, 0), 0.5f * 0.0625f, 1.0e-6f);
    EXPECT_NEAR (ir.getSample (1, 0), 2.0f * 0.0625f, 1.0e-6f);
}

TEST (ImpulseResponseNormaliser, WeightedLevelLandsAtTheTargetAtTheReferenceRate)
{
    // Normalising twice: the second pass finds the weighted level already at 0.125.
    auto ir = sineBurst (300.0, 96000.0, 4096);
    normalise (ir, 96000.0, true);
    EXPECT_NEAR (normalise (ir, 96000.0, true), 1.0f, 1.0e-4f);
}

TEST (ImpulseResponseNormaliser, WeightingCountsLowsMoreThanHighs)
{
    // +3 dB below and -3 dB above 800 Hz: a low response gets less gain than unweighted, a high one more.
    auto low = sineBurst (100.0, 96000.0, 9600);
    // Copied before normalising, since that rescales the original.
    auto lowCopy = low;
    auto high = sineBurst (8000.0, 96000.0, 9600);
    auto highCopy = high;

    const auto lowWeighted = normalise (low, 96000.0, true);
    const auto lowPlain = normalise (lowCopy, 96000.0, false);
    const auto highWeighted = normalise (high, 96000.0, true);
    const auto highPlain = normalise (highCopy, 96000.0, false);

    // Dividing the two gains cancels the sine's own level and leaves the weighting alone: +3 dB in
    // the measured level means 3 dB less gain.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (lowWeighted / lowPlain), -3.0f, 0.5f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (highWeighted / highPlain), 3.0f, 0.5f);
}

TEST (ImpulseResponseNormaliser, MoreChannelsThanPreparedAreHandled)
{
    qv::ImpulseResponseNormaliser n;
    // Prepared for one channel but given two. Equal samples afterwards show that both were scaled
    // alike.
    n.prepare ({ 96000.0, 32, 1 });
    auto ir = impulse (2, 32, 1.0f);
    EXPECT_GT (n.normaliseImpulseResponse (ir, 96000.0, true), 0.0f);
    EXPECT_FLOAT_EQ (ir.getSample (0, 0), ir.getSample (1, 0));
}
