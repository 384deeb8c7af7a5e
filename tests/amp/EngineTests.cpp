/*
 * Runs an engine holding two models, a 48-unit quality one and a 32-unit performance one, and
 * checks what comes out of it. A test loads both documents, sets the mapped value, calls prepare
 * with a rate and block size, then passes buffers through process, which overwrites them in place.
 * Engines built from the same seeds are compared with each other, so equal history must give equal
 * output. Other cases cover refused documents, a zero block size and non-finite input, where
 * silence or finite output is expected instead of an exception.
 */
#include <gtest/gtest.h>

#include "AmpTestModels.h"
#include "dsp/amp/ToneDialEngine.h"

#include <cmath>
#include <vector>

namespace
{
using Engine = ToneDialEngine<48, 32, 2>;

// The first two numbers are the input gain in decibels at mapped value 0 and at 1; the ramp and
// jump tests repeat them as literals, so they must change together.
const qv::EngineParams noPedal { -16.0f, 8.3f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };

// The two models take consecutive seeds. Calls with the same seed have to give identical engines,
// which the comparison tests rely on.
std::unique_ptr<Engine> makeLoadedEngine (unsigned seed = 3)
{
    auto engine = std::make_unique<Engine> (noPedal);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE (engine->initialise (amptest::randomModel (48, seed), amptest::randomModel (32, seed + 1), 96000.0));
    // Jumps to 0 so that a later ramp has a known starting point.
    engine->setValue (0.0f, true);
    return engine;
}

// Takes the signal by value, so the caller's copy stays unprocessed and can be fed to a second
// engine. blockSize must be above 0, or the loop would not advance.
std::vector<float> runEngine (Engine& engine, std::vector<float> x, int blockSize)
{
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 64 give 15 full blocks and one
        // of 40.
        const int n = (int) std::min ((size_t) blockSize, x.size() - start);
        engine.process (tdsp::BufferView<float> (x.data() + start, n));
    }
    return x;
}
} // namespace

TEST (AmpEngine, MappedValuesRampLinearlyOverFiftyMillisecondsAtTheModelRate)
{
    auto engine = makeLoadedEngine();
    const int block = 480;
    engine->prepare (96000.0, block);
    // With false the value glides from 0 to 1 instead of jumping, starting with the first sample
    // of the next block.
    engine->setValue (1.0f, false);

    const float gain0 = qv::decibelsToGain (-16.0f);
    const float gain1 = qv::decibelsToGain (8.3f);
    std::vector<float> conditioning, gains;
    std::vector<float> x ((size_t) block, 0.01f);

    // Twelve blocks of 480 are 5760 samples: ten for the 4800-sample ramp and two for the plateau
    // after it. The audio itself is irrelevant here, so x is simply fed back in.
    for (int b = 0; b < 12; ++b)
    {
        engine->process (tdsp::BufferView<float> (x.data(), block));
        conditioning.insert (conditioning.end(), engine->getConditioningValues(), engine->getConditioningValues() + block);
        gains.insert (gains.end(), engine->getInputGains(), engine->getInputGains() + block);
    }

    // 4800 linear steps: sample n (0-based) holds (n + 1) / 4800 of the way.
    for (int n : { 0, 1, 1199, 2399, 3599, 4798 })
    {
        // For n = 2399 the weight is 2400 / 4800 = 0.5, and the gain must lie midway between the
        // two linear gains, not midway in decibels.
        const float w = (float) (n + 1) / 4800.0f;
        EXPECT_NEAR (conditioning[(size_t) n], w, 2.0e-5f) << n;
        EXPECT_NEAR (gains[(size_t) n], gain0 + w * (gain1 - gain0), 2.0e-4f) << n;
    }

    // Sample 4799 is the first at the full value. The conditioning must land on exactly 1, so
    // rounding gathered along the ramp may not remain.
    for (size_t n = 4799; n < conditioning.size(); ++n)
    {
        ASSERT_EQ (conditioning[n], 1.0f) << n;
        ASSERT_FLOAT_EQ (gains[n], gain1) << n;
    }
}

TEST (AmpEngine, JumpSetsTheMappedValuesAtOnce)
{
    auto engine = makeLoadedEngine();
    engine->prepare (96000.0, 64);
    engine->setValue (1.0f, true);

    std::vector<float> x (64, 0.01f);
    engine->process (tdsp::BufferView<float> (x.data(), 64));
    // A ramp would show only 1/4800 at the first sample, so index 0 is enough to tell the two
    // apart.
    EXPECT_EQ (engine->getConditioningValues()[0], 1.0f);
    EXPECT_FLOAT_EQ (engine->getInputGains()[0], qv::decibelsToGain (8.3f));
}

TEST (AmpEngine, OnlyTheSelectedModelAdvancesItsState)
{
    // Two identical engines; only b runs a stretch in performance mode. Back in quality mode
    // both must produce the same output, because b's quality model was left untouched.
    auto a = makeLoadedEngine (5);
    auto b = makeLoadedEngine (5);
    a->prepare (96000.0, 128);
    b->prepare (96000.0, 128);

    const auto signal = amptest::guitarLikeSignal (96000.0, 1024);
    b->setPerfMode (true);
    const auto perfOut = runEngine (*b, signal, 128);
    b->setPerfMode (false);

    const auto next = amptest::guitarLikeSignal (96000.0, 512, 0.3f);
    const auto outA = runEngine (*a, next, 128);
    const auto outB = runEngine (*b, next, 128);

    for (size_t i = 0; i < next.size(); ++i)
        ASSERT_EQ (outA[i], outB[i]) << i;

    // The performance model really did run on b.
    const auto qualityOut = runEngine (*makeLoadedEngine (5), signal, 128);
    EXPECT_NE (perfOut, qualityOut);
}

TEST (AmpEngine, PrepareWithBlockSizeZeroReturnsAndStaysSilentAndSafe)
{
    auto engine = makeLoadedEngine();
    engine->prepare (96000.0, 0); // must not loop for ever

    std::vector<float> x (32, 0.5f);
    // With 0.5 going in, zeros show that the engine mutes the block and does not pass it through.
    engine->process (tdsp::BufferView<float> (x.data(), 32));
    for (float v : x)
        EXPECT_EQ (v, 0.0f);

    // A later regular prepare works again.
    engine->prepare (96000.0, 32);
    x.assign (32, 0.5f);
    engine->process (tdsp::BufferView<float> (x.data(), 32));
    EXPECT_NE (x[31], 0.0f);
}

TEST (AmpEngine, WarmUpLeavesTheSameStateWhateverTheBlockSize)
{
    // The warm-up runs ceil(9600 / block) blocks of near-silence; a block that divides 9600 and
    // one that does not give almost the same settled state.
    auto a = makeLoadedEngine();
    auto b = makeLoadedEngine();
    // Block 480 warms up with 20 blocks, 9600 samples; block 500 also needs 20, which is 10000
    // samples. The 400 extra samples are why the outputs are compared with a tolerance.
    a->prepare (96000.0, 480);
    b->prepare (96000.0, 500);

    std::vector<float> x (256, 0.0f), y (256, 0.0f);
    a->process (tdsp::BufferView<float> (x.data(), 256));
    b->process (tdsp::BufferView<float> (y.data(), 256));
    EXPECT_NEAR (x[0], y[0], 1.0e-4f);
    // Rules out that the two agree merely because both are silent.
    EXPECT_NE (x[0], 0.0f);
}

TEST (AmpEngine, LongerBlockThanPreparedIsProcessedInPieces)
{
    auto a = makeLoadedEngine();
    auto b = makeLoadedEngine();
    a->prepare (96000.0, 64);
    b->prepare (96000.0, 64);

    const auto signal = amptest::guitarLikeSignal (96000.0, 1000);
    // One call with 1000 samples must be cut at the same places as the calls of 64, ending in a
    // piece of 40, and match them bit for bit.
    const auto whole = runEngine (*a, signal, 1000);
    const auto pieces = runEngine (*b, signal, 64);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ (whole[i], pieces[i]) << i;
}

struct BadDocument
{
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    juce::String quality;
    juce::String performance;
};

class AmpEngineBadDocuments : public ::testing::TestWithParam<BadDocument>
{
};

TEST_P (AmpEngineBadDocuments, AreRefusedWithoutThrowingAndTheModelStaysSilent)
{
    const auto& c = GetParam();
    Engine engine (noPedal);
    // Starts as true so that a call which throws, and so never assigns it, fails the next check
    // too.
    bool ok = true;
    EXPECT_NO_THROW (ok = engine.initialise (c.quality, c.performance, 96000.0));
    EXPECT_FALSE (ok);
    EXPECT_TRUE (engine.getLastError().isNotEmpty());

    engine.setValue (0.5f, true);
    engine.prepare (96000.0, 64);

    for (bool performance : { false, true })
    {
        engine.setPerfMode (performance);
        std::vector<float> x (64, 0.3f);
        engine.process (tdsp::BufferView<float> (x.data(), 64));

        // One of the two documents may be intact. The test leaves open whether that one is kept,
        // and asks for silence without a model and finite output with one.
        if (! engine.isModelLoaded (performance))
            for (float v : x)
                ASSERT_EQ (v, 0.0f);
        else
            for (float v : x)
                ASSERT_TRUE (std::isfinite (v));
    }
}

// Each row spoils at least one document. The swapped pair is well formed but has the wrong sizes,
// and string_weight puts a string ahead of the numbers in lin.bias, which also makes that array
// one element too long.
INSTANTIATE_TEST_SUITE_P (
    Documents, AmpEngineBadDocuments,
    ::testing::Values (BadDocument { "empty", "", "" },
                       BadDocument { "truncated", amptest::randomModel (48, 1).substring (0, 500), amptest::randomModel (32, 2) },
                       BadDocument { "not_json", "<xml/>", "{ \"state_dict\": 3 }" },
                       BadDocument { "swapped_sizes", amptest::randomModel (32, 1), amptest::randomModel (48, 2) },
                       BadDocument { "missing_key", amptest::randomModel (48, 1).replace ("lin.bias", "lin.biaz"), amptest::randomModel (32, 2) },
                       BadDocument { "string_weight", amptest::randomModel (48, 1), amptest::randomModel (32, 2).replace ("\"lin.bias\":[", "\"lin.bias\":[\"x\",") }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AmpEngine, NonFiniteModelOutputIsSilencedAndTheStateRecovers)
{
    // An infinite input reaching the model makes its state NaN (0 x inf). The engine silences
    // that block and resets the model, so the next block is clean again.
    auto engine = std::make_unique<Engine> (noPedal);
    // This model gives 0.25 for any finite input, so recovery can be checked as an exact value
    // from the first sample on.
    ASSERT_TRUE (engine->initialise (amptest::constantModel (48, 0.25f), amptest::constantModel (32, 0.25f), 96000.0));
    engine->setValue (0.5f, true);
    engine->prepare (96000.0, 64);

    std::vector<float> x (64, std::numeric_limits<float>::infinity());
    engine->process (tdsp::BufferView<float> (x.data(), 64));
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v));

    x.assign (64, 0.1f);
    engine->process (tdsp::BufferView<float> (x.data(), 64));
    for (float v : x)
        ASSERT_EQ (v, 0.25f);
}
