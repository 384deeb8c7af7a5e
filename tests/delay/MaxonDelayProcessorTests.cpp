/*
 * Checks the Maxon delay module from outside: its parameters, tempo sync, routing, bypass, saved
 * state and stability. Most tests drive a DelayRig, which owns a parameter tree and a tempo, sends
 * signals through processBlock, and then read either the output or the values the inner DSP
 * reports. Routing tests run the same signal through a bare MaxonDelayDSP set to the module's
 * start values and expect the module to match it up to a fixed gain. Parameters are mostly set
 * before prepare(), so that the module starts on them; tests that change them afterwards look at
 * the glide, fade or tempo handling. Sample counts in the tests follow from the 48 kHz rate, so
 * changing the rate means working them out again.
 */
#include <JuceHeader.h>

#include "dsp/delay/MaxonDelayDSP.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "common/NullProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using qv::MaxonDelayProcessor;

namespace
{
// Just enough of a processor to own a parameter tree like the product's.
using ParameterHost = tessiktest::NullProcessor;

juce::AudioProcessorValueTreeState::ParameterLayout delayLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The loop variable is a non-const reference because each parameter is moved out of the
    // returned collection into the layout, which then owns it.
    for (auto& parameter : MaxonDelayProcessor::getParameters (true))
        layout.add (std::move (parameter));
    return layout;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// A file that cannot be read leaves the block empty; the size check in the round-trip test would
// report that.
juce::MemoryBlock delayXml()
{
    juce::MemoryBlock block;
    juce::File (TESSIK_SOURCE_DIR).getChildFile ("resources/modules/Delay.xml").loadFileAsData (block);
    return block;
}

// Owns everything the module needs to live. The constructor only builds the module and sets its
// channels; a test calls prepare() itself, after setting the parameters the module should start
// with.
struct DelayRig
{
    explicit DelayRig (int numInputs = 2, int numOutputs = 2)
    {
        delay = std::make_unique<MaxonDelayProcessor> (parameters, tempo);
        setChannels (numInputs, numOutputs);
    }

    void setChannels (int numInputs, int numOutputs)
    {
        // One input and one output bus are asked for. With three inputs the canonical set is left,
        // right and centre, so the module's third input is channel 2 of the buffer.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputs));
        EXPECT_TRUE (delay->setBusesLayout (layout));
    }

    // Takes the value in the parameter's own units, such as 340 for milliseconds, and normalises
    // it, because setValueNotifyingHost() expects 0 to 1. The id must be one that delayLayout()
    // added.
    void set (const juce::ParameterID& id, float value)
    {
        auto* p = parameters.getParameter (id.getParamID());
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void prepare (double sampleRate = rate, int maxBlock = blockSize) { delay->prepareToPlay (sampleRate, maxBlock); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        delay->processBlock (buffer, midi);
    }

    // Runs a whole signal through the module in blocks; returns the output channels.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int block = blockSize)
    {
        // processBlock() works in place, so the buffer needs room for whichever side has more
        // channels. A rig with three inputs and two outputs gets three, and the returned buffer
        // has three as well.
        const int channels = juce::jmax (delay->getTotalNumInputChannels(), delay->getTotalNumOutputChannels());
        juce::AudioBuffer<float> out (channels, input.getNumSamples());
        out.clear();
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            // The last block may be shorter: 20000 samples in blocks of 256 make 78 full blocks,
            // or 19968 samples, and one of 32.
            const int n = juce::jmin (block, input.getNumSamples() - start);
            juce::AudioBuffer<float> chunk (channels, n);
            chunk.clear();
            // If the input has fewer channels than the module, the others stay silent from the
            // clear above.
            for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
                chunk.copyFrom (ch, 0, input, ch, start, n);
            process (chunk);
            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, start, chunk, ch, 0, n);
        }
        return out;
    }

    // The order of these members matters. The tree needs the host, and the module works with the
    // tree and the tempo, so it is declared last and destroyed first.
    ParameterHost host;
    juce::AudioProcessorValueTreeState parameters { host, nullptr, "PARAMETERS", delayLayout() };
    std::atomic<double> tempo { 120.0 };
    std::unique_ptr<MaxonDelayProcessor> delay;
};

// The noise lies within -0.5 to 0.5 and is followed by silence up to the length, so burst must not
// exceed length. One generator fills the channels in turn, which makes them differ, while the same
// seed gives the same signal on every call.
juce::AudioBuffer<float> noiseBurst (int channels, int length, int burst, unsigned seed)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < burst; ++i)
            b.setSample (ch, i, noise (rng));
    return b;
}

// A DSP set up with the module's start values, to compare the module's routing against.
void configureLikeTheModule (MaxonDelayDSP& dsp, bool pingPong)
{
    dsp.setCutoffFrequencyHz (2500.0f);
    dsp.setStaticLowPassFrequencyHz (2700.0f); // the 2720 default snapped to its 50 Hz steps
    dsp.setHighPassFrequencyHz (100.0f);
    dsp.setWidthAmount (0.8f);
    dsp.setPingPongOffsetDB (-2.0f);
    dsp.setPingPongRightOffsetDB (-3.0f);
    // The module maps its default 35 percent to 0.35 times 0.81, or 0.2835, as the feedback test
    // checks.
    dsp.setFeedbackAmount (0.35f * 0.81f);
    dsp.setDelayTimeMilliseconds (340.0f);
    dsp.setPingPongMode (pingPong);
    // Full mix with the dry signal 200 dB down leaves only the delayed sound, since the module
    // adds no dry signal of its own. The level and the output trim are not part of this set-up, so
    // the tests multiply them in.
    dsp.setMixAmount (1.0f);
    dsp.setDryGainOffsetDB (-200.0f);
    dsp.prepareToPlay (rate, blockSize);
    dsp.reset(); // as the module's preparation does
}

double peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}
} // namespace

// The table has a pattern. Every third entry from 0 doubles the time: 125, 250, 500, 1000 and 2000
// ms at 120 bpm. After each of the first four comes one and a half times its value, then two
// thirds of the next one. Times scale inversely with the tempo, so note 4 goes from 375 ms at 120
// bpm to 375 * 120 / 90 = 500 ms at 90 bpm.
TEST (MaxonDelayProcessor, NoteValuesGiveTheirDelayAtTheTempo)
{
    const struct { int note; double bpm; double ms; } cases[] = {
        { 0, 120.0, 125.0 }, { 1, 120.0, 187.5 }, { 2, 120.0, 166.6667 }, { 3, 120.0, 250.0 }, { 4, 120.0, 375.0 },
        { 5, 120.0, 333.3333 }, { 6, 120.0, 500.0 }, { 7, 120.0, 750.0 }, { 8, 120.0, 666.6667 }, { 9, 120.0, 1000.0 },
        { 10, 120.0, 1500.0 }, { 11, 120.0, 1333.3333 }, { 12, 120.0, 2000.0 },
        { 4, 90.0, 500.0 }, { 12, 40.0, 6000.0 }, { 12, 60.0, 4000.0 },
    };
    // Stops the test before the loop indexes noteChoices, which it does up to 12.
    ASSERT_EQ (MaxonDelayProcessor::noteChoices.size(), 13);

    DelayRig rig;
    rig.prepare();
    rig.set (MaxonDelayProcessor::DELAY_SYNC_ID, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << MaxonDelayProcessor::noteChoices[c.note] << " at " << c.bpm << " bpm");
        EXPECT_NEAR (MaxonDelayProcessor::syncedDelayMilliseconds (c.note, c.bpm), c.ms, 1.0e-3);

        rig.set (MaxonDelayProcessor::DELAY_NOTE_ID, (float) c.note);
        rig.tempo = c.bpm;
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        rig.process (block);
        // The getter gives the time aimed for, so a block of 64 samples is enough here even though
        // the delay takes much longer to glide to it.
        EXPECT_NEAR (rig.delay->getDSP().getDelayTimeMilliseconds(), c.ms, 1.0e-3);
    }
}

TEST (MaxonDelayProcessor, FreeTimeIgnoresTheTempoAndStartsWithoutGlide)
{
    DelayRig rig;
    rig.prepare();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    rig.process (block);
    // "Delay-Time" defaults to 340 ms: 16320 samples at 48 kHz from the first block on.
    EXPECT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 340.0f);
    EXPECT_EQ (rig.delay->getDSP().getCurrentDelaySamples(), 16320.0f);
    EXPECT_EQ (rig.delay->getDSP().getDelayGlideSamplesRemaining(), 0);

    rig.tempo = 77.0;
    rig.process (block);
    EXPECT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 340.0f);

    // 250 ms to 500 ms glides over 0.08 s.
    rig.set (MaxonDelayProcessor::DELAY_TIME_ID, 250.0f);
    // 4000 samples are more than the 3840 of the glide (0.08 s at 48 kHz), so the delay has
    // settled on 250 ms, or 12000 samples, before the next change.
    juce::AudioBuffer<float> longBlock (2, 4000);
    longBlock.clear();
    rig.process (longBlock);
    ASSERT_EQ (rig.delay->getDSP().getCurrentDelaySamples(), 12000.0f);
    rig.set (MaxonDelayProcessor::DELAY_TIME_ID, 500.0f);
    // One sample short of the 3840, to show that exactly one remains and that the single sample
    // after it lands on 24000 with no rounding left over.
    juce::AudioBuffer<float> glide (2, 3839);
    glide.clear();
    rig.process (glide);
    EXPECT_EQ (rig.delay->getDSP().getDelayGlideSamplesRemaining(), 1);
    juce::AudioBuffer<float> last (2, 1);
    last.clear();
    rig.process (last);
    EXPECT_EQ (rig.delay->getDSP().getCurrentDelaySamples(), 24000.0f);
}

TEST (MaxonDelayProcessor, TempoChangeReachesTheSyncedDelayInTheBlockThatSeesIt)
{
    DelayRig rig;
    rig.set (MaxonDelayProcessor::DELAY_SYNC_ID, 1.0f);
    rig.set (MaxonDelayProcessor::DELAY_NOTE_ID, 6.0f); // 1/4
    rig.prepare();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    rig.process (block);
    EXPECT_FLOAT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 500.0f);

    // A quarter note lasts 60000 / bpm milliseconds, so 100 bpm gives 600 ms. One block must be
    // enough to take it over, with no parameter change to trigger it.
    rig.tempo = 100.0;
    rig.process (block);
    EXPECT_FLOAT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 600.0f);
    EXPECT_EQ (rig.delay->getLastTempoBpm(), 100.0);
}

// Each unusable tempo gets a fresh rig. No block has run when the tempo turns bad, so the module
// must already hold 120 bpm before its first block.
TEST (MaxonDelayProcessor, UnusableTempoKeepsTheLastValidDelay)
{
    for (double bad : { 0.0, -120.0, std::nan (""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bad);
        DelayRig rig;
        rig.set (MaxonDelayProcessor::DELAY_SYNC_ID, 1.0f);
        rig.set (MaxonDelayProcessor::DELAY_NOTE_ID, 6.0f);
        rig.prepare();
        // One second of signal with the noise at its start, so the echo after 500 ms, at sample
        // 24000, falls inside the output checked below.
        auto input = noiseBurst (2, 48000, 2000, 5);

        rig.tempo = bad;
        const auto out = rig.run (input);
        EXPECT_FLOAT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 500.0f);
        EXPECT_EQ (rig.delay->getLastTempoBpm(), 120.0);

        // Changing the note while the tempo is unusable still uses the last valid tempo.
        rig.set (MaxonDelayProcessor::DELAY_NOTE_ID, 3.0f); // 1/8
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        rig.process (block);
        EXPECT_FLOAT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 250.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
        EXPECT_GT (peakOf (out, 0), 0.001) << "the echo is still there";

        // A valid tempo is taken over again.
        rig.tempo = 60.0;
        // The note is still 1/8 here, so 60 bpm gives 500 ms, twice the 250 ms it had at the kept
        // 120 bpm.
        rig.process (block);
        EXPECT_FLOAT_EQ (rig.delay->getDSP().getDelayTimeMilliseconds(), 500.0f);
    }
}

// The rig is never prepared and processes nothing, so the feedback has to reach the DSP through
// the parameter change itself. 100 percent maps to 0.81, which keeps the loop gain below one.
TEST (MaxonDelayProcessor, FeedbackAndLevelMapping)
{
    const struct { float percent; float feedback; } feedbacks[] = { { 0.0f, 0.0f }, { 35.0f, 0.2835f }, { 100.0f, 0.81f } };
    DelayRig rig;
    for (const auto& c : feedbacks)
    {
        rig.set (MaxonDelayProcessor::DELAY_FEEDBACK_ID, c.percent);
        EXPECT_NEAR (rig.delay->getDSP().getFeedbackAmount(), c.feedback, 1.0e-6f) << c.percent;
    }

    rig.set (MaxonDelayProcessor::DELAY_LEVEL_ID, 35.0f);
    EXPECT_FLOAT_EQ (rig.delay->getDelayLevel(), 0.35f);
    EXPECT_NEAR (rig.delay->getDelayLevel() * MaxonDelayProcessor::outputTrim, 0.312, 0.0005);
}

TEST (MaxonDelayProcessor, StereoOutputIsTheDelayTimesTheLevel)
{
    DelayRig rig (2, 2);
    rig.set (MaxonDelayProcessor::DELAY_PINGPONG_ID, 0.0f);
    rig.prepare();
    const auto input = noiseBurst (2, 20000, 3000, 9);
    const auto out = rig.run (input);

    MaxonDelayDSP reference;
    configureLikeTheModule (reference, false);
    auto expected = input;
    // The reference works in place and gets the same block lengths as the module, so both go
    // through the same steps.
    for (int start = 0; start < expected.getNumSamples(); start += blockSize)
        reference.process (expected.getWritePointer (0, start), expected.getWritePointer (1, start),
                           juce::jmin (blockSize, expected.getNumSamples() - start));

    const float gain = 0.35f * MaxonDelayProcessor::outputTrim; // level 35: about 0.312
    // Without this, two silent signals would pass the comparison. The delay is 16320 samples, so
    // the echo of the 3000-sample burst ends at 19320, inside the 20000 rendered.
    ASSERT_GT (peakOf (expected, 0), 0.01);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR (out.getSample (ch, i), expected.getSample (ch, i) * gain, 1.0e-6f) << ch << ", " << i;
}

TEST (MaxonDelayProcessor, PingPongIsFedFromTheThirdInput)
{
    DelayRig rig (3, 2);
    ASSERT_TRUE (rig.delay->getIsPingPong()); // "Delay-Ping-Pong" defaults to on
    rig.prepare();

    // Channels 0 and 1 carry loud noise the delay must not hear; channel 2 the mono signal.
    auto input = noiseBurst (3, 40000, 40000, 4);
    auto mono = noiseBurst (1, 40000, 2000, 12);
    // Replaces the whole third channel, so its only sound is the 2000-sample burst, while channels
    // 0 and 1 stay noisy to the end. Any leak from them would break the match below.
    input.copyFrom (2, 0, mono, 0, 0, 40000);
    const auto out = rig.run (input);

    MaxonDelayDSP reference;
    configureLikeTheModule (reference, true);
    // 40000 samples hold two delay times (32640) and the burst after them, so the comparison
    // covers a repeat as well as the first echo.
    juce::AudioBuffer<float> expected (2, 40000);
    // In ping-pong mode both DSP channels are fed the same mono signal, scaled by the module's
    // input gain, so the reference gets it that way too.
    for (int ch = 0; ch < 2; ++ch)
        expected.copyFrom (ch, 0, mono.getReadPointer (0), 40000, MaxonDelayProcessor::pingPongInputGain);
    for (int start = 0; start < 40000; start += blockSize)
        reference.process (expected.getWritePointer (0, start), expected.getWritePointer (1, start), juce::jmin (blockSize, 40000 - start));

    const float gain = 0.35f * MaxonDelayProcessor::outputTrim;
    ASSERT_GT (peakOf (expected, 1), 0.01);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 40000; ++i)
            ASSERT_NEAR (out.getSample (ch, i), expected.getSample (ch, i) * gain, 1.0e-6f) << ch << ", " << i;
}

TEST (MaxonDelayProcessor, MonoLayoutIgnoresPingPong)
{
    // Each render builds its own rig with the same noise, so nothing carries over and the results
    // can be compared for exact equality.
    auto render = [] (bool pingPong) {
        DelayRig rig (1, 1);
        rig.set (MaxonDelayProcessor::DELAY_PINGPONG_ID, pingPong ? 1.0f : 0.0f);
        rig.prepare();
        return rig.run (noiseBurst (1, 20000, 2000, 2));
    };
    const auto withPingPong = render (true);
    const auto without = render (false);
    EXPECT_GT (peakOf (without, 0), 0.01);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (withPingPong.getSample (0, i), without.getSample (0, i)) << i;
    // Nothing before the delay: the path carries no dry signal.
    EXPECT_LT (withPingPong.getMagnitude (0, 0, 16000), 1.0e-6f);
}

TEST (MaxonDelayProcessor, PingPongSwitchGoesThroughTheInputFade)
{
    DelayRig rig (3, 2);
    rig.set (MaxonDelayProcessor::DELAY_PINGPONG_ID, 0.0f);
    rig.prepare();
    // Blocks of 100 divide the 2400-sample fade evenly, so the loops below can count its end
    // exactly. A block size that did not divide it would overshoot.
    juce::AudioBuffer<float> block (3, 100);
    block.clear();
    rig.process (block);
    ASSERT_FALSE (rig.delay->getDSP().isPingPongActive());

    rig.set (MaxonDelayProcessor::DELAY_PINGPONG_ID, 1.0f);
    EXPECT_TRUE (rig.delay->getIsPingPong()); // the routing switches at the next block
    int samples = 0;
    // The limit of 10000 samples makes a fade that never ends fail the test instead of hanging it.
    while (! rig.delay->getDSP().isPingPongActive() && samples < 10000)
    {
        block.clear();
        rig.process (block);
        samples += 100;
    }
    EXPECT_EQ (samples, 2400); // 0.05 s of fade-out at 48 kHz
    EXPECT_FALSE (rig.delay->getDSP().getIsDoneFading());
    // The counter goes on from the fade-out, so 4800 is the sum of both fades.
    while (! rig.delay->getDSP().getIsDoneFading() && samples < 10000)
    {
        block.clear();
        rig.process (block);
        samples += 100;
    }
    EXPECT_EQ (samples, 4800); // and as long a fade-in
}

TEST (MaxonDelayProcessor, DelayOffCrossfadesToSilenceAndStartsEmptyWhenBackOn)
{
    DelayRig rig (2, 2);
    rig.set (MaxonDelayProcessor::DELAY_PINGPONG_ID, 0.0f);
    rig.set (MaxonDelayProcessor::DELAY_TIME_ID, 100.0f); // 4800 samples
    rig.set (MaxonDelayProcessor::DELAY_FEEDBACK_ID, 80.0f);
    rig.prepare();
    auto* bypass = rig.delay->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_LT (bypass->getValue(), 0.5f);

    // Echoes circulating.
    auto out = rig.run (noiseBurst (2, 12000, 2000, 3));
    // With a delay of 4800 samples the first echo runs from 4800 to 6800 and the second from 9600
    // to 11600. Sound in this window therefore shows that the feedback is at work.
    ASSERT_GT (out.getMagnitude (0, 9600, 2400), 0.01f);

    rig.set (MaxonDelayProcessor::DELAY_POWER_ID, 0.0f);
    // The bypass parameter is the inverse of the power switch: power off reads as bypassed.
    EXPECT_GE (bypass->getValue(), 0.5f);
    // These 2400 samples are the whole crossfade, so the next run starts fully off. That run is
    // fed noise, and exact zeros show that no dry signal passes either.
    auto fading = rig.run (noiseBurst (2, 2400, 2400, 8));
    EXPECT_GT (fading.getMagnitude (0, 0, 1200), 0.0f) << "the crossfade takes 0.05 s";
    auto off = rig.run (noiseBurst (2, 9600, 9600, 6));
    EXPECT_EQ (off.getMagnitude (0, 0, 9600), 0.0f);
    EXPECT_EQ (off.getMagnitude (1, 0, 9600), 0.0f);

    // Back on: the memory was cleared, so silence in gives silence out.
    rig.set (MaxonDelayProcessor::DELAY_POWER_ID, 1.0f);
    EXPECT_LT (bypass->getValue(), 0.5f);
    // Two and a half delay times of silence, long enough for anything left in the memory to come
    // out.
    juce::AudioBuffer<float> quiet (2, 12000);
    quiet.clear();
    auto on = rig.run (quiet);
    EXPECT_EQ (on.getMagnitude (0, 0, 12000), 0.0f);

    // And the delay works again.
    auto again = rig.run (noiseBurst (2, 12000, 2000, 1));
    EXPECT_GT (again.getMagnitude (0, 4000, 6000), 0.01f);
}

TEST (MaxonDelayProcessor, ResetClearsTheEchoes)
{
    DelayRig rig;
    rig.set (MaxonDelayProcessor::DELAY_FEEDBACK_ID, 90.0f);
    rig.prepare();
    // Only 8000 samples run, fewer than the 16320 of the delay, so at the reset the burst is still
    // inside the memory. The 40000 quiet samples after it would bring it out if it had stayed
    // there.
    rig.run (noiseBurst (2, 8000, 2000, 3));
    rig.delay->reset();
    juce::AudioBuffer<float> quiet (2, 40000);
    quiet.clear();
    const auto out = rig.run (quiet);
    EXPECT_EQ (out.getMagnitude (0, 0, 40000), 0.0f);
}

TEST (MaxonDelayProcessor, DelayXmlReachesTheDSPAndRoundTrips)
{
    DelayRig rig;
    const auto xml = delayXml();
    // Also catches a file that was not found, which would arrive here as an empty block.
    ASSERT_EQ (xml.getSize(), 413u);
    rig.delay->setStateInformation (xml.getData(), (int) xml.getSize());

    const auto& dsp = rig.delay->getDSP();
    // The two cutoffs differ from the defaults of 2500 and 2700, so they prove that the file was
    // applied. The other four values equal their defaults and would read the same without it.
    EXPECT_FLOAT_EQ (dsp.getCutoffFrequencyHz(), 2800.0f);
    EXPECT_FLOAT_EQ (dsp.getStaticLowPassFrequencyHz(), 3400.0f);
    EXPECT_FLOAT_EQ (dsp.getHighPassFrequencyHz(), 100.0f);
    EXPECT_FLOAT_EQ (dsp.getWidthAmount(), 0.8f);
    EXPECT_NEAR (dsp.getPingPongGain(), std::pow (10.0f, -2.0f / 20.0f), 1.0e-6f);
    EXPECT_NEAR (dsp.getPingPongRightGain(), std::pow (10.0f, -3.0f / 20.0f), 1.0e-6f);

    // The saved state is a document of the same form with the same values (the tree keeps -2 dB
    // where the file spells the float as -1.99999988079071).
    juce::MemoryBlock saved;
    rig.delay->getStateInformation (saved);
    const auto text = saved.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MaxonDelayDevParams>\r\n"));
    EXPECT_TRUE (text.endsWith ("</MaxonDelayDevParams>\r\n"));
    const auto savedXml = juce::parseXML (text);
    const auto fileXml = juce::parseXML (xml.toString());
    ASSERT_NE (savedXml, nullptr);
    ASSERT_NE (fileXml, nullptr);
    ASSERT_EQ (savedXml->getNumChildElements(), fileXml->getNumChildElements());
    // Children are compared by position, so the saved state must keep the order of the file as
    // well as its values.
    for (int i = 0; i < fileXml->getNumChildElements(); ++i)
    {
        const auto* a = savedXml->getChildElement (i);
        const auto* b = fileXml->getChildElement (i);
        EXPECT_EQ (a->getStringAttribute ("id"), b->getStringAttribute ("id"));
        EXPECT_NEAR (a->getDoubleAttribute ("value"), b->getDoubleAttribute ("value"), 1.0e-6);
    }
}

TEST (MaxonDelayProcessor, StateAfterConstructionHoldsTheLayoutDefaults)
{
    DelayRig rig;
    juce::MemoryBlock saved;
    rig.delay->getStateInformation (saved);
    const auto text = saved.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MaxonDelayDevParams>\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const struct { const char* id; double value; } expected[] = {
        { "Delay-Cutoff", 2500.0 }, { "Delay-High-Pass", 100.0 }, { "Delay-Ping-Pong-Offset", -2.0 },
        // 2720 lies off the 50 Hz steps of its range; the tree holds it snapped to 2700.
        { "Delay-Ping-Pong-Right-Offset", -3.0 }, { "Delay-Static-Cutoff", 2700.0 }, { "Delay-Width", 0.8 },
    };
    // Keeps the index into expected within its six entries. The ids are compared in order, which
    // here is alphabetical.
    ASSERT_EQ (xml->getNumChildElements(), 6);
    int i = 0;
    for (auto* param : xml->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_EQ (param->getStringAttribute ("id"), expected[i].id);
        EXPECT_NEAR (param->getDoubleAttribute ("value"), expected[i].value, 1.0e-6);
        ++i;
    }
}

TEST (MaxonDelayProcessor, ForeignOrBrokenStateIsIgnored)
{
    DelayRig rig;
    const auto xml = delayXml();
    // Loading the file first gives a cutoff of 2800, which is neither the default 2500 nor the 600
    // in the foreign document. Both a wrong load and a fall back to the defaults would show.
    rig.delay->setStateInformation (xml.getData(), (int) xml.getSize());

    const juce::String others[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Wendrel93ReverbDevParams>\r\n  <PARAM id=\"Delay-Cutoff\" value=\"600.0\"/>\r\n</Wendrel93ReverbDevParams>\r\n",
        "not xml at all <<<",
        "<MaxonDelayDevParams><PARAM id=\"Delay-Cutoff\" value=",
        "",
    };
    for (const auto& text : others)
    {
        rig.delay->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        EXPECT_FLOAT_EQ (rig.delay->getDSP().getCutoffFrequencyHz(), 2800.0f) << text;
    }
    rig.delay->setStateInformation (nullptr, 10);
    EXPECT_FLOAT_EQ (rig.delay->getDSP().getCutoffFrequencyHz(), 2800.0f);
}

// Builds its own tree instead of a DelayRig, whose layout has all parameters. This one has only
// the power switch, so the module must report the gap, still process, and pass the input undelayed
// with just the output trim applied.
TEST (MaxonDelayProcessor, MissingProductParametersLeaveADryPath)
{
    ParameterHost host;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (MaxonDelayProcessor::DELAY_POWER_ID, "Delay On", true));
    juce::AudioProcessorValueTreeState tree (host, nullptr, "PARAMETERS", std::move (layout));
    std::atomic<double> tempo { 120.0 };

    testing::internal::CaptureStdout();
    auto delay = std::make_unique<MaxonDelayProcessor> (tree, tempo);
    const auto printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ (printed, "Error: Could not get all parameters for MaxonDelayProcessor\n");
    EXPECT_FALSE (delay->hasAllParameters());

    delay->prepareToPlay (rate, 64);
    juce::AudioBuffer<float> block (2, 64);
    for (int i = 0; i < 64; ++i)
        block.setSample (0, i, 0.5f), block.setSample (1, i, -0.25f);
    juce::MidiBuffer midi;
    delay->processBlock (block, midi);
    EXPECT_NEAR (block.getSample (0, 10), 0.5f * MaxonDelayProcessor::outputTrim, 1.0e-6f);
    // This is the reset of the unique_ptr, not the module's reset(): it destroys the module while
    // the tree is still alive.
    delay.reset(); // the destructor skips the parameters it never listened to
}

// Drives the module hard: feedback at its maximum, and noise of up to 0.5 * 8 = 4 for the whole
// 0.2 s. With a 30 ms delay the signal goes round more than six times, so growth in the loop would
// show. The output must stay below 2 even so.
TEST (MaxonDelayProcessor, StaysFiniteAtEveryRateAndBlockSize)
{
    for (double sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 31, 512 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << block);
            DelayRig rig (3, 2);
            rig.set (MaxonDelayProcessor::DELAY_FEEDBACK_ID, 100.0f);
            rig.set (MaxonDelayProcessor::DELAY_TIME_ID, 30.0f);
            rig.prepare (sampleRate, block);
            auto input = noiseBurst (3, (int) (sampleRate * 0.2), (int) (sampleRate * 0.2), 17);
            input.applyGain (8.0f);
            const auto out = rig.run (input, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
            EXPECT_LT (peakOf (out, 0), 2.0);
        }
}

TEST (MaxonDelayProcessor, HasTheDeveloperEditorAndParameters)
{
    DelayRig rig;
    EXPECT_EQ (rig.delay->getName(), "Delay");
    EXPECT_TRUE (rig.delay->hasEditor());
    // These six are the module's own parameters, the ones in its saved state. The delay time,
    // feedback, level and switches live in the product's tree.
    EXPECT_EQ (rig.delay->getParameters().size(), 6);
    // The caller owns the editor. Declared after the rig, it is deleted before the processor, as
    // JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.delay->createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}
