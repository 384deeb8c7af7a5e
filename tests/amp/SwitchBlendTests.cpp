#include <gtest/gtest.h>

#include "dsp/amp/SwitchBlend.h"

#include <cmath>
#include <vector>

namespace
{
using Blend = qv::SwitchBlend;

// Two "sounds" of one 120 Hz note at 96 kHz with different shape and DC level, as two amplifier models give.
float heardSound (int n) { return 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 120.0 * n / 96000.0) + 0.30f; }
float incomingSound (int n) { return 0.4f * (float) std::sin (2.0 * 3.141592653589793 * 120.0 * n / 96000.0 + 0.7) + 0.05f; }

struct Run
{
    std::vector<float> out;
    std::vector<int> endedAt;
};

// Runs the blend over `total` samples in blocks of the given sizes (cycled), with the switch begun at sample 0.
Run runSwitch (Blend& blend, int total, const std::vector<int>& blockSizes)
{
    Run run;
    std::vector<float> y, in;
    bool switching = true;
    blend.begin();

    for (int start = 0, b = 0; start < total; ++b)
    {
        const int n = std::min (blockSizes[(size_t) b % blockSizes.size()], total - start);
        y.resize ((size_t) n);
        in.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // Once the blend has ended the incoming sound is the one heard.
            y[(size_t) i] = switching ? heardSound (start + i) : incomingSound (start + i);
            in[(size_t) i] = incomingSound (start + i);
        }

        if (switching)
        {
            if (blend.process (y.data(), in.data(), n))
            {
                switching = false;
                run.endedAt.push_back (start);
            }
        }
        else
        {
            blend.processHeard (y.data(), n);
        }

        run.out.insert (run.out.end(), y.begin(), y.end());
        start += n;
    }
    return run;
}
} // namespace

TEST (SwitchBlend, HeardUntilMeasuredThenBlendsInWithTheDcLevelHeldAndLetsItGoSlowly)
{
    Blend blend;
    blend.prepare();
    const auto t = blend.getTiming();
    const int fadeStart = t.warmUp + t.measure, fadeEnd = fadeStart + t.fade;
    const auto run = runSwitch (blend, fadeEnd + 9600, { 512 });

    // Warming and measuring: only the sound heard.
    for (int n = 0; n < fadeStart; ++n)
        ASSERT_EQ (run.out[(size_t) n], heardSound (n)) << n;

    // The DC difference (0.05 - 0.30) is found despite the tone (within the window's leakage), so the blend
    // moves the waveform but not the DC level: every sample lies on the straight line between the heard sound
    // and the incoming one lifted by 0.25.
    const float offset = -0.25f;
    for (int n = fadeStart; n < fadeEnd; ++n)
    {
        const float w = (float) (n - fadeStart + 1) / (float) t.fade;
        const float expected = heardSound (n) + w * ((incomingSound (n) - offset) - heardSound (n));
        ASSERT_NEAR (run.out[(size_t) n], expected, 1.0e-3f) << n;
    }

    // Then the incoming sound, whose offset shrinks linearly towards 0 over the release time.
    ASSERT_EQ (run.endedAt.size(), 1u);
    const float step = 0.25f / (float) t.release;
    for (int n = fadeEnd; n < (int) run.out.size(); n += 97)
    {
        const float remaining = offset + step * (float) (n - fadeEnd + 1);
        ASSERT_NEAR (run.out[(size_t) n], incomingSound (n) - remaining, 1.0e-3f) << n;
    }
    EXPECT_EQ (blend.getPhase(), Blend::Phase::idle);
}

TEST (SwitchBlend, TheSameOutputWhateverTheBlockSizes)
{
    Blend a, b, c;
    for (auto* blend : { &a, &b, &c })
        blend->prepare();
    const int total = a.getTiming().warmUp + a.getTiming().measure + a.getTiming().fade + 4000;

    const auto one = runSwitch (a, total, { 1 });
    const auto odd = runSwitch (b, total, { 7, 333, 64, 1024, 5 });
    const auto big = runSwitch (c, total, { 2048 });
    for (size_t n = 0; n < one.out.size(); ++n)
    {
        ASSERT_NEAR (odd.out[n], one.out[n], 1.0e-6f) << n;
        ASSERT_NEAR (big.out[n], one.out[n], 1.0e-6f) << n;
    }
}

TEST (SwitchBlend, TheOffsetIsReleasedToExactlyZero)
{
    Blend blend (Blend::Timing { 10, 960, 100, 1000 });
    blend.prepare();
    runSwitch (blend, 2500, { 64 });
    EXPECT_EQ (blend.getHeardOffset(), 0.0f);

    // From then on the sound heard passes untouched.
    std::vector<float> x { 0.1f, -0.2f, 0.3f };
    blend.processHeard (x.data(), 3);
    EXPECT_EQ (x, (std::vector<float> { 0.1f, -0.2f, 0.3f }));
}

// A switch dropped before any of the incoming sound was heard, while warming or while measuring, leaves no
// trace. Driven as the amplifier drives it (process while a switch is under way, processHeard otherwise) for
// longer than a whole switch takes, with an incoming sound far from the heard one: every output sample is the
// heard sound, and no DC offset measured against the dropped sound is carried into what is heard.
TEST (SwitchBlend, ACancelledSwitchIsNeverHeard)
{
    for (const int cancelAt : { 256, 2560 })
    {
        SCOPED_TRACE (cancelAt);
        Blend blend;
        blend.prepare();
        const auto t = blend.getTiming();
        ASSERT_LT (cancelAt, t.warmUp + t.measure);

        blend.begin();
        std::vector<float> y (256), in (256, 9.0f);
        for (int start = 0; start < t.warmUp + t.measure + t.fade + 4096; start += 256)
        {
            if (start == cancelAt)
                blend.cancel();

            for (int i = 0; i < 256; ++i)
                y[(size_t) i] = heardSound (start + i);
            if (blend.getPhase() == Blend::Phase::idle)
                blend.processHeard (y.data(), 256);
            else
                blend.process (y.data(), in.data(), 256);

            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (y[(size_t) i], heardSound (start + i)) << start + i;
        }
        EXPECT_EQ (blend.getHeardOffset(), 0.0f);
    }
}

TEST (SwitchBlend, AReversedBlendTurnsRoundWhereItStands)
{
    // Constant sounds show the blend weight directly: heard 0, incoming 1, no DC matching.
    Blend blend (Blend::Timing { 0, 0, 100, 1000 });
    blend.prepare();
    blend.begin();

    std::vector<float> y (30, 0.0f), in (30, 1.0f);
    ASSERT_FALSE (blend.process (y.data(), in.data(), 30));
    EXPECT_NEAR (y.back(), 0.30f, 1.0e-6f);

    // The old sound is asked for again: the two change places and the weight walks back from 0.30, taking as
    // long as it took to get there.
    blend.reverse();
    std::vector<float> back (30, 1.0f), incomingAgain (30, 0.0f);
    ASSERT_TRUE (blend.process (back.data(), incomingAgain.data(), 30));
    EXPECT_NEAR (back.front(), 0.29f, 1.0e-6f);
    EXPECT_EQ (back.back(), 0.0f);
    EXPECT_EQ (blend.getPhase(), Blend::Phase::idle);
}
