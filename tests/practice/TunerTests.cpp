/*
 * Checks how the tuner gets from audio blocks to a pitch. addData captures blocks with sound into
 * a ring and, once a hop of new samples is there, copies a window to the analysis buffer and sets
 * isDataReady; analysePendingWindow reads that window, returns twice the played frequency and
 * clears the flag, which lets the next window be handed over. Capturing and muting need isOn, so
 * nearly each test sets it before feeding. The tests look at the ring, its counters and the flag
 * directly, and use SineFeeder for notes of known pitch.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "modules/QV_core/practice/Tuner.h"

namespace
{
    /** Feeds a continuous sine through addData in blocks, as the processor does. */
    struct SineFeeder
    {
        double frequency;
        int numChannels = 1;
        int blockSize = 512;
        double sampleRate = 44100.0;
        // Kept between calls to feed, so several calls on one feeder give a single unbroken sine.
        // A new feeder starts again at phase zero.
        juce::int64 position = 0;

        void feed (Tuner& tuner, int totalSamples)
        {
            juce::AudioBuffer<float> block (numChannels, blockSize);
            int done = 0;

            while (done < totalSamples)
            {
                // The last block is cut short so that exactly totalSamples are fed; the tests that
                // stop one sample before a hop depend on this.
                const auto n = std::min (blockSize, totalSamples - done);
                block.setSize (numChannels, n, false, false, true);

                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < n; ++i)
                        block.setSample (ch, i, (float) (0.25 * std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                          * (double) (position + i) / sampleRate)));

                tuner.addData (block);
                done += n;
                position += n;
            }
        }
    };

    // getWritePointer also resets the buffer's cleared flag, so a later hasBeenCleared() that
    // returns true shows that the tuner cleared the block.
    void fillConstant (juce::AudioBuffer<float>& block, float value)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, block.getNumSamples());
    }
}

TEST (Tuner, OffCapturesAndMutesNothing)
{
    Tuner tuner;
    tuner.isMuted = true;

    juce::AudioBuffer<float> block (2, 256);
    fillConstant (block, 0.5f);
    tuner.addData (block);

    EXPECT_EQ (tuner.ringWriteIndex, 0);
    // The block is loud, yet the state stays silent, because a tuner that is off does not examine
    // it.
    EXPECT_TRUE (tuner.isSilent.load());
    EXPECT_FALSE (block.hasBeenCleared());
    EXPECT_EQ (block.getSample (1, 255), 0.5f);
}

TEST (Tuner, HandsOverAWindowOnceAHopOfSoundIsCaptured)
{
    Tuner tuner;
    tuner.isOn = true;

    // One sample short of a hop: nothing may be handed over yet, and asking for a result gives
    // none.
    SineFeeder { 110.0 }.feed (tuner, Tuner::hopSize - 1);
    EXPECT_FALSE (tuner.isDataReady.load());
    EXPECT_FALSE (tuner.analysePendingWindow().has_value());

    juce::AudioBuffer<float> one (1, 1);
    // Well above the silence threshold, since a silent block would not be captured and the hop
    // would stay incomplete.
    one.setSample (0, 0, 0.1f);
    tuner.addData (one);
    EXPECT_TRUE (tuner.isDataReady.load());
    // The first window holds only what has been captured so far, one hop, with the newest sample
    // at its end.
    EXPECT_EQ (tuner.analysisLength, Tuner::hopSize);
    EXPECT_EQ (tuner.analysisBuffer.getSample (0, Tuner::hopSize - 1), 0.1f);
    EXPECT_EQ (tuner.capturedSinceHandOver, 0);
}

struct TunerPitchCase
{
    double played;
    int numChannels;
};

class TunerReportsTwiceThePlayedFrequency : public ::testing::TestWithParam<TunerPitchCase> {};

TEST_P (TunerReportsTwiceThePlayedFrequency, AfterTheHandOverKeepsEverySecondSample)
{
    const auto [played, numChannels] = GetParam();
    Tuner tuner;
    tuner.isOn = true;

    SineFeeder { played, numChannels }.feed (tuner, Tuner::hopSize);
    ASSERT_TRUE (tuner.isDataReady.load());

    const auto result = tuner.analysePendingWindow();
    ASSERT_TRUE (result.has_value());
    // For example, 82.41 Hz has to read as 164.82. The factor is not the decimation: at 96 kHz,
    // where the decimation is 4, 110 Hz still reads as 220.
    EXPECT_NEAR (*result, 2.0 * played, 0.02);
    EXPECT_FALSE (tuner.isDataReady.load());
}

INSTANTIATE_TEST_SUITE_P (Strings, TunerReportsTwiceThePlayedFrequency,
                          ::testing::Values (TunerPitchCase { 82.41, 1 }, TunerPitchCase { 110.0, 1 },
                                             TunerPitchCase { 440.0, 2 }, TunerPitchCase { 30.0, 1 }));

TEST (Tuner, SilenceTestUsesThePeakOfEveryChannel)
{
    Tuner tuner;
    tuner.isOn = true;

    struct Case { int channels; int loudChannel; float level; bool silent; };
    const Case cases[] = {
        { 1, 0, 0.00009f, true },
        { 1, 0, 0.0001f, false },      // exactly the threshold counts as sound
        { 2, 1, 0.0002f, false },
        { 3, 2, 0.5f, false },         // a third channel is not captured but still counts
        { 3, 2, 0.00005f, true },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block (c.channels, 64);
        block.clear();
        // The sample is negative, so only a test of the magnitude sees it as sound.
        block.setSample (c.loudChannel, 10, -c.level);
        const auto indexBefore = tuner.ringWriteIndex;

        tuner.addData (block);

        EXPECT_EQ (tuner.isSilent.load(), c.silent) << c.channels << " channels, level " << c.level;
        // Silent blocks leave the write index alone; a block with sound moves it by its 64
        // samples, whichever channel the sound is in.
        EXPECT_EQ (tuner.ringWriteIndex, c.silent ? indexBefore : indexBefore + 64);
    }

    juce::AudioBuffer<float> cleared (2, 64);
    fillConstant (cleared, 1.0f);
    cleared.clear();
    tuner.addData (cleared);
    EXPECT_TRUE (tuner.isSilent.load());

    juce::AudioBuffer<float> withNaN (1, 64);
    withNaN.clear();
    withNaN.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    tuner.addData (withNaN);
    // Comparisons with NaN are false, so the way the threshold test is phrased decides this case.
    // It has to come out as sound.
    EXPECT_FALSE (tuner.isSilent.load());
}

TEST (Tuner, CapturesTheSumOfTheFirstTwoChannels)
{
    Tuner tuner;
    tuner.isOn = true;

    juce::AudioBuffer<float> block (3, 4);
    for (int i = 0; i < 4; ++i)
    {
        block.setSample (0, i, 0.1f * (float) (i + 1));
        block.setSample (1, i, 0.01f);
        // Large enough to show at once if the third channel were added to the sum.
        block.setSample (2, i, 7.0f);
    }

    tuner.addData (block);
    ASSERT_EQ (tuner.ringWriteIndex, 4);

    // The tuner is new, so the four samples lie in slots 0 to 3, from 0.11 up to 0.41.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (tuner.ring[(size_t) i], 0.1f * (float) (i + 1) + 0.01f);
}

TEST (Tuner, MuteClearsEveryBlockWhileOnEvenSilentOnes)
{
    Tuner tuner;
    tuner.isOn = true;
    tuner.isMuted = true;

    juce::AudioBuffer<float> loud (2, 32);
    fillConstant (loud, 0.3f);
    tuner.addData (loud);
    EXPECT_TRUE (loud.hasBeenCleared());
    EXPECT_EQ (loud.getMagnitude (0, 32), 0.0f);
    EXPECT_EQ (tuner.ringWriteIndex, 32); // captured before muting

    juce::AudioBuffer<float> quiet (1, 32);
    // Below the silence threshold, so this block is not captured, but muting must clear it all the
    // same.
    fillConstant (quiet, 0.00001f);
    tuner.addData (quiet);
    EXPECT_TRUE (quiet.hasBeenCleared());
}

TEST (Tuner, AnUnanalysedWindowIsKeptAndTheLatestFollowsOnceItIsAnalysed)
{
    Tuner tuner;
    tuner.isOn = true;

    SineFeeder { 110.0 }.feed (tuner, Tuner::hopSize);
    ASSERT_TRUE (tuner.isDataReady.load());

    juce::AudioBuffer<float> kept;
    kept.makeCopyOf (tuner.analysisBuffer);

    // Two hops of a different note while the editor has not analysed: the window stays as it was.
    SineFeeder higher { 220.0 };
    higher.feed (tuner, 2 * Tuner::hopSize);

    for (int i = 0; i < Tuner::hopSize; ++i)
        ASSERT_EQ (tuner.analysisBuffer.getSample (0, i), kept.getSample (0, i)) << i;

    // 220 is the first note, 110 Hz, doubled. The later note would read 440, so the value tells
    // which window was analysed.
    EXPECT_NEAR (*tuner.analysePendingWindow(), 220.0, 0.05);

    // Nothing captured meanwhile was dropped: the next block hands over the latest stretch, a whole window.
    higher.feed (tuner, 1);
    // One more sample is enough, because the two hops fed while the window was held still count
    // towards the next hand-over.
    ASSERT_TRUE (tuner.isDataReady.load());
    // By now the ring holds enough for a full-length window, the analysis size plus the filter's
    // guard, multiplied by the decimation of 2 at this rate.
    EXPECT_EQ (tuner.analysisLength, (Tuner::analysisSize + Tuner::filterGuard) * Tuner::decimationFor (44100.0));
    EXPECT_NEAR (*tuner.analysePendingWindow(), 440.0, 0.05);

    // After that, the next window needs another hop.
    higher.feed (tuner, Tuner::hopSize - 1);
    EXPECT_FALSE (tuner.isDataReady.load());
    higher.feed (tuner, 1);
    EXPECT_TRUE (tuner.isDataReady.load());
}

TEST (Tuner, DecimatesByTheWholeNumberOfTimes22kHzFitsTheRate)
{
    // The ratio to 22.05 kHz is rounded down: 48000 gives 2.18, so 2, and 96000 gives 4.35, so 4.
    // At the ends it is limited: 8000 gives 0.36 but must yield 1, and 768000 gives 34.8 but must
    // yield 16.
    const std::pair<double, int> cases[] = { { 22050.0, 1 }, { 32000.0, 1 },  { 44100.0, 2 },  { 48000.0, 2 },
                                             { 88200.0, 4 }, { 96000.0, 4 },  { 176400.0, 8 }, { 192000.0, 8 },
                                             { 384000.0, 16 }, { 768000.0, 16 }, { 8000.0, 1 } };

    for (auto [rate, decimation] : cases)
        EXPECT_EQ (Tuner::decimationFor (rate), decimation) << rate;
}

TEST (Tuner, ANewRateStartsTheHistoryAfresh)
{
    Tuner tuner;
    tuner.prepare (44100.0);
    tuner.isOn = true;
    SineFeeder { 110.0 }.feed (tuner, 3000);
    EXPECT_EQ (tuner.ringFill, 3000);

    // Preparing again at the same rate (a new block size) keeps what was captured.
    tuner.prepare (44100.0);
    EXPECT_EQ (tuner.ringFill, 3000);

    tuner.prepare (96000.0);
    // Samples of two rates must not share a window: 110 Hz captured at 44.1 kHz and read as 96 kHz
    // would look like about 239 Hz.
    EXPECT_EQ (tuner.ringFill, 0);
    EXPECT_EQ (tuner.capturedSinceHandOver, 0);

    // The first window at the new rate holds only samples at that rate, and is analysed at it.
    SineFeeder at96k { 110.0, 1, 512, 96000.0 };
    at96k.feed (tuner, Tuner::hopSize);
    ASSERT_TRUE (tuner.isDataReady.load());
    EXPECT_EQ (tuner.analysisLength, Tuner::hopSize);
    EXPECT_EQ (tuner.analysisRate, 96000.0);
    EXPECT_NEAR (*tuner.analysePendingWindow(), 220.0, 0.05);
}

TEST (Tuner, SilentBlocksPauseCaptureWithoutMovingTheIndex)
{
    Tuner tuner;
    tuner.isOn = true;

    SineFeeder { 110.0 }.feed (tuner, 1000);
    EXPECT_EQ (tuner.ringWriteIndex, 1000);

    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    tuner.addData (silence);
    EXPECT_TRUE (tuner.isSilent.load());
    // The 512 silent samples leave no gap in the ring; the next sound continues right after the
    // first 1000 samples.
    EXPECT_EQ (tuner.ringWriteIndex, 1000);
}

// The audio thread captures and hands over while the message thread analyses: the two share the window only
// through the token (run under the thread sanitizer).
TEST (Tuner, TheAudioAndTheMessageThreadShareTheWindowOnlyThroughTheToken)
{
    Tuner tuner;
    tuner.prepare (48000.0);
    tuner.isOn = true;
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        SineFeeder feeder { 196.0, 2, 128, 48000.0 };
        // The blocks are not paced in real time, so windows may go by while one is being analysed.
        // That is why the test asks for at least one reading and not for 60.
        for (int i = 0; i < 60 && ! done.load(); ++i)
            feeder.feed (tuner, Tuner::hopSize);
        done = true;
    });

    int readings = 0;
    while (! done.load())
    {
        if (const auto result = tuner.analysePendingWindow())
        {
            // An expectation and not an assertion: returning from here would destroy the thread
            // before it is joined, which ends the program.
            EXPECT_NEAR (*result, 392.0, 0.05);
            ++readings;
        }
        std::this_thread::yield();
    }
    // The thread uses the tuner and the flag by reference, so it has to finish before they go out
    // of scope.
    audio.join();
    EXPECT_GT (readings, 0);
}
