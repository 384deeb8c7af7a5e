#include <gtest/gtest.h>

#include "AmpTestModels.h"
#include "dsp/amp/SwitchBlend.h"
#include "dsp/amp/UnidialAmpDSP.h"

#include <cmath>
#include <functional>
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

TEST_P (AmpGate, OpensAndClosesAtTheSameSampleWhateverTheBlockSize)
{
    // A note that starts inside a block and a sound that stops 3,837 samples into a block of 8,192, followed by
    // silence: the last cycle of an export that Ardour runs at a buffer of 8,192. The gate is decided at every
    // sample, so blocks of 8,192 give what blocks of 1,024, 64 or one sample give. (Decided from the level at
    // each block's end, the long block faded its sound out from its first sample.)
    const double rate = GetParam();
    std::vector<float> x (8192 * 5, 0.0f);
    const auto note = amptest::guitarLikeSignal (rate, 8192 * 3 + 3837 - 1000);
    std::copy (note.begin(), note.end(), x.begin() + 1000);

    const auto play = [&] (int blockSize)
    {
        DSP dsp (amptest::randomDocuments (9));
        dsp.prepareToPlay (rate, blockSize);
        return runDsp (dsp, x, blockSize);
    };

    const auto longBlocks = play (8192);
    float peak = 0.0f;
    for (const float v : longBlocks)
        peak = std::max (peak, std::abs (v));
    ASSERT_GT (peak, 0.01f);

    for (const int blockSize : { 1024, 64, 1 })
    {
        const auto y = play (blockSize);
        float largest = 0.0f;
        for (size_t n = 0; n < y.size(); ++n)
            largest = std::max (largest, std::abs (y[n] - longBlocks[n]));
        EXPECT_LT (largest, 1.0e-5f * peak) << "blocks of " << blockSize; // -100 dB
    }
}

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

TEST (AmpGate, PureSilenceGivesZerosFromTheFirstSampleAfterPrepareOrReset)
{
    // A model that plays 0.4 on silence: the chain starts behind the closed gate, at rest on that level.
    for (const bool playedAndReset : { false, true })
    {
        SCOPED_TRACE (playedAndReset);
        DSP dsp (amptest::constantDocuments (0.4f));
        dsp.prepareToPlay (48000.0, 256);
        if (playedAndReset)
        {
            runDsp (dsp, amptest::guitarLikeSignal (48000.0, 4800), 256);
            dsp.reset();
        }

        const auto out = runDsp (dsp, std::vector<float> (4800, 0.0f), 256);
        for (float v : out)
            ASSERT_EQ (v, 0.0f);
    }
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
const qv::SwitchBlend::Timing switchTiming;
const int fadeStart = switchTiming.warmUp + switchTiming.measure;
const int fadeEnd = fadeStart + switchTiming.fade;

// A DSP at 96 kHz, so that the model-rate step sees the blocks as given; `setup` runs before the prepare.
std::unique_ptr<DSP> modelRateDsp (const std::function<void (DSP&)>& setup)
{
    auto dsp = std::make_unique<DSP> (amptest::randomDocuments (21));
    dsp->setUnidialParam (0.7f, false);
    setup (*dsp);
    dsp->prepareToPlay (96000.0, 1024);
    return dsp;
}

// Runs a signal through the model-rate step in blocks of the given sizes (cycled); `beforeBlock` sees the
// position of each block's first sample.
std::vector<float> runModelRate (DSP& dsp, std::vector<float> x, const std::vector<int>& blockSizes,
                                 const std::function<void (int)>& beforeBlock = {})
{
    for (int start = 0, b = 0; start < (int) x.size(); ++b)
    {
        const int n = std::min (blockSizes[(size_t) b % blockSizes.size()], (int) x.size() - start);
        if (beforeBlock)
            beforeBlock (start);
        dsp.processModelRateBlock (x.data() + start, n);
        start += n;
    }
    return x;
}

struct SwitchCase
{
    const char* name;
    std::function<void (DSP&)> oldSetup, newSetup;
};

const std::vector<int> oddBlocks { 333, 64, 1024, 7, 512, 1 };
} // namespace

class AmpSwitchBlend : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (AmpSwitchBlend, WarmsTheNewSoundUnheardThenBlendsIntoItAtTheDcLevelHeard)
{
    const auto& c = GetParam();
    const auto signal = amptest::guitarLikeSignal (96000.0, fadeEnd + 4800);

    auto oldDsp = modelRateDsp (c.oldSetup), newDsp = modelRateDsp (c.newSetup), switched = modelRateDsp (c.oldSetup);
    const auto oldOnly = runModelRate (*oldDsp, signal, oddBlocks);
    const auto newOnly = runModelRate (*newDsp, signal, oddBlocks);
    c.newSetup (*switched);
    const auto y = runModelRate (*switched, signal, oddBlocks);

    ASSERT_NE (oldOnly, newOnly); // the two sounds differ, or the test proves nothing

    // Warming and measuring, whatever the blocks: only the old sound is heard.
    for (int n = 0; n < fadeStart; ++n)
        ASSERT_EQ (y[(size_t) n], oldOnly[(size_t) n]) << n;

    // The blend: a straight line from the old sound to the new one moved by one constant (their DC difference),
    // the new sound being exactly what it would have been from the start: it ran on the live signal meanwhile.
    const float offset = newOnly[(size_t) fadeEnd - 1] - y[(size_t) fadeEnd - 1];
    for (int n = fadeStart; n < fadeEnd; ++n)
    {
        const float w = (float) (n - fadeStart + 1) / (float) switchTiming.fade;
        const float expected = oldOnly[(size_t) n] + w * (newOnly[(size_t) n] - offset - oldOnly[(size_t) n]);
        ASSERT_NEAR (y[(size_t) n], expected, 2.0e-5f) << n;
    }

    // Then the new sound, its offset shrinking linearly to 0 over the release time.
    for (int n = fadeEnd; n < (int) y.size(); ++n)
    {
        const float remaining = offset * (float) (switchTiming.release - (n - fadeEnd + 1)) / (float) switchTiming.release;
        ASSERT_NEAR (y[(size_t) n], newOnly[(size_t) n] - remaining, 2.0e-5f) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (
    ChannelAndQuality, AmpSwitchBlend,
    ::testing::Values (SwitchCase { "channel_off_to_on", [] (DSP& d) { d.setModelChoice (0); }, [] (DSP& d) { d.setModelChoice (1); } },
                       SwitchCase { "channel_on_to_off", [] (DSP& d) { d.setModelChoice (1); }, [] (DSP& d) { d.setModelChoice (0); } },
                       SwitchCase { "quality_high_to_normal", [] (DSP& d) { d.setPerformanceMode (false); }, [] (DSP& d) { d.setPerformanceMode (true); } },
                       SwitchCase { "quality_normal_to_high", [] (DSP& d) { d.setPerformanceMode (true); }, [] (DSP& d) { d.setPerformanceMode (false); } },
                       SwitchCase { "channel_and_quality",
                                    [] (DSP& d) { d.setModelChoice (0); d.setPerformanceMode (false); },
                                    [] (DSP& d) { d.setModelChoice (1); d.setPerformanceMode (true); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AmpSwitch, ARequestTakenBackWhileWarmingIsNeverHeard)
{
    const auto signal = amptest::guitarLikeSignal (96000.0, fadeEnd + 2000);
    auto reference = modelRateDsp ([] (DSP&) {}), dsp = modelRateDsp ([] (DSP&) {});
    const auto expected = runModelRate (*reference, signal, { 256 });

    const auto y = runModelRate (*dsp, signal, { 256 }, [&] (int start) {
        if (start == 0)
            dsp->setModelChoice (1);
        if (start == 2048)
            dsp->setModelChoice (0);
    });
    EXPECT_EQ (y, expected);
}

TEST (AmpSwitch, ARequestTakenBackDuringTheBlendTurnsRoundToTheOldSound)
{
    const auto signal = amptest::guitarLikeSignal (96000.0, fadeEnd + 8000);
    auto oldDsp = modelRateDsp ([] (DSP&) {}), dsp = modelRateDsp ([] (DSP&) {});
    auto newDsp = modelRateDsp ([] (DSP& d) { d.setModelChoice (1); });
    const auto oldOnly = runModelRate (*oldDsp, signal, { 64 });
    const auto newOnly = runModelRate (*newDsp, signal, { 64 });

    // Back to the no-pedal engine some 600 samples into the blend (at a block's start): the weight walks back
    // from there to 0 over as many samples, without a step.
    const int turn = (fadeStart + 640) / 64 * 64, into = turn - fadeStart, back = turn + into;
    const auto y = runModelRate (*dsp, signal, { 64 }, [&] (int start) {
        if (start == 0)
            dsp->setModelChoice (1);
        if (start == turn)
            dsp->setModelChoice (0);
    });

    for (int n = 0; n < fadeStart; ++n)
        ASSERT_EQ (y[(size_t) n], oldOnly[(size_t) n]) << n;

    const auto at = [&] (int n) { return (size_t) n; };
    const float lastWeight = (float) into / (float) switchTiming.fade;
    const float offset = newOnly[at (turn - 1)] - oldOnly[at (turn - 1)] - (y[at (turn - 1)] - oldOnly[at (turn - 1)]) / lastWeight;
    for (int n = fadeStart; n < back; ++n)
    {
        const int k = n < turn ? n - fadeStart + 1 : back - n - 1;
        const float w = (float) k / (float) switchTiming.fade;
        ASSERT_NEAR (y[at (n)], oldOnly[at (n)] + w * (newOnly[at (n)] - offset - oldOnly[at (n)]), 2.0e-5f) << n;
    }

    // Once it is back, the old sound alone, exactly: its engine never stopped and carries no offset.
    for (int n = back; n < (int) y.size(); ++n)
        ASSERT_EQ (y[at (n)], oldOnly[at (n)]) << n;
    EXPECT_EQ (dsp->getCurrentEngineIndex(), 0);
}

TEST (AmpSwitch, AThirdSoundWaitsUntilTheBlendUnderWayHasEnded)
{
    const auto signal = amptest::guitarLikeSignal (96000.0, 2 * fadeEnd + 4000);
    auto channelOnly = modelRateDsp ([] (DSP&) {}), dsp = modelRateDsp ([] (DSP&) {});
    const auto firstSwitch = runModelRate (*channelOnly, signal, { 128 }, [&] (int start) {
        if (start == 0)
            channelOnly->setModelChoice (1);
    });

    // The quality changes in the middle of the pedal's blend; that blend goes on undisturbed.
    const auto y = runModelRate (*dsp, signal, { 128 }, [&] (int start) {
        if (start == 0)
            dsp->setModelChoice (1);
        if (start == (fadeStart + 1280) / 128 * 128)
            dsp->setPerformanceMode (true);
    });
    const int firstEnd = ((fadeEnd + 127) / 128) * 128; // the block in which the first blend ends
    for (int n = 0; n < firstEnd; ++n)
        ASSERT_EQ (y[(size_t) n], firstSwitch[(size_t) n]) << n;

    // Then the small model of the pedal engine comes in the same way.
    EXPECT_NE (y[(size_t) firstEnd + fadeEnd - 1], firstSwitch[(size_t) firstEnd + fadeEnd - 1]);
    EXPECT_EQ (dsp->getCurrentEngineIndex(), 1);
    EXPECT_TRUE (dsp->getEngine (1).getPerfMode());
}

TEST (AmpSwitch, AnEngineChosenAgainIsWarmedBackOntoTheLiveSignal)
{
    // Off to the pedal and back: the no-pedal engine resumes from the state it was left in, is warmed on the
    // signal before it is heard, and once the DC offset is released it plays what an engine that never left
    // would play.
    const int total = 4 * 96000;
    const auto signal = amptest::guitarLikeSignal (96000.0, total);
    auto stayed = modelRateDsp ([] (DSP&) {}), dsp = modelRateDsp ([] (DSP&) {});
    const auto expected = runModelRate (*stayed, signal, { 512 });
    const auto y = runModelRate (*dsp, signal, { 512 }, [&] (int start) {
        if (start == 0)
            dsp->setModelChoice (1);
        if (start == 512 * 60)
            dsp->setModelChoice (0);
    });

    float peak = 0.0f;
    for (float v : expected)
        peak = std::max (peak, std::abs (v));

    const int settled = 512 * 60 + fadeEnd + switchTiming.release + 512;
    float largest = 0.0f, largestWhileAway = 0.0f;
    for (int n = settled; n < total; ++n)
        largest = std::max (largest, std::abs (y[(size_t) n] - expected[(size_t) n]));
    for (int n = fadeEnd; n < 512 * 60; ++n)
        largestWhileAway = std::max (largestWhileAway, std::abs (y[(size_t) n] - expected[(size_t) n]));

    EXPECT_GT (largestWhileAway, 0.1f * peak); // the pedal engine was really heard meanwhile
    EXPECT_LT (largest, 1.0e-4f * peak);
    EXPECT_EQ (dsp->getCurrentEngineIndex(), 0);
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
// Behind the closed gate the model heard, or the one asked for, comes to rest on silence from a cleared state,
// and the chain after it with it: a note after silence starts from one state whatever came before.
namespace
{
constexpr double silenceRate = 48000.0;
constexpr int silenceBlock = 128;

// `played` (host rate), then silence up to `noteAt`, then a note of 0.3 s; `beforeBlock` sees each block's start.
std::vector<float> afterSilence (DSP& dsp, const std::vector<float>& played, int noteAt, const std::function<void (int)>& beforeBlock = {})
{
    std::vector<float> x ((size_t) noteAt + (size_t) (0.3 * silenceRate), 0.0f);
    std::copy (played.begin(), played.end(), x.begin());
    const auto note = amptest::guitarLikeSignal (silenceRate, (int) (0.3 * silenceRate));
    std::copy (note.begin(), note.end(), x.begin() + noteAt);

    for (int start = 0; start < (int) x.size(); start += silenceBlock)
    {
        if (beforeBlock)
            beforeBlock (start);
        dsp.process (x.data() + start, std::min (silenceBlock, (int) x.size() - start));
    }
    return { x.begin() + noteAt, x.end() };
}

std::unique_ptr<DSP> silenceDsp (const std::function<void (DSP&)>& setup = {})
{
    auto dsp = std::make_unique<DSP> (amptest::randomDocuments (5));
    dsp->setUnidialParam (0.6f, true);
    if (setup)
        setup (*dsp);
    dsp->prepareToPlay (silenceRate, silenceBlock);
    return dsp;
}

const int noteAt = (int) (0.9 * silenceRate) / silenceBlock * silenceBlock;
} // namespace

TEST (AmpSilence, ANoteAfterSilenceSoundsTheSameWhateverWasPlayedBefore)
{
    const auto loud = amptest::guitarLikeSignal (silenceRate, (int) (0.5 * silenceRate), 0.9f);
    const auto quiet = amptest::guitarLikeSignal (silenceRate, (int) (0.2 * silenceRate), 0.05f);

    auto a = silenceDsp(), b = silenceDsp(), c = silenceDsp();
    const auto afterLoud = afterSilence (*a, loud, noteAt);
    const auto afterQuiet = afterSilence (*b, quiet, noteAt);
    // The pedal while playing, and back before the silence: the no-pedal model is heard again, blended in.
    const auto afterAnotherSound = afterSilence (*c, loud, noteAt, [&] (int start) { c->setModelChoice (start < 6000 ? 1 : 0); });
    ASSERT_EQ (c->getCurrentEngineIndex(), 0);

    EXPECT_EQ (afterLoud, afterQuiet);
    EXPECT_EQ (afterLoud, afterAnotherSound);
}

TEST (AmpSilence, ANoteAfterSilenceIsTheSameHoweverManySamplesRanBeforeAtEveryRate)
{
    // The host rate meets the model rate at a phase that moves with every sample the chain runs (at 44.1 kHz it
    // repeats every 147): coming to rest starts the conversion over, so the note after the silence does not
    // depend on how long the sound before it was, nor on whether there was any.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int block = 64, noteAt = (int) (0.3 * rate) / block * block;
        std::vector<std::vector<float>> notes;
        for (const int before : { 0, 1, 1001, (int) (0.1 * rate) })
        {
            DSP dsp (amptest::randomDocuments (5));
            dsp.prepareToPlay (rate, block);
            std::vector<float> x ((size_t) noteAt + (size_t) (0.2 * rate), 0.0f);
            const auto played = amptest::guitarLikeSignal (rate, before);
            std::copy (played.begin(), played.end(), x.begin());
            const auto note = amptest::guitarLikeSignal (rate, (int) (0.2 * rate));
            std::copy (note.begin(), note.end(), x.begin() + noteAt);
            const auto y = runDsp (dsp, x, block);
            notes.emplace_back (y.begin() + noteAt, y.end());
        }
        for (size_t k = 1; k < notes.size(); ++k)
            EXPECT_EQ (notes[k], notes[0]) << k;
    }
}

struct SilentSwitchCase
{
    const char* name;
    std::function<void (DSP&)> oldSetup, newSetup;
};

class AmpSwitchInSilence : public ::testing::TestWithParam<SilentSwitchCase>
{
};

// The switch comes 0.3 s into the silence, a block before the note (less than a model needs to come to rest),
// or with the note's own block: the note is the new sound from its first sample, as a DSP holding the new
// setting throughout plays it.
TEST_P (AmpSwitchInSilence, IsCompleteBeforeTheNextNote)
{
    const auto& c = GetParam();
    const auto played = amptest::guitarLikeSignal (silenceRate, (int) (0.5 * silenceRate));

    auto newOnly = silenceDsp (c.newSetup), oldOnly = silenceDsp (c.oldSetup);
    const auto expected = afterSilence (*newOnly, played, noteAt);
    ASSERT_NE (afterSilence (*oldOnly, played, noteAt), expected); // the sounds differ, or the test proves nothing

    for (const int switchAt : { (int) (0.8 * silenceRate) / silenceBlock * silenceBlock, noteAt - silenceBlock, noteAt })
    {
        SCOPED_TRACE (switchAt);
        auto dsp = silenceDsp (c.oldSetup);
        const auto y = afterSilence (*dsp, played, noteAt, [&] (int start) {
            if (start == switchAt)
                c.newSetup (*dsp);
        });
        EXPECT_EQ (y, expected);
    }
}

INSTANTIATE_TEST_SUITE_P (
    ChannelAndQuality, AmpSwitchInSilence,
    ::testing::Values (SilentSwitchCase { "channel_off_to_on", [] (DSP& d) { d.setModelChoice (0); }, [] (DSP& d) { d.setModelChoice (1); } },
                       SilentSwitchCase { "channel_on_to_off", [] (DSP& d) { d.setModelChoice (1); }, [] (DSP& d) { d.setModelChoice (0); } },
                       SilentSwitchCase { "quality_high_to_normal", [] (DSP& d) { d.setPerformanceMode (false); }, [] (DSP& d) { d.setPerformanceMode (true); } },
                       SilentSwitchCase { "quality_normal_to_high", [] (DSP& d) { d.setPerformanceMode (true); }, [] (DSP& d) { d.setPerformanceMode (false); } },
                       SilentSwitchCase { "channel_and_quality",
                                          [] (DSP& d) { d.setModelChoice (0); d.setPerformanceMode (false); },
                                          [] (DSP& d) { d.setModelChoice (1); d.setPerformanceMode (true); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AmpSwitchInSilence, RunsNoMoreThanEachSilentBlockWouldHaveAndIsDoneTenMillisecondsIn)
{
    // At 96 kHz a block of 64 gives a model 64 samples: the 960 it needs to come to rest take 15 silent blocks.
    auto dsp = std::make_unique<DSP> (amptest::randomDocuments (5));
    dsp->prepareToPlay (96000.0, 64);
    std::vector<float> silence (64);
    const auto playSilence = [&]
    {
        std::fill (silence.begin(), silence.end(), 0.0f);
        dsp->process (silence.data(), 64);
    };
    for (int b = 0; b < 200; ++b)
        playSilence();

    dsp->setModelChoice (1);
    for (int b = 1; b <= 15; ++b)
    {
        playSilence();
        EXPECT_EQ (dsp->getCurrentEngineIndex(), b < 15 ? 0 : 1) << b;
    }
}

TEST (AmpSwitchInSilence, ARequestTakenBackLeavesTheSoundAsItWas)
{
    const auto played = amptest::guitarLikeSignal (silenceRate, (int) (0.5 * silenceRate));
    auto stayed = silenceDsp();
    const auto expected = afterSilence (*stayed, played, noteAt);

    // Taken back with the note's own block, before the pedal engine came to rest, and in silence after it did.
    for (const auto& [switchAt, backAt] : { std::pair { noteAt - silenceBlock, noteAt }, { noteAt - 30 * silenceBlock, noteAt - 5 * silenceBlock } })
    {
        SCOPED_TRACE (backAt);
        auto dsp = silenceDsp();
        const auto y = afterSilence (*dsp, played, noteAt, [&] (int start) {
            if (start == switchAt)
                dsp->setModelChoice (1);
            if (start == backAt)
                dsp->setModelChoice (0);
        });
        EXPECT_EQ (y, expected);
    }
}

//==============================================================================
TEST (AmpHighPass, RemovesTheModelsDcWithAFiveHertzSecondOrderResponse)
{
    // The chain starts at rest on the model's level, so a model's DC is gone from the first sample. A model whose
    // output follows the knob shows, when the knob jumps, the high-pass's response to the step at the output.
    DSP dsp (amptest::conditionFollowingDocuments());
    dsp.setUnidialParam (0.5f, true);
    dsp.prepareToPlay (96000.0, 480);

    std::vector<float> x (96000);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = 0.1f * (float) std::sin (0.05 * (double) n); // keeps the gate open
    auto before = runDsp (dsp, { x.begin(), x.begin() + 9600 }, 480);
    for (const float v : before)
        ASSERT_LT (std::abs (v), 1.0e-6f);

    dsp.setUnidialParam (1.0f, true);
    const auto y = runDsp (dsp, x, 480);

    // Analogue second-order high-pass at 5 Hz, Q 1/sqrt2, on the step from tanh (tanh (0.5)) to tanh (tanh (1)):
    // y(t) = step e^(-at) (cos(at) - sin(at)), a = 2 pi 5 / sqrt2.
    const double step = std::tanh (std::tanh (1.0)) - std::tanh (std::tanh (0.5));
    const double a = 2.0 * juce::MathConstants<double>::pi * 5.0 / std::sqrt (2.0);
    for (double t : { 0.0, 0.005, 0.01, 0.02, 0.05, 0.1 })
    {
        const auto n = (size_t) std::lround (t * 96000.0);
        const double expected = step * std::exp (-a * t) * (std::cos (a * t) - std::sin (a * t));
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
