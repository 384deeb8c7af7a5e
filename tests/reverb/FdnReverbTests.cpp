/*
 * Measures the audio FdnReverb writes back for known inputs: impulses, seeded noise and sines. The
 * usual path is configure, then setSettings, then run, which cuts the signal into blocks and
 * returns the processed copy for the helpers to judge by decay slope, energy, peak or exact
 * samples. process works in place and the engine keeps its tail between calls, so tests that
 * compare responses build a fresh engine for each one. shippedSettings has the dry gain at zero,
 * which leaves the reverb alone in the output.
 */
#include "tessik/reverb/FdnReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using tessik::reverb::FdnReverb;
using tessik::reverb::FdnReverbSettings;

namespace
{
// Wet-only settings, so a measured response holds no copy of the input. Room and decay are the
// midpoints of 17..144 ms and 0.19..2.58 s, rounded: 80.5 becomes 81 and 1.385 becomes 1.39.
FdnReverbSettings shippedSettings()
{
    FdnReverbSettings s;
    s.dryGain = 0.0f;
    s.wetGain = 0.66f;
    s.roomMs = 81.0f;
    s.rt20 = 1.39f;
    s.early = 0.5f;
    s.detune = 4.1f;
    s.lowCutHz = 117.0f;
    s.highCutHz = 6816.0f;
    s.lowDampRate = 2.01f;
    s.highDampRate = 1.85f;
    return s;
}

struct Stereo
{
    // Both channels must have the same length: the helpers take the count from left and index
    // right with it.
    std::vector<float> left, right;
};

// Runs the reverb over a stereo signal in blocks of blockSize.
Stereo run (FdnReverb& reverb, Stereo signal, int blockSize)
{
    const auto total = (int) signal.left.size();
    for (int start = 0; start < total; start += blockSize)
    {
        float* channels[] = { signal.left.data() + start, signal.right.data() + start };
        // The last block holds what is left over: 12000 samples in blocks of 17 end with one of
        // 15. A full-sized call there would run past the end of both vectors.
        reverb.process (channels, std::min (blockSize, total - start));
    }
    return signal;
}

Stereo impulse (int length)
{
    Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    // The vectors start zeroed, so this completes the signal. length must be at least 1, or the
    // write lands outside them.
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

// Decay time for 20 dB from the backward-integrated energy (Schroeder) curve of a response:
// a line fitted between -5 and -25 dB, so the onset and the noise floor do not count.
double measureRt20 (const Stereo& response, double sampleRate)
{
    const size_t n = response.left.size();
    std::vector<double> energy (n);
    double tail = 0.0;
    // Counts down with an unsigned index: the comparison uses the value before the decrement, so
    // the body sees n - 1 down to 0 and never a wrapped index.
    for (size_t i = n; i-- > 0;)
    {
        tail += (double) response.left[i] * response.left[i] + (double) response.right[i] * response.right[i];
        // Energy from sample i to the end. Squares are never negative, so the curve cannot rise
        // with time, which is what lets the fit below stop at the first point under -25 dB.
        energy[i] = tail;
    }

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // Relative to the total energy, so the curve starts at 0 dB whatever the level of the
        // response.
        const double db = 10.0 * std::log10 (energy[i] / energy[0]);
        if (db > -5.0)
            continue;
        if (db < -25.0)
            break;
        const double t = (double) i / sampleRate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    // Too few points for a meaningful line. The 0 returned here lies outside the caller's
    // tolerance, so such a response fails the test.
    if (count < 10)
        return 0.0;
    // Least-squares slope of level over time. A slope of -10 dB per second gives -20 / -10 = 2 s.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return -20.0 / slope;
}

bool allFinite (const Stereo& s)
{
    for (size_t i = 0; i < s.left.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}

// Sums both channels over the half-open range [from, to); to may not exceed the signal length.
double energy (const Stereo& s, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    return e;
}
} // namespace

struct DecayCase
{
    // The instantiation below fills these by position, so the order of the fields matters.
    float roomMs, rt20, lowDampRate, highDampRate;
    double sampleRate;
};

class ReverbDecay : public ::testing::TestWithParam<DecayCase>
{
};

// Feeds one impulse and compares the fitted decay with the requested one. Early level, detune and
// cut frequencies stay as shipped, so the tolerance has to absorb their effect too.
TEST_P (ReverbDecay, ImpulseDecayMatchesRt20Within15Percent)
{
    const auto c = GetParam();
    FdnReverb reverb (200.0f, 2.0f);
    // Ends the test on failure: an unconfigured engine leaves the buffer untouched, and the
    // measurement would then describe the impulse itself.
    ASSERT_TRUE (reverb.configure (c.sampleRate, 2, 2, 512));

    auto s = shippedSettings();
    s.wetGain = 1.0f;
    s.roomMs = c.roomMs;
    s.rt20 = c.rt20;
    s.lowDampRate = c.lowDampRate;
    s.highDampRate = c.highDampRate;
    reverb.setSettings (s);

    // 2.5 times the 20 dB time covers 50 dB of decay, which keeps the cut-off end of the response
    // well below the -25 dB limit of the fit. An rt20 of 1.39 s gives about 3.98 s of signal.
    const auto length = (int) (c.sampleRate * (2.5 * c.rt20 + 0.5));
    const auto response = run (reverb, impulse (length), 512);

    ASSERT_TRUE (allFinite (response));
    const double measured = measureRt20 (response, c.sampleRate);
    // For an rt20 of 1.39 s this accepts roughly 1.18 to 1.60 s.
    EXPECT_NEAR (measured, c.rt20, 0.15 * c.rt20) << "room " << c.roomMs << " ms";
}

// The first three cases are the low end, midpoint and high end of the shipped room and decay
// ranges. The fourth is the 35 % size with the shipped damping rates, and the last pairs a 200 ms
// room with a 5 s decay.
INSTANTIATE_TEST_SUITE_P (Settings, ReverbDecay,
                          ::testing::Values (DecayCase { 17.0f, 0.19f, 1.0f, 1.0f, 44100.0 },
                                             DecayCase { 81.0f, 1.39f, 1.0f, 1.0f, 48000.0 },
                                             DecayCase { 144.0f, 2.58f, 1.0f, 1.0f, 48000.0 },
                                             DecayCase { 61.0f, 1.03f, 2.01f, 1.85f, 44100.0 },
                                             DecayCase { 200.0f, 5.0f, 1.0f, 1.0f, 96000.0 }));

class ReverbStability : public ::testing::TestWithParam<double>
{
};

// Two seconds of noise fill the engine, then ten seconds of silence show whether the circulating
// signal dies away. Damping rates of 1 are used with the long decay.
TEST_P (ReverbStability, LongestSettingsNeitherBlowUpNorGrow)
{
    const double sampleRate = GetParam();
    FdnReverb reverb (200.0f, 2.0f);
    ASSERT_TRUE (reverb.configure (sampleRate, 2, 2, 256));

    FdnReverbSettings s;
    s.dryGain = 0.0f;
    s.wetGain = 1.0f;
    s.roomMs = 200.0f;
    s.rt20 = 5.0f;
    s.early = 2.0f;
    s.detune = 50.0f;
    s.lowCutHz = 50.0f;
    s.highCutHz = 20000.0f;
    s.lowDampRate = 1.0f;
    s.highDampRate = 1.0f;
    reverb.setSettings (s);

    const auto noiseLength = (size_t) (2.0 * sampleRate);
    const auto total = (size_t) (12.0 * sampleRate);
    Stereo signal { std::vector<float> (total), std::vector<float> (total) };
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (size_t i = 0; i < noiseLength; ++i)
    {
        signal.left[i] = dist (rng);
        signal.right[i] = dist (rng);
    }

    const auto out = run (reverb, signal, 256);
    ASSERT_TRUE (allFinite (out));

    // After the input stops, every half second holds less energy than the one before.
    const auto window = (size_t) (0.5 * sampleRate);
    // Baseline: the first half second after the noise ends. It must hold some energy, or the
    // comparisons below would have nothing to fall from.
    double previous = energy (out, noiseLength, noiseLength + window);
    EXPECT_GT (previous, 0.0);
    // Whole windows only, as a shorter last one would hold less energy merely by its length. With
    // 20 dB per 5 s, each half second should drop by about 2 dB, a clear margin for a strict
    // comparison.
    for (size_t start = noiseLength + window; start + window <= total; start += window)
    {
        const double e = energy (out, start, start + window);
        EXPECT_LT (e, previous) << "window at " << (double) start / sampleRate << " s";
        previous = e;
    }

    // The loudest sample stays within a sane multiple of the input's full scale.
    float peak = 0.0f;
    for (size_t i = 0; i < total; ++i)
        peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
    EXPECT_LT (peak, 20.0f);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ReverbStability, ::testing::Values (44100.0, 96000.0));

TEST (FdnReverb, SweepingEverySettingWhileRunningStaysBounded)
{
    // Settings change before every block, as a host automating Size does: the delays stretch and
    // the loop gains move while signal circulates. Nothing may blow up or turn non-finite.
    const double sampleRate = 48000.0;
    const int blockSize = 128;
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (sampleRate, 2, 2, blockSize));

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    // 8 s at 48 kHz is 384000 samples, or 3000 blocks of 128.
    const int numBlocks = (int) (8.0 * sampleRate) / blockSize;
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    float peak = 0.0f;
    bool finite = true;

    for (int b = 0; b < numBlocks; ++b)
    {
        const float phase = (float) b / (float) numBlocks;
        FdnReverbSettings s;
        // Sweeps the room over 10..200 ms, while the next lines take the decay over 0.05..5 s and
        // detune over 0..50. The factors 25, 17 and 9 give about 4, 2.7 and 1.4 cycles, so the
        // three move out of step and meet in many combinations.
        s.roomMs = 10.0f + 190.0f * (0.5f + 0.5f * std::sin (phase * 25.0f));
        s.rt20 = 0.05f + 4.95f * (0.5f + 0.5f * std::sin (phase * 17.0f));
        s.detune = 50.0f * (0.5f + 0.5f * std::sin (phase * 9.0f));
        s.early = 2.0f * phase;
        s.lowCutHz = 50.0f + 450.0f * phase;
        s.highCutHz = 20000.0f - 19000.0f * phase;
        s.lowDampRate = 1.0f;
        s.highDampRate = 1.0f;
        reverb.setSettings (s);

        for (int i = 0; i < blockSize; ++i)
        {
            // Noise for the first 4 s, then silence, so the second half shows what the moving
            // settings do to the tail alone.
            const bool loud = b < numBlocks / 2;
            l[(size_t) i] = loud ? dist (rng) : 0.0f;
            r[(size_t) i] = loud ? dist (rng) : 0.0f;
        }
        float* channels[] = { l.data(), r.data() };
        reverb.process (channels, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            // Kept apart from the peak because std::max keeps its current value when compared with
            // a NaN, so the peak alone could miss one. Once false, the flag stays false.
            finite = finite && std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]);
            peak = std::max ({ peak, std::abs (l[(size_t) i]), std::abs (r[(size_t) i]) });
        }
    }
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, 20.0f);
}

TEST (FdnReverb, OutputDoesNotDependOnBlockSize)
{
    const double sampleRate = 48000.0;
    std::vector<Stereo> outputs;
    // 17 does not divide the 12000 samples, so that run also ends on a short block. All four sizes
    // stay within the 1024 given to configure.
    for (int blockSize : { 1, 17, 64, 1000 })
    {
        FdnReverb reverb;
        ASSERT_TRUE (reverb.configure (sampleRate, 2, 2, 1024));
        reverb.setSettings (shippedSettings());
        outputs.push_back (run (reverb, impulse (12000), blockSize));
    }
    for (size_t i = 1; i < outputs.size(); ++i)
    {
        // Exact equality: state carried across a block edge must give the very same samples, not
        // merely close ones.
        EXPECT_EQ (outputs[i].left, outputs[0].left);
        EXPECT_EQ (outputs[i].right, outputs[0].right);
    }
}

TEST (FdnReverb, StereoOutputsAreDecorrelatedEvenFromMonoInput)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (48000.0, 1, 2, 512));
    reverb.setSettings (shippedSettings());

    auto response = run (reverb, impulse (48000), 512); // only the left channel is read as input
    const auto& l = response.left;
    const auto& r = response.right;
    // The 0.0 start value makes the sum accumulate in double; a float start would round at each of
    // the 48000 steps.
    const double lr = std::inner_product (l.begin(), l.end(), r.begin(), 0.0);
    const double ll = std::inner_product (l.begin(), l.end(), l.begin(), 0.0);
    const double rr = std::inner_product (r.begin(), r.end(), r.begin(), 0.0);
    ASSERT_GT (ll, 0.0);
    ASSERT_GT (rr, 0.0);
    // Normalised correlation: 1 means equal up to gain, 0 unrelated. The absolute value also
    // catches a channel that is the other one inverted.
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.3);
}

TEST (FdnReverb, EarlyReflectionsLeadAndTheTailStartsLaterInBiggerRooms)
{
    const double sampleRate = 48000.0;
    // Index of the first sample above the threshold on either channel, or the signal length if
    // there is none.
    const auto firstSound = [] (const Stereo& s) {
        for (size_t i = 0; i < s.left.size(); ++i)
            if (std::abs (s.left[i]) > 1.0e-6f || std::abs (s.right[i]) > 1.0e-6f)
                return (double) i;
        return (double) s.left.size();
    };
    const auto onset = [&] (float roomMs, float early) {
        auto s = shippedSettings();
        s.roomMs = roomMs;
        s.early = early;
        FdnReverb reverb;
        // EXPECT because ASSERT returns without a value, which a lambda returning double does not
        // allow.
        EXPECT_TRUE (reverb.configure (sampleRate, 2, 2, 512));
        reverb.setSettings (s);
        return firstSound (run (reverb, impulse (24000), 512));
    };

    // Without early reflections the first sound is the tail, whose onset scales with the room.
    const double lateSmall = onset (36.0f, 0.0f), lateLarge = onset (144.0f, 0.0f);
    // The rooms are 144 and 36 ms, a ratio of 4, with 10 % allowed either way.
    EXPECT_NEAR (lateLarge / lateSmall, 4.0, 0.4);
    // 0.2 * 144 ms is 28.8 ms, or 1382.4 samples at 48 kHz.
    EXPECT_GT (lateLarge, 0.2 * 144.0 * sampleRate / 1000.0);

    // The early reflections come well before it.
    EXPECT_LT (onset (144.0f, 1.0f), 0.5 * lateLarge);
}

TEST (FdnReverb, DryGainAloneReturnsTheInput)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (44100.0, 2, 2, 256));
    auto s = shippedSettings();
    s.dryGain = 0.5f;
    s.wetGain = 0.0f;
    reverb.setSettings (s);

    Stereo in { std::vector<float> (1000), std::vector<float> (1000) };
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        in.left[i] = std::sin ((float) i * 0.05f);
        in.right[i] = std::cos ((float) i * 0.03f);
    }
    const auto out = run (reverb, in, 256);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        // Any delay or leftover wet signal would break this sample-by-sample match. ASSERT stops
        // at the first mismatch instead of reporting up to 1000 of them.
        ASSERT_FLOAT_EQ (out.left[i], 0.5f * in.left[i]);
        ASSERT_FLOAT_EQ (out.right[i], 0.5f * in.right[i]);
    }
}

TEST (FdnReverb, ResetClearsTheTail)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (48000.0, 2, 2, 512));
    reverb.setSettings (shippedSettings());
    // The returned audio is dropped: the call is there to fill the engine, and 0.1 s is short
    // against the 1.39 s decay, so plenty is still ringing.
    run (reverb, impulse (4800), 512);

    reverb.reset();
    const auto silence = run (reverb, Stereo { std::vector<float> (48000), std::vector<float> (48000) }, 512);
    // Exactly zero, since silent input can produce sound only from state that survived reset.
    EXPECT_EQ (energy (silence, 0, silence.left.size()), 0.0);
}

TEST (FdnReverb, NonFiniteInputDoesNotPoisonTheTail)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (48000.0, 2, 2, 512));
    reverb.setSettings (shippedSettings());

    auto in = impulse (48000);
    // Both bad samples arrive after the impulse, while it is already circulating. In a feedback
    // loop one NaN would otherwise keep coming round and spoil all later output.
    in.left[10] = std::numeric_limits<float>::quiet_NaN();
    in.right[20] = std::numeric_limits<float>::infinity();
    const auto out = run (reverb, in, 512);
    EXPECT_TRUE (allFinite (out));
    // Rules out passing by muting everything.
    EXPECT_GT (energy (out, 0, out.left.size()), 0.0);
}

TEST (FdnReverb, NonFiniteSettingsFallBackToSaneValues)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (48000.0, 2, 2, 512));
    FdnReverbSettings s;
    s.roomMs = std::numeric_limits<float>::quiet_NaN();
    s.rt20 = std::numeric_limits<float>::infinity();
    s.highCutHz = -std::numeric_limits<float>::infinity();
    s.roomMs = 1.0e9f; // beyond the maximum room: held at it
    reverb.setSettings (s);
    EXPECT_FLOAT_EQ (reverb.getSettings().roomMs, 200.0f);
    // Infinity has to be replaced when the settings are stored, as getSettings must already return
    // a finite value.
    EXPECT_TRUE (std::isfinite (reverb.getSettings().rt20));

    const auto out = run (reverb, impulse (96000), 512);
    EXPECT_TRUE (allFinite (out));
}

TEST (FdnReverb, ConfigureRejectsWhatItCannotProcess)
{
    struct Case
    {
        double rate;
        int ins, outs, block;
    };
    // Each case takes the valid set of 48000 Hz, 2 in, 2 out and 512 samples and spoils one value.
    for (auto c : { Case { 0.0, 2, 2, 512 }, Case { -48000.0, 2, 2, 512 }, Case { std::nan (""), 2, 2, 512 },
                    Case { 48000.0, 3, 2, 512 }, Case { 48000.0, 2, 3, 512 }, Case { 48000.0, 0, 2, 512 },
                    Case { 48000.0, 2, 2, 0 } })
    {
        FdnReverb reverb;
        EXPECT_FALSE (reverb.configure (c.rate, c.ins, c.outs, c.block)) << c.rate << " " << c.ins << " " << c.outs;
        EXPECT_FALSE (reverb.isConfigured());

        // An unconfigured engine leaves the audio alone.
        std::vector<float> l { 1.0f, 2.0f }, r { 3.0f, 4.0f };
        float* channels[] = { l.data(), r.data() };
        reverb.process (channels, 2);
        EXPECT_EQ (l, (std::vector<float> { 1.0f, 2.0f }));
        EXPECT_EQ (r, (std::vector<float> { 3.0f, 4.0f }));
    }
}

TEST (FdnReverb, MonoOutputCarriesTheReverb)
{
    FdnReverb reverb;
    ASSERT_TRUE (reverb.configure (48000.0, 2, 1, 512));
    reverb.setSettings (shippedSettings());
    // run works on its own copy, so in keeps the original samples for the comparison at the end.
    auto in = impulse (24000);
    const auto out = run (reverb, in, 512);
    double e = 0.0;
    for (float v : out.left)
        e += (double) v * v;
    EXPECT_GT (e, 1.0e-3);
    // The second channel is not an output: it still holds the input.
    EXPECT_EQ (out.right, in.right);
}
