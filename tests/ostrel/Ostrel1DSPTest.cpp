/*
 * Tests a one-channel stage in which a network, fed the input and the stage's own state, yields an
 * increment that is scaled by a rate ratio, added to the state and low-pass filtered. The filtered
 * value becomes the next state and is mixed with the input by the amount. Some tests recompute
 * this recursion by hand from evaluateModel and the filter coefficients, which are read after
 * prepareToPlay; others compare runs with each other or feed loud, non-finite or unloadable data.
 */
#include <gtest/gtest.h>

#include "dsp/ostrel/Ostrel1DSP.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Two partials under an envelope that restarts at 1 every half second and decays to exp(-1.5),
// about 0.22. The second partial is 331 Hz, not 330, so its phase drifts against the first and the
// waveform keeps changing.
std::vector<float> guitarLike (int n, double rate, float level)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) i / rate;
        const auto envelope = std::exp (-3.0 * std::fmod (t, 0.5));
        x[(size_t) i] = level * (float) (envelope * (std::sin (2.0 * M_PI * 110.0 * t) + 0.5 * std::sin (2.0 * M_PI * 331.0 * t)));
    }
    return x;
}
} // namespace

TEST (Ostrel1DSP, BuiltInModelLoads)
{
    Ostrel1DSP dsp;
    EXPECT_TRUE (dsp.isModelLoaded()) << dsp.getLoadError();
    EXPECT_FLOAT_EQ (dsp.getAmount(), 0.4f);
    EXPECT_FLOAT_EQ (dsp.getRateRatio(), 1.0f);
}

// The expected ratio is 96000 / rate: 44100 gives 2.1768708 and 192000 gives 0.5. It scales the
// network's increment so that the state moves at a similar speed at different rates.
struct RateCase
{
    double rate;
    float ratio;
};

class Ostrel1Rates : public testing::TestWithParam<RateCase> {};

TEST_P (Ostrel1Rates, RateRatioAndLowPassCoefficients)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (GetParam().rate);
    EXPECT_FLOAT_EQ (dsp.getRateRatio(), GetParam().ratio);

    // The cutoff is 0.42 of the rate, so the coefficients are the same at every rate.
    const auto c = dsp.getLowPassCoefficients();
    // These are the values of a bilinear first-order low-pass: with k = tan (0.42 pi), about
    // 3.895, b0 = b1 = k / (1 + k) = 0.7957 and a1 = (k - 1) / (k + 1) = 0.5914.
    EXPECT_NEAR (c.b0, 0.7956991f, 2.0e-6f);
    EXPECT_NEAR (c.b1, 0.7956991f, 2.0e-6f);
    EXPECT_NEAR (c.a1, 0.5913982f, 4.0e-6f);
    EXPECT_EQ (c.a0, 1.0f);
    EXPECT_NEAR (c.b0 + c.b1, 1.0f + c.a1, 1.0e-6f); // unity gain at DC
}

TEST_P (Ostrel1Rates, OutputStaysBoundedForLoudInput)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (GetParam().rate);
    dsp.setAmount (1.0f);
    auto x = guitarLike ((int) GetParam().rate, GetParam().rate, 10.0f); // +20 dB drive on a hot signal
    dsp.process (x.data(), (int) x.size());
    float peak = 0.0f;
    for (auto v : x)
    {
        // Must come before the maximum: std::max (peak, NaN) returns peak, so a NaN would
        // otherwise go unnoticed.
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    // The input itself peaks above 10, so an unprocessed signal would fail the upper bound, and
    // silence fails the lower one.
    EXPECT_LT (peak, 8.0f);
    EXPECT_GT (peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Rates, Ostrel1Rates,
                          testing::Values (RateCase { 44100.0, 2.1768708f }, RateCase { 48000.0, 2.0f },
                                           RateCase { 88200.0, 1.0884354f }, RateCase { 96000.0, 1.0f },
                                           RateCase { 192000.0, 0.5f }));

TEST (Ostrel1DSP, OneSampleFollowsTheStateUpdate)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (48000.0);
    dsp.setAmount (0.7f);

    const auto c = dsp.getLowPassCoefficients();
    const float x0 = 0.3f, x1 = -0.2f;
    // Called on the instance that is processed below, so the test also relies on evaluateModel
    // leaving the running state at zero.
    const auto f0 = dsp.evaluateModel (x0, 0.0f);
    const auto y0 = 0.0f + f0 * 2.0f;
    const auto v0 = c.b0 * y0;
    const auto z1 = c.b1 * y0 - c.a1 * v0;
    // The network sees v0, the filtered state, and not y0. Feeding back the unfiltered value would
    // change the second sample.
    const auto f1 = dsp.evaluateModel (x1, v0);
    const auto y1 = v0 + f1 * 2.0f;
    const auto v1 = c.b0 * y1 + z1;

    float samples[2] = { x0, x1 };
    dsp.process (samples, 2);
    EXPECT_NEAR (samples[0], (v0 - x0) * 0.7f + x0, 1.0e-6f);
    EXPECT_NEAR (samples[1], (v1 - x1) * 0.7f + x1, 1.0e-6f);
    // The state is the filter output before the mix, so it does not depend on the amount directly.
    EXPECT_NEAR (dsp.getModelState(), v1, 1.0e-6f);
}

TEST (Ostrel1DSP, AmountZeroPassesTheInputExactly)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (44100.0);
    dsp.setAmount (0.0f);
    auto x = guitarLike (4410, 44100.0, 3.0f);
    const auto original = x;
    dsp.process (x.data(), (int) x.size());
    // Exact equality holds because (v - x) * 0 + x gives back x for a finite v.
    EXPECT_EQ (x, original);
}

TEST (Ostrel1DSP, ResetRestartsFromRestAndChannelsAgree)
{
    Ostrel1DSP a, b;
    a.prepareToPlay (48000.0);
    b.prepareToPlay (48000.0);
    auto x = guitarLike (2000, 48000.0, 2.0f);
    auto first = x;
    a.process (first.data(), (int) first.size());
    EXPECT_NE (a.getModelState(), 0.0f);

    // getModelState shows just the state. A filter memory left over from the first run would show
    // up in the exact comparison of the second run instead.
    a.reset();
    EXPECT_EQ (a.getModelState(), 0.0f);
    auto second = x, fromB = x;
    a.process (second.data(), (int) second.size());
    b.process (fromB.data(), (int) fromB.size());
    EXPECT_EQ (second, first);
    EXPECT_EQ (fromB, first);
}

TEST (Ostrel1DSP, PairedChannelsMatchSeparateRunsAndTheModelLoopAtAnyBlockSize)
{
    constexpr int n = 3000;
    const auto left = guitarLike (n, 48000.0, 2.0f);
    auto right = guitarLike (n, 48000.0, 3.5f);
    // Different level and reversed time keep the channels apart, so mixed-up channels cannot pass.
    std::reverse (right.begin(), right.end());

    // Reference: the network as the model library evaluates it, with the stage's state update.
    Ostrel1DSP model;
    model.prepareToPlay (48000.0);
    const auto c = model.getLowPassCoefficients();
    auto reference = [&] (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());
        float state = 0.0f, z1 = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto u = state + model.evaluateModel (x[i], state) * 2.0f;
            const auto v = c.b0 * u + z1;
            z1 = c.b1 * u - c.a1 * v;
            state = v;
            // 0.4 is the default amount, and the factor 2 above is the ratio at 48 kHz; neither is
            // set in this test, so a changed default must be changed here too.
            y[i] = (state - x[i]) * 0.4f + x[i];
        }
        return y;
    };

    Ostrel1DSP singleLeft, singleRight, pairLeft, pairRight;
    for (auto* d : { &singleLeft, &singleRight, &pairLeft, &pairRight })
        d->prepareToPlay (48000.0);

    auto singleL = left, singleR = right;
    singleLeft.process (singleL.data(), n);
    singleRight.process (singleR.data(), n);

    auto pairL = left, pairR = right;
    int done = 0;
    // These blocks cover 1587 of the 3000 samples and the call after the loop takes the other
    // 1413. State and filter memory have to survive the block borders.
    for (int block : { 1, 7, 512, 64, 3, 1000 })
    {
        block = std::min (block, n - done);
        Ostrel1DSP::processPair (pairLeft, pairL.data() + done, pairRight, pairR.data() + done, block);
        done += block;
    }
    Ostrel1DSP::processPair (pairLeft, pairL.data() + done, pairRight, pairR.data() + done, n - done);

    // Bit-exact on purpose: processing in pairs and splitting into blocks may not alter the
    // rounding.
    EXPECT_EQ (pairL, singleL);
    EXPECT_EQ (pairR, singleR);
    EXPECT_EQ (pairLeft.getModelState(), singleLeft.getModelState());

    for (const auto& [input, got] : { std::pair { left, singleL }, std::pair { right, singleR } })
    {
        const auto expected = reference (input);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (got[(size_t) i], expected[(size_t) i], 2.0e-5f * std::max (1.0f, std::abs (expected[(size_t) i]))) << i;
    }
}

TEST (Ostrel1DSP, NonFiniteInputDoesNotPoisonTheState)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (48000.0);
    auto x = guitarLike (1000, 48000.0, 1.0f);
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    dsp.process (x.data(), (int) x.size());
    // Starts after the last bad sample, since the mix yields NaN for an infinite input even when
    // the state is finite: (v - inf) * 0.4 + inf.
    for (int i = 201; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (x[(size_t) i])) << i;
    EXPECT_TRUE (std::isfinite (dsp.getModelState()));
}

struct BadDocument
{
    const char* name;
    const char* text;
};

class Ostrel1BadDocuments : public testing::TestWithParam<BadDocument> {};

// The amount stays at its default here, so the exact pass-through comes from the refused model and
// not from a zero mix.
TEST_P (Ostrel1BadDocuments, RefusedAndPassesInput)
{
    Ostrel1DSP dsp (GetParam().text);
    EXPECT_FALSE (dsp.isModelLoaded());
    EXPECT_FALSE (dsp.getLoadError().empty());
    dsp.prepareToPlay (48000.0);
    float samples[3] = { 0.1f, -0.5f, 0.25f };
    dsp.process (samples, 3);
    EXPECT_EQ (samples[0], 0.1f);
    EXPECT_EQ (samples[1], -0.5f);
    EXPECT_EQ (samples[2], 0.25f);
}

// wrongShape is valid JSON, but its layer declares 2 inputs and 16 outputs and carries one weight
// and one bias. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (
    Documents, Ostrel1BadDocuments,
    testing::Values (BadDocument { "empty", "" }, BadDocument { "notJson", "{ this is not json" },
                     BadDocument { "noLayers", "{\"in_shape\": [null, 2]}" },
                     BadDocument { "wrongShape", "{\"in_shape\": [null, 2], \"layers\": [{\"type\": \"dense\", \"activation\": \"tanh\", \"shape\": [null, 16], \"weights\": [[[1]], [0]]}]}" }),
    [] (const testing::TestParamInfo<BadDocument>& info) { return std::string (info.param.name); });
