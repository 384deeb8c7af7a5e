#include <gtest/gtest.h>

#include "AmpTestModels.h"
#include "dsp/amp/UnidialAmpDSP.h"

#include <cmath>
#include <vector>

namespace
{
using DSP = UnidialAmpDSP<qv::ResamplingMode::windowedSinc>;

std::vector<float> runDsp (DSP& dsp, std::vector<float> x, int blockSize)
{
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
        dsp.process (x.data() + start, (int) std::min ((size_t) blockSize, x.size() - start));
    return x;
}

bool embeddedModelsPresent()
{
    const auto docs = qv::AmpModelDocuments::fromResources();
    return docs.noPedalQuality.isNotEmpty() && docs.noPedalPerformance.isNotEmpty()
           && docs.pedalQuality.isNotEmpty() && docs.pedalPerformance.isNotEmpty();
}
} // namespace

//==============================================================================
class AmpGate : public ::testing::TestWithParam<double>
{
};

TEST_P (AmpGate, FadesOutOverFiveMillisecondsThenOutputsExactSilence)
{
    const double rate = GetParam();
    const int fadeLength = (int) std::floor (0.005 * rate);
    DSP dsp (amptest::randomDocuments());
    dsp.prepareToPlay (rate, 1);

    // One sample at a time, so the fade gain can be followed sample by sample.
    auto signal = amptest::guitarLikeSignal (rate, (int) (0.05 * rate));
    runDsp (dsp, signal, 1);
    ASSERT_EQ (dsp.getFadeGain(), 1.0f);

    std::vector<float> fades, outputs;
    for (int n = 0; n < (int) (0.3 * rate); ++n)
    {
        float x = 0.0f;
        dsp.process (&x, 1);
        fades.push_back (dsp.getFadeGain());
        outputs.push_back (x);
    }

    const auto firstFade = std::find_if (fades.begin(), fades.end(), [] (float g) { return g < 1.0f; });
    ASSERT_NE (firstFade, fades.end());
    const auto start = (size_t) std::distance (fades.begin(), firstFade);

    // A linear ramp from 1 to 0 over exactly fadeLength samples, with the chain still running...
    for (int k = 0; k < fadeLength; ++k)
        EXPECT_NEAR (fades[start + (size_t) k], 1.0f - (float) (k + 1) / (float) fadeLength, 1.0e-5f) << k;
    EXPECT_EQ (fades[start + (size_t) fadeLength - 1], 0.0f);
    EXPECT_NE (outputs[start], 0.0f);

    // ...and exact zeros from then on.
    for (size_t n = start + (size_t) fadeLength - 1; n < outputs.size(); ++n)
        ASSERT_EQ (outputs[n], 0.0f) << n;

    // The first block above the threshold opens the gate at full gain at once.
    std::vector<float> burst (64, 0.2f);
    dsp.process (burst.data(), 64);
    EXPECT_EQ (dsp.getFadeGain(), 1.0f);
    EXPECT_NE (burst[63], 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, AmpGate, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (AmpGate, ThresholdIsTwoToTheMinusTwentyThree)
{
    DSP dsp (amptest::randomDocuments());
    dsp.prepareToPlay (48000.0, 480);

    // A steady level just above the threshold keeps the gate open for ever; just below closes it.
    std::vector<float> above (48000, 1.3e-7f), below (48000, 1.1e-7f);
    runDsp (dsp, above, 480);
    EXPECT_EQ (dsp.getFadeGain(), 1.0f);

    const auto out = runDsp (dsp, below, 480);
    EXPECT_EQ (dsp.getFadeGain(), 0.0f);
    EXPECT_EQ (out.back(), 0.0f);
}

TEST (AmpGate, AfterResetPureSilenceGivesZerosImmediately)
{
    DSP dsp (amptest::constantDocuments (0.4f));
    dsp.prepareToPlay (48000.0, 256);
    runDsp (dsp, amptest::guitarLikeSignal (48000.0, 4800), 256);

    dsp.reset();
    std::vector<float> silence (256, 0.0f);
    dsp.process (silence.data(), 256);
    for (float v : silence)
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
TEST (AmpKnobSmoothing, KnobMovesOverPointOneSecondAtTheModelRate)
{
    DSP dsp (amptest::randomDocuments());
    dsp.setUnidialParam (0.0f, true);
    dsp.prepareToPlay (96000.0, 480);
    dsp.setUnidialParam (1.0f, false);

    EXPECT_EQ (dsp.getSmoothedKnobValue(), 0.0f);
    std::vector<float> x (480, 0.1f);
    float previous = 0.0f;
    for (int block = 1; block <= 20; ++block)
    {
        dsp.process (x.data(), 480);
        const float k = dsp.getSmoothedKnobValue();
        EXPECT_NEAR (k, std::min (1.0f, (float) block * 480.0f / 9600.0f), 2.0e-4f) << block;
        EXPECT_GE (k, previous);
        previous = k;
        // The engine follows the smoothed knob once per model-rate block.
        EXPECT_NEAR (dsp.getEngine (0).getConditioningTarget(), k, 1.0e-6f);
        std::fill (x.begin(), x.end(), 0.1f);
    }
    EXPECT_EQ (dsp.getSmoothedKnobValue(), 1.0f);
}

//==============================================================================
namespace
{
struct SwitchRun
{
    std::vector<float> first, second;
};

// Runs two model-rate blocks through a DSP prepared at 96 kHz; `between` is applied before the first.
template <typename Setup, typename Between>
SwitchRun runModelRate (const std::vector<float>& a, const std::vector<float>& b, Setup&& setup, Between&& between)
{
    DSP dsp (amptest::randomDocuments (21));
    dsp.setUnidialParam (0.7f, false);
    setup (dsp);
    dsp.prepareToPlay (96000.0, (int) a.size());
    between (dsp);
    SwitchRun run { a, b };
    dsp.processModelRateBlock (run.first.data(), (int) run.first.size());
    dsp.processModelRateBlock (run.second.data(), (int) run.second.size());
    return run;
}

struct SwitchCase
{
    const char* name;
    std::function<void (DSP&)> oldSetup, newSetup;
};
} // namespace

class AmpSwitchCrossfade : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (AmpSwitchCrossfade, BlendsOldIntoNewOverOneModelRateBlock)
{
    const auto& c = GetParam();
    const int n = 1024;
    const auto a = amptest::guitarLikeSignal (96000.0, n);
    auto b = amptest::guitarLikeSignal (96000.0, 2 * n);
    b.erase (b.begin(), b.begin() + n);

    const auto none = [] (DSP&) {};
    const auto oldOnly = runModelRate (a, b, c.oldSetup, none);
    const auto newOnly = runModelRate (a, b, c.newSetup, none);
    const auto switched = runModelRate (a, b, c.oldSetup, c.newSetup);

    ASSERT_NE (oldOnly.first, newOnly.first); // the two sounds differ, or the test proves nothing

    EXPECT_EQ (switched.first[0], oldOnly.first[0]);
    for (int i = 0; i < n; ++i)
    {
        const float w = (float) i / (float) n;
        ASSERT_NEAR (switched.first[(size_t) i], (1.0f - w) * oldOnly.first[(size_t) i] + w * newOnly.first[(size_t) i], 1.0e-6f) << i;
    }

    // The next block is the new sound alone, continuing from where it ran in the switch block.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (switched.second[(size_t) i], newOnly.second[(size_t) i]) << i;

    // No step: within the switch block neighbouring samples are no further apart than the
    // larger step of either sound plus the crossfade's own slope.
    float largestStep = 0.0f, largestSwitchedStep = 0.0f, largestGap = 0.0f;
    for (int i = 1; i < n; ++i)
    {
        largestStep = std::max ({ largestStep, std::abs (oldOnly.first[(size_t) i] - oldOnly.first[(size_t) i - 1]),
                                  std::abs (newOnly.first[(size_t) i] - newOnly.first[(size_t) i - 1]) });
        largestSwitchedStep = std::max (largestSwitchedStep, std::abs (switched.first[(size_t) i] - switched.first[(size_t) i - 1]));
        largestGap = std::max (largestGap, std::abs (oldOnly.first[(size_t) i] - newOnly.first[(size_t) i]));
    }
    EXPECT_LE (largestSwitchedStep, largestStep + largestGap / (float) n + 1.0e-6f);
    EXPECT_LE (std::abs (switched.second[0] - switched.first[(size_t) n - 1]),
               std::abs (newOnly.second[0] - newOnly.first[(size_t) n - 1]) + largestGap / (float) n + 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (
    ChannelAndQuality, AmpSwitchCrossfade,
    ::testing::Values (SwitchCase { "channel_off_to_on", [] (DSP& d) { d.setModelChoice (0); }, [] (DSP& d) { d.setModelChoice (1); } },
                       SwitchCase { "channel_on_to_off", [] (DSP& d) { d.setModelChoice (1); }, [] (DSP& d) { d.setModelChoice (0); } },
                       SwitchCase { "quality_high_to_normal", [] (DSP& d) { d.setPerformanceMode (false); }, [] (DSP& d) { d.setPerformanceMode (true); } },
                       SwitchCase { "quality_normal_to_high", [] (DSP& d) { d.setPerformanceMode (true); }, [] (DSP& d) { d.setPerformanceMode (false); } },
                       SwitchCase { "channel_and_quality",
                                    [] (DSP& d) { d.setModelChoice (0); d.setPerformanceMode (false); },
                                    [] (DSP& d) { d.setModelChoice (1); d.setPerformanceMode (true); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AmpSwitch, EngineLeftResumesFromItsOwnStateWhenChosenAgain)
{
    // Switching to the pedal and straight back: the engine left keeps its state (nothing resets
    // it), and since the old engine also runs in each switch block, the no-pedal engine of this
    // DSP has seen exactly the blocks of one that never switched; afterwards both agree exactly.
    const int n = 512;
    const auto sig = amptest::guitarLikeSignal (96000.0, 4 * n);
    auto block = [&] (int i) { return std::vector<float> (sig.begin() + i * n, sig.begin() + (i + 1) * n); };

    DSP a (amptest::randomDocuments (4)), b (amptest::randomDocuments (4));
    a.prepareToPlay (96000.0, n);
    b.prepareToPlay (96000.0, n);

    auto x = block (0), y = block (0);
    a.processModelRateBlock (x.data(), n);
    b.processModelRateBlock (y.data(), n);

    a.setModelChoice (1);
    x = block (1);
    a.processModelRateBlock (x.data(), n); // switch block: both engines run
    y = block (1);
    b.processModelRateBlock (y.data(), n);

    a.setModelChoice (0);
    x = block (2);
    a.processModelRateBlock (x.data(), n); // back: both run again, crossfading to no-pedal
    y = block (2);
    b.processModelRateBlock (y.data(), n);

    x = block (3);
    y = block (3);
    a.processModelRateBlock (x.data(), n);
    b.processModelRateBlock (y.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (x[(size_t) i], y[(size_t) i]) << i;
    EXPECT_EQ (a.getCurrentEngineIndex(), 0);
}

TEST (AmpSwitch, ChoicesOutsideTheTwoEnginesAreIgnored)
{
    DSP dsp (amptest::randomDocuments());
    dsp.setModelChoice (1);
    dsp.setModelChoice (2);
    dsp.setModelChoice (-1);
    EXPECT_EQ (dsp.getRequestedEngineIndex(), 1);
}

//==============================================================================
TEST (AmpHighPass, RemovesTheModelsDcWithAFiveHertzSecondOrderResponse)
{
    // A model whose output is a constant 0.3 shows the high-pass's step response at the output.
    DSP dsp (amptest::constantDocuments (0.3f));
    dsp.prepareToPlay (96000.0, 480);

    const int total = 96000;
    std::vector<float> x ((size_t) total);
    for (int n = 0; n < total; ++n)
        x[(size_t) n] = 0.1f * (float) std::sin (0.05 * n); // keeps the gate open
    const auto y = runDsp (dsp, x, 480);

    // Analogue second-order high-pass at 5 Hz, Q 1/sqrt2: y(t) = 0.3 e^(-at) (cos(at) - sin(at)),
    // a = 2 pi 5 / sqrt2.
    const double a = 2.0 * juce::MathConstants<double>::pi * 5.0 / std::sqrt (2.0);
    for (double t : { 0.0, 0.005, 0.01, 0.02, 0.05, 0.1 })
    {
        const auto n = (size_t) std::lround (t * 96000.0);
        const double expected = 0.3 * std::exp (-a * t) * (std::cos (a * t) - std::sin (a * t));
        EXPECT_NEAR (y[n], expected, 0.003) << t;
    }
    EXPECT_LT (std::abs (y.back()), 1.0e-4f);
}

//==============================================================================
struct StabilityCase
{
    double rate;
    int block;
};

class AmpStability : public ::testing::TestWithParam<StabilityCase>
{
};

namespace
{
void checkStable (DSP& dsp, const StabilityCase& c)
{
    dsp.setUnidialParam (1.0f, true);
    dsp.prepareToPlay (c.rate, c.block);

    auto x = amptest::guitarLikeSignal (c.rate, (int) (0.3 * c.rate), 0.9f);
    // Quiet tail after the last pluck to run the gate's fade too.
    x.resize (x.size() + (size_t) (0.2 * c.rate), 0.0f);

    // Turn the knob down halfway, switch channel and quality on the way.
    const auto third = x.size() / 3;
    std::vector<float> y;
    y.reserve (x.size());
    for (size_t start = 0; start < x.size(); start += (size_t) c.block)
    {
        if (start >= third && start < third + (size_t) c.block)
        {
            dsp.setUnidialParam (0.3f, false);
            dsp.setModelChoice (1);
        }
        if (start >= 2 * third && start < 2 * third + (size_t) c.block)
            dsp.setPerformanceMode (true);

        const int n = (int) std::min ((size_t) c.block, x.size() - start);
        dsp.process (x.data() + start, n);
    }

    float peak = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (x[i])) << i;
        ASSERT_NE (std::fpclassify (x[i]), FP_SUBNORMAL) << i;
        peak = std::max (peak, std::abs (x[i]));
    }
    EXPECT_LT (peak, 8.0f);
    EXPECT_GT (peak, 1.0e-3f); // it made sound
    EXPECT_EQ (x.back(), 0.0f); // and fell silent again behind the gate
}
} // namespace

TEST_P (AmpStability, OutputIsFiniteBoundedAndFreeOfDenormals)
{
    DSP dsp (amptest::randomDocuments (31));
    checkStable (dsp, GetParam());
}

TEST_P (AmpStability, EmbeddedModelsAreFiniteBoundedAndFreeOfDenormals)
{
    if (! embeddedModelsPresent())
        GTEST_SKIP() << "the build embeds no amplifier models";

    DSP dsp;
    checkStable (dsp, GetParam());
    EXPECT_TRUE (dsp.areAllModelsLoaded()) << dsp.getLoadError();
}

INSTANTIATE_TEST_SUITE_P (
    RatesAndBlocks, AmpStability,
    ::testing::ValuesIn ([] {
        std::vector<StabilityCase> cases;
        for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
            for (int block : { 1, 64, 512, 333 })
                cases.push_back ({ rate, block });
        return cases;
    }()),
    [] (const auto& info) { return std::to_string ((int) info.param.rate) + "Hz_block" + std::to_string (info.param.block); });

//==============================================================================
TEST (AmpInputSafety, NanAndInfiniteSamplesAreTreatedAsSilence)
{
    DSP poisoned (amptest::randomDocuments (8)), clean (amptest::randomDocuments (8));
    poisoned.prepareToPlay (48000.0, 256);
    clean.prepareToPlay (48000.0, 256);

    auto x = amptest::guitarLikeSignal (48000.0, 48000);
    auto z = x;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (size_t i = 1000; i < 1600; i += 7)
    {
        x[i] = bad[i % 3];
        z[i] = 0.0f;
    }

    const auto y = runDsp (poisoned, x, 256);
    const auto r = runDsp (clean, z, 256);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ (y[i], r[i]) << i;
}

TEST (AmpLoading, MalformedDocumentsLeaveTheAmplifierSilentButSafe)
{
    qv::AmpModelDocuments docs { "{ not json", "", amptest::randomModel (32, 1), "[]" };
    DSP dsp (docs);
    EXPECT_NO_THROW (dsp.prepareToPlay (48000.0, 256));
    EXPECT_FALSE (dsp.areAllModelsLoaded());
    EXPECT_TRUE (dsp.getLoadError().isNotEmpty());

    auto y = runDsp (dsp, amptest::guitarLikeSignal (48000.0, 4800), 256);
    for (float v : y)
        ASSERT_EQ (v, 0.0f);
}

TEST (AmpLoading, UnknownBlockSizeStillProcessesAnyBlock)
{
    DSP dsp (amptest::randomDocuments());
    dsp.prepareToPlay (48000.0, 0);
    auto y = runDsp (dsp, amptest::guitarLikeSignal (48000.0, 4096), 4096);
    float peak = 0.0f;
    for (float v : y)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_GT (peak, 1.0e-3f);
}

TEST (AmpLoading, UnpreparedOrInvalidRateOutputsSilence)
{
    DSP dsp (amptest::randomDocuments());
    std::vector<float> x (64, 0.5f);
    dsp.process (x.data(), 64);
    for (float v : x)
        ASSERT_EQ (v, 0.0f);

    dsp.prepareToPlay (0.0, 64);
    x.assign (64, 0.5f);
    dsp.process (x.data(), 64);
    for (float v : x)
        ASSERT_EQ (v, 0.0f);
}
