#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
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

    // 35 Hz at a rate that fits three of its periods into the window is found, but lies under the 42 Hz floor.
    PitchMPM slower (2048, 22050.0f);
    const auto low = sine (35.0, 22050.0, 0.3);
    EXPECT_EQ (slower.getPitch (low.data()), PitchMPM::noPitch);
    EXPECT_NEAR (slower.getRefinedPeriod(), 22050.0 / 35.0, 0.01);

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
    ASSERT_GT (detector.getRefinedPeriod(), 0.0);
    const auto period = (float) detector.getRefinedPeriod();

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

namespace
{
    /** A string's first partials, nothing above 0.36 of the rate: what the tuner hands the detector. */
    std::vector<float> bandLimitedTone (double frequency, double sampleRate, int length, int offset = 0)
    {
        std::vector<float> x ((size_t) length);
        const double levels[] = { 1.0, 0.6, 0.45, 0.3, 0.2, 0.15 };

        for (int i = 0; i < length; ++i)
        {
            double sum = 0.0;
            for (int k = 1; k <= 6 && k * frequency < 0.36 * sampleRate; ++k)
            {
                const auto phase = juce::MathConstants<double>::twoPi * k * frequency * (i + offset) / sampleRate;
                sum += levels[k - 1] * std::sin (phase + 0.7 * k);
            }
            x[(size_t) i] = (float) (0.3 * sum);
        }
        return x;
    }

    double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }
}

TEST (PitchMPM, ShortPeriodsAreRefinedFarBeyondTheParabola)
{
    // The top of the neck as the tuner's detector sees it, at 22.05 and 24 kHz: 13 to 23 samples per period,
    // where the parabola through three lags is cents off and the refined peak is not.
    for (double rate : { 22050.0, 24000.0 })
    {
        double worstParabola = 0.0;

        for (int semitone = 10; semitone <= 19; ++semitone)
        {
            const auto frequency = 440.0 * std::pow (2.0, (semitone + 0.25) / 12.0);
            PitchMPM detector (2048, (float) rate);

            for (int offset : { 0, 3, 7 })
            {
                const auto window = bandLimitedTone (frequency, rate, 2048, offset);
                const auto pitch = detector.getPitch (window.data());
                EXPECT_LT (std::abs (centsBetween (pitch, frequency)), 0.02) << frequency << " Hz at " << rate;

                for (auto period : detector.getCandidatePeriods())
                    if (std::abs (period - rate / frequency) < 1.0)
                        worstParabola = std::max (worstParabola, std::abs (centsBetween (rate / period, frequency)));
            }
        }

        // The parabola alone would not do.
        EXPECT_GT (worstParabola, 1.0) << rate;
    }
}

TEST (PitchMPM, APeriodIsOnlyReportedWithTwoOfItInTheWindow)
{
    // 60 Hz at 22.05 kHz: 367.5 samples a period. A shorter window than two periods and the refinement's reach
    // reports nothing; a longer one finds it.
    PitchMPM detector (2048, 22050.0f);
    const auto tone = bandLimitedTone (60.0, 22050.0, 2048);

    EXPECT_EQ (detector.getPitch (tone.data(), 2 * 367 + PitchMPM::refinementReach - 1), PitchMPM::noPitch);
    EXPECT_NEAR (detector.getPitch (tone.data(), 2 * 368 + PitchMPM::refinementReach + 20), 60.0, 0.01);
    EXPECT_NEAR (detector.getPitch (tone.data(), 1024), 60.0, 0.005);
}

TEST (PitchMPM, AShortWindowReadsOnlyItsOwnSamples)
{
    // What lies past the window must not matter.
    PitchMPM detector (2048, 22050.0f);
    auto tone = bandLimitedTone (330.0, 22050.0, 2048);
    const auto inWindow = detector.getPitch (tone.data(), 700);

    for (size_t i = 700; i < tone.size(); ++i)
        tone[i] = (float) ((i * 7919) % 1000) / 1000.0f - 0.5f;

    EXPECT_EQ (detector.getPitch (tone.data(), 700), inWindow);
    EXPECT_NEAR (inWindow, 330.0, 0.01);
}
