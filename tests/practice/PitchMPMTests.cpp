#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "modules/QV_core/practice/PitchMPM.h"

namespace
{
    std::vector<float> sine (double frequency, double sampleRate, double phase, int length = 2048, double amplitude = 0.5)
    {
        std::vector<float> x ((size_t) length);

        for (int i = 0; i < length; ++i)
            x[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase));

        return x;
    }
}

struct PitchCase
{
    double frequency;
    double sampleRate;
};

class PitchMPMOnSines : public ::testing::TestWithParam<PitchCase> {};

TEST_P (PitchMPMOnSines, FindsTheFrequencyWithinOneHundredthOfAHertzAtAnyPhase)
{
    const auto [frequency, sampleRate] = GetParam();
    PitchMPM detector (2048, (float) sampleRate);

    for (double phase : { 0.0, 0.7, 1.9, 3.0, 4.4, 5.9 })
    {
        const auto window = sine (frequency, sampleRate, phase);
        EXPECT_NEAR (detector.getPitch (window.data()), frequency, 0.01) << "phase " << phase;
    }
}

INSTANTIATE_TEST_SUITE_P (GuitarStringsAndReference, PitchMPMOnSines,
                          ::testing::Values (PitchCase { 82.41, 44100.0 }, PitchCase { 110.0, 44100.0 },
                                             PitchCase { 440.0, 44100.0 }, PitchCase { 440.0, 48000.0 },
                                             PitchCase { 329.63, 44100.0 }));

TEST (PitchMPM, NoPitchForSilenceNoiseTooLowAndNaN)
{
    PitchMPM detector;

    const std::vector<float> silence (2048, 0.0f);
    EXPECT_EQ (detector.getPitch (silence.data()), PitchMPM::noPitch);

    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> noise (2048);

    for (int seed = 0; seed < 5; ++seed)
    {
        for (auto& s : noise)
            s = dist (rng);

        EXPECT_EQ (detector.getPitch (noise.data()), PitchMPM::noPitch) << "noise " << seed;
    }

    // 35 Hz is found (its period fits the window) but lies under the 42 Hz floor.
    const auto low = sine (35.0, 44100.0, 0.3);
    EXPECT_EQ (detector.getPitch (low.data()), PitchMPM::noPitch);
    EXPECT_FALSE (detector.getCandidatePeriods().empty());

    auto withNaN = sine (440.0, 44100.0, 0.0);
    withNaN[100] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (detector.getPitch (withNaN.data()), PitchMPM::noPitch);
}

TEST (PitchMPM, FloorIsExclusive)
{
    // A rate that puts the detected 50 Hz exactly on 42: 42 / 50 of 44100 Hz.
    const auto rate = 44100.0 * 42.0 / 50.0;
    PitchMPM detector (2048, (float) rate);
    const auto window = sine (50.0, 44100.0, 0.0);
    detector.getPitch (window.data());
    ASSERT_FALSE (detector.getCandidatePeriods().empty());
    const auto period = detector.getCandidatePeriods().front();

    // Rate chosen so that rate / period is exactly 42 in float.
    auto exactRate = 42.0f * period;

    for (int i = 0; i < 8 && exactRate / period != 42.0f; ++i)
        exactRate = std::nextafter (exactRate, exactRate / period < 42.0f ? 1.0e9f : 0.0f);

    detector.setSampleRate (exactRate);
    ASSERT_EQ (detector.getSampleRate() / period, 42.0f);
    EXPECT_EQ (detector.getPitch (window.data()), PitchMPM::noPitch);

    detector.setSampleRate (42.5f * period);
    EXPECT_GT (detector.getPitch (window.data()), 42.0f);
}

TEST (PitchMPM, ChoosesTheFirstCandidateCloseToTheBestClarity)
{
    // cutoff 0.93 x 0.95 = 0.8835: 0.90 passes, 0.80 does not.
    EXPECT_EQ (PitchMPM::chooseCandidate ({ 0.90f, 0.95f }, 0.95f), 0);
    EXPECT_EQ (PitchMPM::chooseCandidate ({ 0.80f, 0.95f }, 0.95f), 1);
    // Nothing reaches the cutoff (the best came from a maximum below the threshold): the first one.
    EXPECT_EQ (PitchMPM::chooseCandidate ({ 0.60f, 0.55f }, 0.99f), 0);
}

TEST (PitchMPM, AnOctaveRichToneIsNotReportedAnOctaveLow)
{
    // Fundamental plus a strong second harmonic: the NSDF peak at twice the period is as high as the
    // first, and choosing the first good-enough one keeps the fundamental.
    std::vector<float> x (2048);

    for (int i = 0; i < 2048; ++i)
    {
        const auto t = juce::MathConstants<double>::twoPi * 196.0 * i / 44100.0;
        x[(size_t) i] = (float) (0.3 * std::sin (t) + 0.4 * std::sin (2.0 * t + 0.5));
    }

    PitchMPM detector;
    EXPECT_NEAR (detector.getPitch (x.data()), 196.0, 0.05);
}
