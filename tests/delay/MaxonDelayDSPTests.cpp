#include "dsp/delay/MaxonDelayDSP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (size_t n) : left (n, 0.0f), right (n, 0.0f) {}
};

// Runs the whole signal through the delay in blocks of the given size.
void run (MaxonDelayDSP& dsp, Stereo& s, int blockSize)
{
    const int total = (int) s.left.size();
    for (int start = 0; start < total; start += blockSize)
        dsp.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, total - start));
}

void runMono (MaxonDelayDSP& dsp, std::vector<float>& x, int blockSize)
{
    const int total = (int) x.size();
    for (int start = 0; start < total; start += blockSize)
        dsp.processMono (x.data() + start, std::min (blockSize, total - start));
}

// A delay set up as the product uses it: only the delayed signal at the output.
void makeWetOnly (MaxonDelayDSP& dsp)
{
    dsp.setMixAmount (1.0f);
    dsp.setDryGainOffsetDB (-200.0f);
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}

// Index of the largest magnitude within [from, to).
size_t peakIndex (const std::vector<float>& x, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

// Share of the high frequencies: energy of the first difference over the energy of the signal.
double brightness (const std::vector<float>& x, size_t from, size_t to)
{
    double d = 0.0;
    for (size_t i = from + 1; i < to; ++i)
        d += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return d / energy (x, from, to);
}
} // namespace

TEST (MaxonDelayDSP, FirstBlockTakesTheDelayTimeWithoutGlide)
{
    MaxonDelayDSP dsp;
    dsp.setDelayTimeMilliseconds (340.0f);
    dsp.prepareToPlay (rate, 256);
    Stereo s (256);
    run (dsp, s, 256);
    EXPECT_EQ (dsp.getCurrentDelaySamples(), 16320.0f);
    EXPECT_EQ (dsp.getDelayGlideSamplesRemaining(), 0);
}

TEST (MaxonDelayDSP, DelayChangeGlidesExponentiallyOverEightyMilliseconds)
{
    MaxonDelayDSP dsp;
    dsp.setDelayTimeMilliseconds (250.0f);
    dsp.prepareToPlay (rate, 64);
    Stereo s (3840);
    dsp.process (s.left.data(), s.right.data(), 64);
    ASSERT_EQ (dsp.getCurrentDelaySamples(), 12000.0f);

    dsp.setDelayTimeMilliseconds (500.0f);
    dsp.process (s.left.data(), s.right.data(), 1920);
    // Half-way through an exponential glide the delay is the geometric mean of the two ends.
    EXPECT_NEAR (dsp.getCurrentDelaySamples(), std::sqrt (12000.0 * 24000.0), 2.0);
    dsp.process (s.left.data(), s.right.data(), 1919);
    EXPECT_EQ (dsp.getDelayGlideSamplesRemaining(), 1);
    EXPECT_LT (dsp.getCurrentDelaySamples(), 24000.0f);
    dsp.process (s.left.data(), s.right.data(), 1);
    EXPECT_EQ (dsp.getCurrentDelaySamples(), 24000.0f);
    EXPECT_EQ (dsp.getDelayGlideSamplesRemaining(), 0);
}

TEST (MaxonDelayDSP, StereoEchoesStayOnTheirSideAndRepeatWithFeedback)
{
    for (float feedback : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (feedback);
        MaxonDelayDSP dsp;
        makeWetOnly (dsp);
        dsp.setDelayTimeMilliseconds (100.0f); // 4800 samples
        dsp.setFeedbackAmount (feedback);
        dsp.prepareToPlay (rate, 512);

        Stereo s (4800 * 3 + 1000);
        s.left[0] = 1.0f;
        run (dsp, s, 512);

        EXPECT_EQ (energy (s.right, 0, s.right.size()), 0.0) << "nothing crosses to the right";
        EXPECT_LT (energy (s.left, 0, 4700), 1.0e-12) << "nothing before the delay";
        const auto first = peakIndex (s.left, 4700, 4900);
        EXPECT_NEAR ((double) first, 4800.0, 12.0);
        const double firstEcho = energy (s.left, 4700, 9000);
        const double secondEcho = energy (s.left, 9500, 13000);
        EXPECT_GT (firstEcho, 1.0e-4);
        if (feedback == 0.0f)
            EXPECT_LT (secondEcho, firstEcho * 1.0e-6) << "one echo only";
        else
        {
            EXPECT_GT (secondEcho, firstEcho * 0.05);
            EXPECT_LT (secondEcho, firstEcho);
        }
    }
}

TEST (MaxonDelayDSP, RepeatsGetDarker)
{
    MaxonDelayDSP dsp;
    makeWetOnly (dsp);
    dsp.setDelayTimeMilliseconds (100.0f);
    dsp.setFeedbackAmount (0.8f);
    dsp.setCutoffFrequencyHz (2800.0f);
    dsp.setStaticLowPassFrequencyHz (3400.0f);
    dsp.prepareToPlay (rate, 512);

    Stereo s (4800 * 4);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (size_t i = 0; i < 480; ++i)
        s.left[i] = noise (rng);
    run (dsp, s, 512);

    const double first = brightness (s.left, 4800, 4800 + 600);
    const double second = brightness (s.left, 9600, 9600 + 600);
    const double third = brightness (s.left, 14400, 14400 + 600);
    EXPECT_LT (second, first * 0.9);
    EXPECT_LT (third, second * 0.9);
}

TEST (MaxonDelayDSP, PingPongAlternatesLeftAndRight)
{
    MaxonDelayDSP dsp;
    makeWetOnly (dsp);
    dsp.setPingPongMode (true);
    dsp.setWidthAmount (1.0f);
    dsp.setPingPongOffsetDB (0.0f);
    dsp.setPingPongRightOffsetDB (0.0f);
    dsp.setDelayTimeMilliseconds (50.0f); // 2400 samples
    dsp.prepareToPlay (rate, 256);
    ASSERT_TRUE (dsp.isPingPongActive());

    Stereo s (2400 * 4);
    s.right[0] = 1.0f; // the summed input enters the left line, wherever it comes from
    run (dsp, s, 256);

    // Feedback 0: one echo on the left at T and one on the right at 2 T, nothing more.
    EXPECT_NEAR ((double) peakIndex (s.left, 2300, 2500), 2400.0, 12.0);
    EXPECT_NEAR ((double) peakIndex (s.right, 4700, 4900), 4800.0, 12.0);
    EXPECT_GT (energy (s.left, 2300, 3000), 1.0e-4);
    EXPECT_GT (energy (s.right, 4700, 5400), 1.0e-4);
    EXPECT_LT (energy (s.right, 0, 4600), 1.0e-12);
    EXPECT_LT (energy (s.left, 4600, s.left.size()), energy (s.left, 2300, 3000) * 1.0e-6);
    EXPECT_LT (energy (s.right, 7000, s.right.size()), energy (s.right, 4700, 5400) * 1.0e-6);
}

TEST (MaxonDelayDSP, PingPongWidthAndOffsetsShapeOnlyWhatIsHeard)
{
    // Width 0.3 puts 35 % of each line on the other side; the right offset scales the right line.
    auto render = [] (float rightOffsetDB) {
        MaxonDelayDSP dsp;
        makeWetOnly (dsp);
        dsp.setPingPongMode (true);
        dsp.setWidthAmount (0.3f);
        dsp.setPingPongOffsetDB (0.0f);
        dsp.setPingPongRightOffsetDB (rightOffsetDB);
        dsp.setFeedbackAmount (0.5f);
        dsp.setDelayTimeMilliseconds (50.0f);
        dsp.prepareToPlay (rate, 256);
        Stereo s (2400 * 4);
        s.left[0] = 1.0f;
        run (dsp, s, 256);
        return s;
    };
    const auto plain = render (0.0f);
    const auto quieterRight = render (-3.0f);

    // First echo (left line only): 65 % left, 35 % right.
    const double l1 = energy (plain.left, 2300, 3500), r1 = energy (plain.right, 2300, 3500);
    EXPECT_NEAR (std::sqrt (r1 / l1), 0.35 / 0.65, 0.01);
    // Second echo (right line only): 65 % right.
    const double l2 = energy (plain.left, 4700, 5900), r2 = energy (plain.right, 4700, 5900);
    EXPECT_NEAR (std::sqrt (l2 / r2), 0.35 / 0.65, 0.01);

    // The right offset lowers what is heard of the right line by 3 dB, and leaves what circulates
    // alone: the left line's echoes are the same in both renders.
    const double r2Quiet = energy (quieterRight.right, 4700, 5900);
    EXPECT_NEAR (std::sqrt (r2Quiet / r2), std::pow (10.0, -3.0 / 20.0), 0.01);
    const double l1Quiet = energy (quieterRight.left, 2300, 3500);
    EXPECT_NEAR (l1Quiet, l1, l1 * 1.0e-4);
    // Third echo (left line, after one feedback pass) does not depend on the right offset either,
    // apart from the right line's crosstalk share.
    const double l3 = energy (plain.left, 7100, 8300) , l3Quiet = energy (quieterRight.left, 7100, 8300);
    EXPECT_GT (l3Quiet, l3 * 0.8);
}

TEST (MaxonDelayDSP, MonoKernelEchoesWithFeedback)
{
    MaxonDelayDSP dsp;
    dsp.setIsMonoMono (true);
    makeWetOnly (dsp);
    dsp.setDelayTimeMilliseconds (50.0f);
    dsp.setFeedbackAmount (0.5f);
    dsp.prepareToPlay (rate, 128);

    std::vector<float> x (2400 * 3 + 500, 0.0f);
    x[0] = 1.0f;
    runMono (dsp, x, 128);

    EXPECT_LT (energy (x, 0, 2300), 1.0e-12);
    EXPECT_NEAR ((double) peakIndex (x, 2300, 2500), 2400.0, 12.0);
    EXPECT_NEAR ((double) peakIndex (x, 4700, 4900), 4800.0, 16.0);
    EXPECT_LT (energy (x, 4700, 6500), energy (x, 2300, 4100));

    // A stereo call on a delay prepared for mono runs the mono layout and copies it.
    Stereo s (600);
    std::fill (s.left.begin(), s.left.end(), 0.1f);
    dsp.process (s.left.data(), s.right.data(), 600);
    EXPECT_EQ (s.left, s.right);
}

TEST (MaxonDelayDSP, MixFollowsTheEqualPowerLaw)
{
    // Mix 0.5 with 0 dB offsets: dry x 0.866 plus wet x 0.707.
    auto render = [] (float mix, float dryDB) {
        MaxonDelayDSP dsp;
        dsp.setMixAmount (mix);
        dsp.setDryGainOffsetDB (dryDB);
        dsp.setDelayTimeMilliseconds (50.0f);
        dsp.prepareToPlay (rate, 256);
        Stereo s (4000);
        for (size_t i = 0; i < 200; ++i)
            s.left[i] = s.right[i] = (float) std::sin (0.05 * (double) i);
        run (dsp, s, 256);
        return s;
    };

    const auto wetOnly = render (1.0f, -200.0f);
    const auto half = render (0.5f, 0.0f);
    for (size_t i = 0; i < 200; ++i)
        ASSERT_NEAR (half.left[i], std::sqrt (0.75) * std::sin (0.05 * (double) i), 1.0e-5) << i;
    for (size_t i = 200; i < 4000; ++i)
        ASSERT_NEAR (half.left[i], std::sin (std::numbers::pi / 4.0) * wetOnly.left[i], 1.0e-5) << i;
    // Wet only: the dry part is gone from the first sample on.
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ (wetOnly.left[i], 0.0f) << i;
}

TEST (MaxonDelayDSP, DecibelOffsetsAndSourcePan)
{
    MaxonDelayDSP dsp;
    dsp.setDryGainOffsetDB (-100.0f);
    EXPECT_EQ (dsp.getDryGain(), 0.0f);
    dsp.setDryGainOffsetDB (-99.0f);
    EXPECT_NEAR (dsp.getDryGain(), 1.122e-5f, 1.0e-8f);
    dsp.setPingPongOffsetDB (-2.0f);
    EXPECT_NEAR (dsp.getPingPongGain(), 0.7943f, 1.0e-4f);

    const struct { float p, gain; } pans[] = { { 0.5f, 0.70711f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { -3.0f, 1.0f } };
    for (const auto& c : pans)
    {
        dsp.setSourcePanNormalised (c.p);
        EXPECT_NEAR (dsp.getSourcePanGain(), c.gain, 1.0e-5f) << c.p;
    }
}

TEST (MaxonDelayDSP, LayoutChangeFadesTheInputClearsTheMemoryAndFadesBackIn)
{
    for (bool layoutChange : { true, false })
    {
        SCOPED_TRACE (layoutChange ? "ping-pong request" : "reset with fade");
        MaxonDelayDSP dsp;
        makeWetOnly (dsp);
        dsp.setDelayTimeMilliseconds (30.0f);
        dsp.setFeedbackAmount (0.8f);
        dsp.prepareToPlay (rate, 100);

        // Steady stereo processing with echoes circulating.
        Stereo s (4800);
        for (size_t i = 0; i < s.left.size(); ++i)
            s.left[i] = s.right[i] = (float) std::sin (0.03 * (double) i);
        run (dsp, s, 100);
        ASSERT_TRUE (dsp.getIsDoneFading());
        ASSERT_GT (energy (s.left, 3800, 4800), 1.0);

        if (layoutChange)
            dsp.setPingPongMode (true);
        else
            dsp.resetWithFade();

        // 2400 samples of fade-out in the old layout: the echoes keep sounding meanwhile.
        Stereo quiet (100);
        double echoesDuringFade = 0.0;
        for (int block = 0; block < 23; ++block)
        {
            quiet = Stereo (100);
            dsp.process (quiet.left.data(), quiet.right.data(), 100);
            echoesDuringFade += energy (quiet.left, 0, 100);
            ASSERT_FALSE (dsp.isPingPongActive());
            ASSERT_FALSE (dsp.getIsDoneFading());
        }
        EXPECT_GT (echoesDuringFade, 0.1);
        quiet = Stereo (100);
        dsp.process (quiet.left.data(), quiet.right.data(), 100); // samples 2300 to 2400: the bottom
        EXPECT_EQ (dsp.isPingPongActive(), layoutChange);
        EXPECT_FALSE (dsp.getIsDoneFading());

        // The memory is cleared at the bottom: silence in, silence out.
        Stereo after (2400);
        run (dsp, after, 100);
        EXPECT_EQ (energy (after.left, 0, 2400) + energy (after.right, 0, 2400), 0.0);
        EXPECT_TRUE (dsp.getIsDoneFading()) << "2400 samples of fade-in";
    }
}

TEST (MaxonDelayDSP, FadedInputRisesLinearlyAfterTheSwitch)
{
    // During the fade-in the input reaching the line is scaled by the ramp: the first echo after the
    // switch grows from zero.
    MaxonDelayDSP dsp;
    makeWetOnly (dsp);
    dsp.setDelayTimeMilliseconds (100.0f);
    dsp.prepareToPlay (rate, 2400);
    Stereo warm (2400);
    run (dsp, warm, 2400);
    dsp.resetWithFade();
    Stereo s (2400 * 4);
    std::fill (s.left.begin(), s.left.end(), 0.0f);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = (float) std::sin (2.0 * std::numbers::pi * 440.0 * (double) i / rate);
    run (dsp, s, 2400);
    // The input of samples 2400 to 4800 rose from 0 to 1: its echo (at +4800) rises too.
    const double early = energy (s.left, 2400 + 4800 + 100, 2400 + 4800 + 600);
    const double late = energy (s.left, 2400 + 4800 + 1800, 2400 + 4800 + 2300);
    EXPECT_LT (early, late * 0.2);
    EXPECT_GT (late, 1.0);
}

TEST (MaxonDelayDSP, FullFeedbackStaysBounded)
{
    for (bool pingPong : { false, true })
    {
        MaxonDelayDSP dsp;
        makeWetOnly (dsp);
        dsp.setPingPongMode (pingPong);
        dsp.setDelayTimeMilliseconds (30.0f);
        dsp.setFeedbackAmount (5.0f); // held at unity
        EXPECT_EQ (dsp.getFeedbackAmount(), 1.0f);
        dsp.setHighPassFrequencyHz (10.0f);
        dsp.setCutoffFrequencyHz (5000.0f);
        dsp.prepareToPlay (rate, 512);

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-4.0f, 4.0f);
        float peak = 0.0f;
        for (int block = 0; block < 500; ++block)
        {
            Stereo s (512);
            for (size_t i = 0; i < 512; ++i)
                s.left[i] = s.right[i] = block < 50 ? noise (rng) : 0.0f;
            dsp.process (s.left.data(), s.right.data(), 512);
            for (size_t i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i]));
                peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
            }
        }
        // The saturation bounds the line's output to 1; the filters can overshoot a little.
        EXPECT_LT (peak, 3.0f) << pingPong;
        EXPECT_GT (peak, 0.1f);
    }
}

TEST (MaxonDelayDSP, StaysFiniteAtEveryRateAndBlockSize)
{
    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 17, 64, 512, 3000 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << blockSize);
            MaxonDelayDSP dsp;
            makeWetOnly (dsp);
            dsp.setPingPongMode (true);
            dsp.setFeedbackAmount (0.81f);
            dsp.setCutoffFrequencyHz (5000.0f);        // above Nyquist at 8 kHz
            dsp.setStaticLowPassFrequencyHz (5000.0f);
            dsp.prepareToPlay (sampleRate, 512);       // 3000 is longer than prepared

            std::mt19937 rng (11);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            const int total = (int) (sampleRate * 0.3);
            Stereo s ((size_t) total);
            for (auto& v : s.left)
                v = noise (rng);
            s.right = s.left;
            for (int start = 0, k = 0; start < total; start += blockSize, ++k)
            {
                dsp.setDelayTimeMilliseconds (k % 7 == 0 ? 30.0f : 910.0f);
                dsp.setCutoffFrequencyHz (k % 5 == 0 ? 500.0f : 5000.0f);
                dsp.setPingPongMode (k % 11 < 5);
                dsp.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, total - start));
            }
            for (size_t i = 0; i < s.left.size(); ++i)
                ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << i;
        }
    }
}

TEST (MaxonDelayDSP, BlocksLongerThanPreparedAreProcessedInPieces)
{
    auto render = [] (int maxBlock, int blockSize) {
        MaxonDelayDSP dsp;
        makeWetOnly (dsp);
        dsp.setDelayTimeMilliseconds (40.0f);
        dsp.setFeedbackAmount (0.5f);
        dsp.prepareToPlay (rate, maxBlock);
        Stereo s (9600);
        for (size_t i = 0; i < 300; ++i)
            s.left[i] = s.right[i] = (float) std::sin (0.1 * (double) i);
        run (dsp, s, blockSize);
        return s;
    };
    const auto pieces = render (64, 4800);
    const auto whole = render (4800, 4800);
    for (size_t i = 0; i < whole.left.size(); ++i)
        ASSERT_NEAR (pieces.left[i], whole.left[i], 1.0e-6f) << i;
}

TEST (MaxonDelayDSP, InvalidSettingsKeepTheLastValidValue)
{
    MaxonDelayDSP dsp;
    dsp.setDelayTimeMilliseconds (250.0f);
    for (float bad : { 0.0f, -10.0f, NAN, INFINITY })
        dsp.setDelayTimeMilliseconds (bad);
    EXPECT_EQ (dsp.getDelayTimeMilliseconds(), 250.0f);

    dsp.setCutoffFrequencyHz (2800.0f);
    dsp.setCutoffFrequencyHz (0.0f);
    dsp.setCutoffFrequencyHz (NAN);
    EXPECT_EQ (dsp.getCutoffFrequencyHz(), 2800.0f);

    dsp.setMixAmount (1.5f);
    EXPECT_EQ (dsp.getMixAmount(), 1.0f);
    dsp.setMixAmount (-1.0f);
    EXPECT_EQ (dsp.getMixAmount(), 0.0f);
    dsp.setMixAmount (NAN);
    EXPECT_EQ (dsp.getMixAmount(), 0.0f);
    dsp.setWidthAmount (3.0f);
    EXPECT_EQ (dsp.getWidthAmount(), 1.0f);

    // Unprepared processing leaves the signal alone instead of touching unallocated memory.
    MaxonDelayDSP unprepared;
    Stereo s (64);
    s.left[3] = 0.5f;
    unprepared.process (s.left.data(), s.right.data(), 64);
    EXPECT_EQ (s.left[3], 0.5f);
}
