/*
 * Feeds the cabinet module impulses, sines, noise and silence in blocks of 480 samples and checks
 * what comes out, along with its gains and reported state. The expected responses are computed
 * from the built-in WAV resources or from generated noise, scaled by the module's own gains, and
 * compared sample by sample with a measured impulse response. Modules are made afresh in each
 * test. A change requested while one is running has to be settled before it is measured, since it
 * is prepared apart from the processing and then crossfaded in.
 */
#include <JuceHeader.h>
#include <BinaryData.h>
#include <gtest/gtest.h>

#include "dsp/cab/CabProcessor.h"

#include <thread>

namespace
{
constexpr int blockSize = 480;

qv::ImpulseResponse readBuiltIn (const char* data, int size)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, and the first flag leaves the resource bytes
    // uncopied. The second flag deletes the stream if no reader can be made. The data must be a
    // readable WAV, as the reader is used without a check.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    qv::ImpulseResponse ir;
    ir.samples.setSize (1, (int) reader->lengthInSamples);
    // The last two flags read the left channel and leave out the right, which suits the
    // one-channel buffer.
    reader->read (&ir.samples, 0, ir.samples.getNumSamples(), 0, true, false);
    ir.sampleRate = reader->sampleRate;
    return ir;
}

// Any choice not listed falls to the modern cabinet, so callers must pass one of the three
// built-in choices.
qv::ImpulseResponse builtIn (int choice)
{
    switch (choice)
    {
        case CabProcessor::vintageCab: return readBuiltIn (BinaryData::Gnarler_Vint_IR_v2_wav, BinaryData::Gnarler_Vint_IR_v2_wavSize);
        case CabProcessor::leadCab:    return readBuiltIn (BinaryData::Gnarler_Lead_IR_v4_wav, BinaryData::Gnarler_Lead_IR_v4_wavSize);
        default:                       return readBuiltIn (BinaryData::Gnarler_Modern_IR_v2_wav, BinaryData::Gnarler_Modern_IR_v2_wavSize);
    }
}

// What the module's impulse response must be at the response's own rate: the convolution normalises the
// response to 0.125 / sqrt (energy); the module adds its trim and rate compensation.
std::vector<float> expectedResponse (const qv::ImpulseResponse& ir, float moduleGain, int length)
{
    // The energy covers the whole response, even when length cuts the result short, because the
    // normalisation does too. Samples 3 and 4 have energy 25 and scale 0.125 / 5 = 0.025, giving
    // 0.075 and 0.1 before the module gain. A silent response would divide by zero.
    double energy = 0.0;
    for (int i = 0; i < ir.samples.getNumSamples(); ++i)
        energy += (double) ir.samples.getSample (0, i) * ir.samples.getSample (0, i);
    const auto scale = (float) (0.125 / std::sqrt (energy)) * moduleGain;
    // Starts as zeros, so a response shorter than length is expected to be followed by silence.
    std::vector<float> out ((size_t) length, 0.0f);
    for (int i = 0; i < juce::jmin (length, ir.samples.getNumSamples()); ++i)
        out[(size_t) i] = ir.samples.getSample (0, i) * scale;
    return out;
}

// Runs blocks through the module, pausing between them so the convolutions' background loader can
// deliver a new engine; returns channel 0 of the output.
std::vector<float> run (CabProcessor& cab, const std::function<float (int)>& input, int numSamples, int channels = 2, int pauseMs = 0)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // Whole blocks are run, so the output may be longer than asked for: 2048 samples take five
    // blocks and return 2400. The input function is then called with indices past numSamples, and
    // comparisons need a length of their own.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Every channel gets the same input, which is why channel 0 can stand for the result.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, input (start + i));
        cab.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
        if (pauseMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
    }
    return out;
}

// Lets a requested change take effect: silence in, with pauses, until the new engine has crossfaded in.
void settle (CabProcessor& cab, double rate)
{
    // Comes before the blocks so that the responses are ready for the processing to pick up.
    cab.prepareImpulseResponses();
    // At 48 kHz this is 19200 samples, or 40 blocks with at least 80 ms of pauses. The silence
    // also gives earlier input 0.4 s to ring out, so that it does not mix into the next
    // measurement.
    run (cab, [] (int) { return 0.0f; }, (int) (rate * 0.4), 2, 2);
}

// The output equals the impulse response only if nothing is still ringing or fading, so call
// settle or reset first when the module has been running with a signal. Index 0 of the result is
// the impulse itself, so any latency would show as a difference.
std::vector<float> impulseResponseOf (CabProcessor& cab, int length)
{
    return run (cab, [] (int i) { return i == 0 ? 1.0f : 0.0f; }, length);
}

// Both vectors must hold at least length samples; whatever lies beyond is ignored, such as the end
// of the last whole block.
float maxDifference (const std::vector<float>& a, const std::vector<float>& b, int length)
{
    float m = 0.0f;
    for (int i = 0; i < length; ++i)
        m = std::max (m, std::abs (a[(size_t) i] - b[(size_t) i]));
    return m;
}

float peak (const std::vector<float>& a)
{
    float m = 0.0f;
    for (auto v : a)
        m = std::max (m, std::abs (v));
    return m;
}
} // namespace

//==============================================================================
struct CompensationCase
{
    double rate;
    float compensation;
};

class CabCompensation : public testing::TestWithParam<CompensationCase> {};

TEST_P (CabCompensation, DefaultTrimAndRateCompensation)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->setSelectedImpulseResponse (CabProcessor::modernCab, true);
    cab->prepareToPlay (GetParam().rate, blockSize);

    EXPECT_NEAR (cab->getIrGainCompensation(), GetParam().compensation, 1.0e-4f);
    EXPECT_NEAR (cab->getTrimGain(), 1.7782794f, 1.0e-5f); // +5 dB
    EXPECT_DOUBLE_EQ ((double) cab->getModuleState().getProperty (CabProcessor::convolutionOutId), 5.0);
}

// The expected values are sqrt (96000 / rate): 48 kHz gives sqrt (2) = 1.4142136, 192 kHz gives
// sqrt (0.5) = 0.70710678, and 96 kHz needs no correction.
INSTANTIATE_TEST_SUITE_P (Rates, CabCompensation,
                          testing::Values (CompensationCase { 96000.0, 1.0f }, CompensationCase { 48000.0, 1.4142136f },
                                           CompensationCase { 44100.0, 1.4754309f }, CompensationCase { 192000.0, 0.70710678f },
                                           CompensationCase { 88200.0, 1.0432936f }));

// The trim can be set from either side: a write to the state changes the gain, and setTrimDB
// writes the state. At -100 dB the gain is exactly 0, not the 0.00001 that the decibel formula
// would give.
TEST (CabProcessor, TrimFollowsTheModuleStateAndMutesAtMinus100dB)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->getModuleState().setProperty (CabProcessor::convolutionOutId, 0.0, nullptr);
    EXPECT_FLOAT_EQ (cab->getTrimGain(), 1.0f);
    cab->setTrimDB (-100.0f);
    EXPECT_EQ (cab->getTrimGain(), 0.0f);
    EXPECT_DOUBLE_EQ ((double) cab->getModuleState().getProperty (CabProcessor::convolutionOutId), -100.0);
}

//==============================================================================
class CabBuiltInChoice : public testing::TestWithParam<int> {};

TEST_P (CabBuiltInChoice, GivesItsOwnResponse)
{
    const int choice = GetParam();
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->setSelectedImpulseResponse (choice, true);
    // At 96 kHz the rate compensation is 1 and the expected response needs no resampling, so the
    // two can be compared tap by tap.
    cab->prepareToPlay (96000.0, blockSize);
    EXPECT_EQ (cab->getAppliedImpulseResponse(), choice);

    const int length = 4096;
    const auto response = impulseResponseOf (*cab, length);
    const auto gain = cab->getTrimGain() * cab->getIrGainCompensation();

    for (const auto other : { (int) CabProcessor::modernCab, (int) CabProcessor::vintageCab, (int) CabProcessor::leadCab })
    {
        const auto expected = expectedResponse (builtIn (other), gain, length);
        const auto difference = maxDifference (response, expected, length);
        // The chosen cabinet must match within 0.1 % of the peak, while the other two must be off
        // by more than 5 %. The second check shows that a match really tells the cabinets apart.
        if (other == choice)
            EXPECT_LT (difference, 1.0e-3f * peak (expected)) << "choice " << choice;
        else
            EXPECT_GT (difference, 0.05f * peak (expected)) << "choice " << choice << " sounds like " << other;
    }
}

INSTANTIATE_TEST_SUITE_P (Cabinets, CabBuiltInChoice,
                          testing::Values ((int) CabProcessor::modernCab, (int) CabProcessor::vintageCab, (int) CabProcessor::leadCab));

TEST (CabProcessor, ChoiceOneCrossfadesToTheInputAndBackToTheCabinet)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, blockSize);
    const auto before = impulseResponseOf (*cab, 2048);

    cab->setSelectedImpulseResponse (CabProcessor::noCab);
    auto sine = [] (int i) { return 0.5f * (float) std::sin (0.05 * i); };
    // At 48 kHz the crossfade takes 2400 samples, which is five blocks; the sixth block makes sure
    // it has ended before the state is read.
    run (*cab, sine, 2400 + blockSize); // the 0.05 s crossfade
    EXPECT_EQ (cab->getAppliedImpulseResponse(), (int) CabProcessor::noCab);
    EXPECT_TRUE (cab->isBypassed());

    const auto passed = run (*cab, sine, 4 * blockSize);
    // Compared without tolerance, since the input has to pass untouched. The index starts at 0
    // again in each run, so sine (i) is what this run was fed.
    for (int i = 0; i < (int) passed.size(); ++i)
        ASSERT_EQ (passed[(size_t) i], sine (i)) << i;

    // Back to the cabinet: the same response as before (the convolutions kept it).
    cab->setSelectedImpulseResponse (CabProcessor::modernCab);
    // Besides completing the crossfade, the silence lets the sine die away before the impulse is
    // measured.
    settle (*cab, 48000.0);
    EXPECT_FALSE (cab->isBypassed());
    EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), before, 2048), 1.0e-3f * peak (before));
}

TEST (CabProcessor, SwitchingBetweenCabinetsWhileRunning)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (96000.0, blockSize);
    const auto gain = cab->getTrimGain() * cab->getIrGainCompensation();

    // leadCab comes twice, so a cabinet that has been left is also checked when it is chosen
    // again.
    for (const auto choice : { (int) CabProcessor::leadCab, (int) CabProcessor::vintageCab, (int) CabProcessor::modernCab, (int) CabProcessor::leadCab })
    {
        cab->setSelectedImpulseResponse (choice);
        settle (*cab, 96000.0);
        EXPECT_EQ (cab->getAppliedImpulseResponse(), choice);
        const auto expected = expectedResponse (builtIn (choice), gain, 2048);
        EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), expected, 2048), 1.0e-3f * peak (expected)) << choice;
    }
}

//==============================================================================
namespace
{
// The fixed seed makes the noise repeatable, and the envelope falls to exp (-6), about 0.0025, at
// the end. Both channels draw from one generator in turn, so they differ and a mix-up of channels
// would change the result.
qv::ImpulseResponse decayingNoise (int length, double rate, int seed)
{
    juce::Random random (seed);
    qv::ImpulseResponse ir;
    ir.samples.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ir.samples.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.0f * (float) i / (float) length));
    ir.sampleRate = rate;
    return ir;
}
} // namespace

TEST (CabProcessor, CustomResponseReplacesAndRestores)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (96000.0, blockSize);
    const auto gain = cab->getTrimGain() * cab->getIrGainCompensation();
    const auto modern = impulseResponseOf (*cab, 2048);

    const auto custom = decayingNoise (1500, 96000.0, 1);
    ASSERT_TRUE (cab->setExternalImpulseResponse (custom.samples, custom.sampleRate));
    EXPECT_TRUE (cab->hasCustomImpulseResponse());
    // Storing a custom response does not select it here; the choice is requested separately.
    cab->setSelectedImpulseResponse (CabProcessor::customCab);
    settle (*cab, 96000.0);
    EXPECT_EQ (cab->getAppliedImpulseResponse(), (int) CabProcessor::customCab);

    // A two-channel response: both convolutions use its first channel.
    auto expected = expectedResponse (custom, gain, 2048);
    EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), expected, 2048), 1.0e-3f * peak (expected));

    // A new custom response replaces the sounding one without a new request.
    const auto second = decayingNoise (800, 96000.0, 2);
    ASSERT_TRUE (cab->setExternalImpulseResponse (second.samples, second.sampleRate));
    settle (*cab, 96000.0);
    expected = expectedResponse (second, gain, 2048);
    EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), expected, 2048), 1.0e-3f * peak (expected));

    // Refused responses keep the previous one.
    juce::AudioBuffer<float> withNan (1, 10);
    withNan.clear();
    // One bad sample is enough for the whole response to be refused. The next two calls try a rate
    // of zero and an empty buffer.
    withNan.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (cab->setExternalImpulseResponse (withNan, 48000.0));
    EXPECT_FALSE (cab->setExternalImpulseResponse (second.samples, 0.0));
    EXPECT_FALSE (cab->setExternalImpulseResponse (juce::AudioBuffer<float>(), 48000.0));
    const auto kept = cab->getCustomImpulseResponse();
    EXPECT_EQ (kept.sampleRate, 96000.0);
    ASSERT_EQ (kept.samples.getNumSamples(), 800);
    // Looks at the second channel on purpose: it is kept and handed back although the convolutions
    // use the first.
    EXPECT_EQ (kept.samples.getSample (1, 5), second.samples.getSample (1, 5)); // as given, not normalised

    // Back to the first cabinet.
    cab->setSelectedImpulseResponse (CabProcessor::modernCab);
    settle (*cab, 96000.0);
    EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), modern, 2048), 1.0e-3f * peak (modern));
}

// The limit counts in the response's own rate: three seconds at 44.1 kHz are cut to 44100 samples.
// The module needs no prepareToPlay for this.
TEST (CabProcessor, CustomResponseKeepsAtMostOneSecond)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    const auto longIr = decayingNoise (3 * 44100, 44100.0, 3);
    ASSERT_TRUE (cab->setExternalImpulseResponse (longIr.samples, longIr.sampleRate));
    EXPECT_EQ (cab->getCustomImpulseResponse().samples.getNumSamples(), 44100);
}

// The request is still reported as applied, but with nothing to load the earlier response goes on
// sounding and the module is not bypassed. A caller can't conclude from the applied choice that a
// custom response exists.
TEST (CabProcessor, CustomChoiceWithoutCustomResponseKeepsTheSoundingCabinet)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, blockSize);
    const auto modern = impulseResponseOf (*cab, 2048);

    cab->setSelectedImpulseResponse (CabProcessor::customCab);
    settle (*cab, 48000.0);
    EXPECT_EQ (cab->getAppliedImpulseResponse(), (int) CabProcessor::customCab);
    EXPECT_FALSE (cab->isBypassed());
    EXPECT_LT (maxDifference (impulseResponseOf (*cab, 2048), modern, 2048), 1.0e-3f * peak (modern));
}

TEST (CabProcessor, MonoBufferRunsOnlyTheLeftConvolution)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, blockSize);
    const auto stereo = impulseResponseOf (*cab, 1024);
    // Clears what the stereo run left behind, so that the mono run starts from the same silent
    // state.
    cab->reset();
    const auto mono = run (*cab, [] (int i) { return i == 0 ? 1.0f : 0.0f; }, 1024, 1);
    EXPECT_LT (maxDifference (mono, stereo, 1024), 1.0e-6f);
}

//==============================================================================
TEST (CabProcessor, SwitchingFromNoCabinetToACabinetIsClickFree)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, blockSize);

    auto sine = [] (int i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / 48000.0); };
    // run counts its input from 0 each time, so the position carries the phase from call to call.
    // Without it the tone would jump between calls, and that jump would be measured as a click.
    int position = 0;
    auto next = [&] (int numSamples, int pauseMs = 0)
    {
        auto out = run (*cab, [&] (int i) { return sine (position + i); }, numSamples, 2, pauseMs);
        position += numSamples;
        return out;
    };

    // 9600 samples are 0.2 s, well beyond the 0.05 s crossfade, so the module is steady before and
    // after the switch to no cabinet.
    next (9600);
    cab->setSelectedImpulseResponse (CabProcessor::noCab);
    next (9600);
    ASSERT_TRUE (cab->isBypassed());

    // The convolutions still hold the cabinet, so the crossfade back is the only transition.
    cab->setSelectedImpulseResponse (CabProcessor::modernCab);
    const auto out = next (24000, 1);
    EXPECT_FALSE (cab->isBypassed());

    float largestStep = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
    // A 110 Hz tone moves at most 2 pi 110 / 48000 of its peak per sample; a wiped convolution history
    // would drop the output by about its whole peak in one sample.
    EXPECT_LT (largestStep, 0.1f * peak (out));
}

//==============================================================================
TEST (CabProcessor, InputSilenceFadesOutOverATenthOfASecondThenPassesTheInput)
{
    std::atomic<bool> silent { false };
    auto faded = CabProcessor::createWithBuiltInCabinets();
    auto reference = CabProcessor::createWithBuiltInCabinets();
    // The module reads the flag through this pointer, so the flag must outlive it; silent is
    // declared first and is therefore destroyed last.
    faded->fadeOutFlag = &silent;
    faded->fadeOutTimeSeconds = 0.1;
    faded->prepareToPlay (48000.0, blockSize);
    reference->prepareToPlay (48000.0, blockSize);

    juce::Random random (7);
    std::vector<float> noise (48000);
    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;
    auto input = [&] (int i) { return noise[(size_t) i % noise.size()]; };

    // Both modules get the same noise up to this point, so their convolution histories agree and
    // the reference shows what the other would give without the fade.
    run (*faded, input, 4800);
    run (*reference, input, 4800);
    silent = true;
    const auto fadedOut = run (*faded, [&] (int i) { return input (4800 + i); }, 9600);
    const auto referenceOut = run (*reference, [&] (int i) { return input (4800 + i); }, 9600);

    const int fadeLength = 4800; // 0.1 s at 48 kHz
    // 37 shares no factor with the block size of 480, so the checked samples fall at changing
    // places within the blocks.
    for (int i = 0; i < fadeLength; i += 37)
    {
        // The ramp has already moved one step at the first sample: i = 0 gives 1 - 1 / 4800, and i
        // = 4799 would reach exactly 0.
        const auto ramp = 1.0f - (float) (i + 1) / (float) fadeLength;
        ASSERT_NEAR (fadedOut[(size_t) i], referenceOut[(size_t) i] * ramp, 1.0e-4f) << i;
    }
    // Faded out: the module does no work and passes its input unchanged.
    for (int i = fadeLength; i < 9600; ++i)
        ASSERT_EQ (fadedOut[(size_t) i], input (4800 + i)) << i;

    // Input again: processed at full level from the next block.
    silent = false;
    // Goes on at 14400 = 4800 + 9600, where the last run stopped. The check only asks that the
    // output differs from the input again, as the reference was not run further.
    const auto resumed = run (*faded, [&] (int i) { return input (14400 + i); }, blockSize);
    float differs = 0.0f;
    for (int i = 0; i < blockSize; ++i)
        differs = std::max (differs, std::abs (resumed[(size_t) i] - input (14400 + i)));
    EXPECT_GT (differs, 0.01f);
}
