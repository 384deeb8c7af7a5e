/*
 * Checks the amplifier's fixed curves and gains by number: the soft clipper, the mapping from the
 * knob to input gain and conditioning, and the output trim of each engine. The mapping tests set
 * the knob on the whole DSP and read the targets that arrive in an engine. The trim test runs an
 * engine of the DSP beside a separately built one with the same networks, so that only the trim
 * can set their outputs apart.
 */
#include <gtest/gtest.h>

#include "AmpTestModels.h"
#include "dsp/amp/UnidialAmpDSP.h"

#include <cmath>

using DSP = UnidialAmpDSP<qv::ResamplingMode::windowedSinc>;

TEST (AmpClipper, IsExactlyUnityBeyondFifteenFourteenths)
{
    const float edge = 15.0f / 14.0f;
    // nextafter gives the first float above the edge, so the plateau is tested right where it
    // starts. At 3.0e38 even squaring overflows a float, so the curve's formula cannot be what
    // yields 1 there.
    for (float v : { edge, std::nextafter (edge, 2.0f), 1.1f, 1.5f, 2.0f, 10.0f, 1.0e6f, 3.0e38f })
    {
        EXPECT_EQ (DSP::softClip (v), 1.0f) << v;
        EXPECT_EQ (DSP::softClip (-v), -1.0f) << -v;
    }
}

TEST (AmpClipper, IsOddMonotonicAndLinearAtZero)
{
    EXPECT_EQ (DSP::softClip (0.0f), 0.0f);

    float previous = DSP::softClip (-1.2f);
    for (int i = -1199; i <= 1200; ++i)
    {
        // Computing v from the integer keeps rounding errors from adding up over the sweep, which
        // crosses both edges at about -1.071 and 1.071.
        const float v = (float) i * 0.001f;
        const float y = DSP::softClip (v);
        EXPECT_EQ (y, -DSP::softClip (-v)) << v;
        // Equality has to be allowed because the curve is flat beyond the edges.
        EXPECT_GE (y, previous) << v;
        EXPECT_LE (std::abs (y), 1.0f) << v;
        previous = y;
    }

    // Slope 1 at the origin: small signals pass unchanged.
    for (float v : { 1.0e-4f, 1.0e-3f, 1.0e-2f })
        EXPECT_NEAR (DSP::softClip (v), v, v * 1.0e-5f);

    // And it does compress: well below the edge the output is below the input.
    EXPECT_LT (DSP::softClip (0.9f), 0.9f);
    EXPECT_GT (DSP::softClip (0.9f), 0.8f);
}

struct MappingCase
{
    int engine;
    float knob;
    // Input gain in decibels; the test converts it to a linear factor before comparing.
    float expectedDb;
};

class AmpKnobMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P (AmpKnobMapping, InputGainAndConditioningFollowTheKnobPerChannel)
{
    const auto c = GetParam();
    DSP dsp (amptest::randomDocuments());
    dsp.setModelChoice (c.engine);
    dsp.setUnidialParam (c.knob, true);

    auto& engine = dsp.getEngine (c.engine);
    const float expectedGain = std::pow (10.0f, c.expectedDb / 20.0f);

    // At knob 0 the slope term vanishes, leaving only the offset to convert, so the match must be
    // exact. Other positions get a relative tolerance for rounding: 0.4 on engine 0 gives -16 +
    // 9.72 = -6.28 dB.
    if (c.knob == 0.0f)
        EXPECT_EQ (engine.getInputGainTarget(), qv::decibelsToGain (c.expectedDb));
    EXPECT_NEAR (engine.getInputGainTarget(), expectedGain, expectedGain * 1.0e-5f);
    EXPECT_NEAR (engine.getConditioningTarget(), c.knob, 1.0e-7f);
}

// No pedal: -16 + 24.3 k dB; 808 pedal: -22.5 + 33.3 k dB.
INSTANTIATE_TEST_SUITE_P (BothChannels, AmpKnobMapping,
                          ::testing::Values (MappingCase { 0, 0.0f, -16.0f }, MappingCase { 0, 0.4f, -6.28f }, MappingCase { 0, 1.0f, 8.3f },
                                             MappingCase { 1, 0.0f, -22.5f }, MappingCase { 1, 0.4f, -9.18f }, MappingCase { 1, 1.0f, 10.8f }));

TEST (AmpKnobMapping, KnobOutsideItsRangeIsClamped)
{
    DSP dsp (amptest::randomDocuments());
    // Unclamped, 3.0 would map to -16 + 72.9 = 56.9 dB; held at 1 it gives 8.3 dB, a factor of
    // about 2.6.
    dsp.setUnidialParam (3.0f, true);
    EXPECT_EQ (dsp.getKnobValue(), 1.0f);
    EXPECT_NEAR (dsp.getEngine (0).getInputGainTarget(), std::pow (10.0f, 8.3f / 20.0f), 1.0e-5f);

    dsp.setUnidialParam (-1.0f, true);
    EXPECT_EQ (dsp.getKnobValue(), 0.0f);

    // NaN compares false with everything, so a clamp built on comparisons alone can let it
    // through.
    dsp.setUnidialParam (std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_EQ (dsp.getKnobValue(), 0.0f);
}

TEST (AmpOutputTrim, PedalEngineIsRaisedByPointTwoThreeDecibelsAndNoPedalIsUntouched)
{
    // Same documents everywhere: the built-in engines must differ from untrimmed engines only
    // by their output trim.
    const auto docs = amptest::randomDocuments (11);
    DSP dsp (docs);
    dsp.prepareToPlay (96000.0, 256);

    struct Case
    {
        int engine;
        // The first two values are the input gains in decibels at knob 0 and knob 1, the same end
        // points as in the mapping cases above.
        qv::EngineParams untrimmed;
        float expectedRatio;
    };
    const Case cases[] = {
        { 0, { -16.0f, 8.3f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, 1.0f },
        { 1, { -22.5f, 10.8f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, std::pow (10.0f, 0.23f / 20.0f) },
    };

    for (const auto& c : cases)
    {
        ToneDialEngine<48, 32, 2> reference (c.untrimmed);
        // A failed load ends the test here, before the reference is used.
        ASSERT_TRUE (reference.initialise (c.engine == 0 ? docs.noPedalQuality : docs.pedalQuality,
                                           c.engine == 0 ? docs.noPedalPerformance : docs.pedalPerformance, 96000.0));
        reference.setValue (0.5f, true);
        reference.prepare (96000.0, 256);

        auto& engine = dsp.getEngine (c.engine);
        engine.setValue (0.5f, true);
        // Knob first, then prepare, as for the reference, so both engines start the block from the
        // same settings.
        engine.prepare (96000.0, 256);

        auto input = amptest::guitarLikeSignal (96000.0, 256);
        auto a = input, b = input;
        engine.process (tdsp::BufferView<float> (a.data(), 256));
        reference.process (tdsp::BufferView<float> (b.data(), 256));

        for (size_t i = 0; i < a.size(); ++i)
        {
            // The ratio is stored as the literal 1.0f, so this comparison is reliable. Without a
            // trim the samples must match bit for bit; with one, a factor of about 1.0268,
            // rounding needs a small tolerance.
            if (c.expectedRatio == 1.0f)
                ASSERT_EQ (a[i], b[i]) << "engine " << c.engine << " sample " << i;
            else
                ASSERT_NEAR (a[i], b[i] * c.expectedRatio, 1.0e-6f) << "engine " << c.engine << " sample " << i;
        }
    }
}
