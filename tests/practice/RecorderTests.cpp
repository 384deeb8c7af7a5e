/*
 * Records known signals through Recorder and reads the WAV files back to check length, format and
 * sample values. A typical test sets rate and channel count, starts a take, feeds blocks, stops,
 * and only then opens the file, since the stop is what completes it. Feeding restarts at frame 0
 * for a new take, so file sample i must equal test value i and a lost, repeated or shifted block
 * shows up as a mismatch. The other tests cover starts that fail, takes ended by a device change,
 * a new start or destruction, and a feeding thread that runs across many takes.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "modules/QV_core/practice/Recorder.h"
#include "practice/PracticeTestUtils.h"

using namespace practice_test;

namespace
{
    /** Plays the audio thread: feeds numBlocks blocks of the test take at the pace of a sound card. */
    void feedFromAudioThread (Recorder& recorder, int numChannels, int numBlocks, int blockSize)
    {
        // The thread is joined before the helper returns, so the captured references stay valid
        // and a stop that follows comes after the last block.
        std::thread audioThread ([&]
        {
            juce::AudioBuffer<float> block (numChannels, blockSize);
            // The clock counts from its construction, so it is made on the feeding thread just
            // before the first block.
            const AudioClock clock (recorder.getSampleRate());

            for (int b = 0; b < numBlocks; ++b)
            {
                fillTakeBlock (block, (juce::int64) b * blockSize);
                // The first 16384 frames go in at once and the rest in real time. With 400 blocks
                // of 480 at 48000 Hz the last block starts at frame 191520 and is due after
                // (191520 - 16384) / 48000, about 3.65 s.
                clock.waitForBlockAt ((juce::int64) b * blockSize);

                if (recorder.isRecording())
                    recorder.addSamples (block.getArrayOfReadPointers(), blockSize);
            }
        });

        audioThread.join();
    }

    // A failed ASSERT returns from this helper only, and the calling test goes on. Floats are
    // compared exactly: the fed values sit in the middle of their 16-bit steps, so rounding can
    // give only one result.
    void expectTakeReadsBackExactly (const juce::File& file, int numChannels, juce::int64 numSamples, double rate)
    {
        auto reader = openWav (file);
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ ((int) reader->numChannels, numChannels);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, rate);
        // The length has to match before the loop below, which indexes both the file's samples and
        // the test take by numSamples.
        ASSERT_EQ (reader->lengthInSamples, numSamples);

        juce::AudioBuffer<float> samples (numChannels, (int) numSamples);
        reader->read (&samples, 0, (int) numSamples, 0, true, true);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < (int) numSamples; ++i)
                ASSERT_EQ (samples.getSample (ch, i), takeValueAsRead (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (Recorder, TakeFromTheAudioThreadReadsBackSampleExactAsSixteenBit)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.wav");

    // Both passes use the same path, so the stereo take also has to replace the mono one.
    for (int channels : { 1, 2 })
    {
        Recorder recorder;
        recorder.setSampleRate (48000.0);
        recorder.setNumChannels (channels);
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        ASSERT_TRUE (recorder.isRecording());

        // About four seconds of audio, more than the writer's FIFO holds, while the disk thread drains it.
        feedFromAudioThread (recorder, channels, 400, 480);
        recorder.stopRecording();
        EXPECT_FALSE (recorder.isRecording());

        expectTakeReadsBackExactly (file, channels, 400 * 480, 48000.0);
    }
}

TEST (Recorder, DoesNotStartWithoutASampleRate)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("never.wav");
    Recorder recorder;

    const auto result = recorder.startRecording (file);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_FALSE (file.exists());

    // Feeding while idle does nothing.
    juce::AudioBuffer<float> block (1, 64);
    block.clear();
    recorder.addSamples (block.getArrayOfReadPointers(), 64);
    recorder.stopRecording();
    EXPECT_FALSE (file.exists());
}

TEST (Recorder, CreatesAMissingFolderAndReportsOneItCannotCreate)
{
    ScratchFolder scratch;
    Recorder recorder;
    recorder.setSampleRate (44100.0);

    const auto nested = scratch.folder.getChildFile ("a").getChildFile ("b").getChildFile ("TmpRec.wav");
    EXPECT_TRUE (recorder.startRecording (nested).wasOk());
    // No block was fed, yet stopping still has to leave a file behind.
    recorder.stopRecording();
    EXPECT_TRUE (nested.existsAsFile());

    // A plain file where the folder should be.
    const auto blocker = scratch.folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    const auto result = recorder.startRecording (blocker.getChildFile ("TmpRec.wav"));
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (recorder.isRecording());
}

// The frames written before the deletion are expected back as well, not just those fed after it.
TEST (Recorder, ATakeWhoseFolderIsDeletedDuringItIsPutBackWhole)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("Application Support");
    const auto file = folder.getChildFile ("TmpRec.wav");
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (file).wasOk());

    juce::AudioBuffer<float> block (2, 441);
    // Feeding is unpaced here: 40 blocks of 441 are 17640 frames, 0.4 s of audio, far less than
    // the several seconds a take can buffer.
    for (int b = 0; b < 40; ++b)
    {
        if (b == 20)
            ASSERT_TRUE (folder.deleteRecursively());
        fillTakeBlock (block, b * 441);
        recorder.addSamples (block.getArrayOfReadPointers(), 441);
    }

    EXPECT_TRUE (recorder.stopRecording().wasOk());
    EXPECT_FALSE (recorder.hasTakeFailed());
    expectTakeReadsBackExactly (file, 2, 40 * 441, 44100.0);
}

// A take's format is fixed when it starts. The setters called during it must not reach the running
// file, which still gets two-channel blocks and ends with 10 * 256 = 2560 frames at 44100 Hz.
TEST (Recorder, ATakeKeepsItsChannelCountAndRateWhenTheyChangeDuringIt)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.wav");
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (file).wasOk());

    recorder.setNumChannels (1);
    recorder.setSampleRate (96000.0);
    feedFromAudioThread (recorder, 2, 10, 256);
    recorder.stopRecording();

    expectTakeReadsBackExactly (file, 2, 2560, 44100.0);
}

// The audio device restarts during a take. At another rate or channel count the take ends where the device
// changed, whole at its own rate; frames fed after that (at the new rate) go into no take. At the same rate and
// channel count (a new buffer size, another input device) it goes on.
TEST (Recorder, ARestartAtAnotherRateOrChannelCountEndsTheTakeAtItsOwn)
{
    struct Case
    {
        double rate;
        int channels;
        double newRate;
        int newChannels;
        const char* change; // empty: the take goes on
    };

    // The cases change the rate alone, the channel count alone, both, and neither. The text is
    // compared literally, including the singular "1 channel".
    for (const auto& c : { Case { 48000.0, 2, 44100.0, 2, "48000 Hz, 2 channels to 44100 Hz, 2 channels" },
                           Case { 48000.0, 2, 48000.0, 1, "48000 Hz, 2 channels to 48000 Hz, 1 channel" },
                           Case { 44100.0, 1, 96000.0, 2, "44100 Hz, 1 channel to 96000 Hz, 2 channels" },
                           Case { 44100.0, 2, 44100.0, 2, "" } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz " + juce::String (c.channels) + " -> " + juce::String (c.newRate) + " Hz "
                      + juce::String (c.newChannels));
        ScratchFolder scratch;
        const auto file = scratch.folder.getChildFile ("take.wav");
        Recorder recorder;
        recorder.setSampleRate (c.rate);
        recorder.setNumChannels (c.channels);
        ASSERT_TRUE (recorder.startRecording (file).wasOk());

        // The block is wide enough for both formats. In the case that goes from 1 to 2 channels,
        // the mono take is therefore handed two channels and must keep only the first.
        juce::AudioBuffer<float> block (juce::jmax (c.channels, c.newChannels), 480);
        juce::int64 fed = 0;
        const auto feed = [&] (int blocks) {
            // The frame count advances even when no take accepts the block, as a device's would.
            // If the take goes on, it ends with 50 * 480 = 24000 frames; if the restart ended it,
            // with the 30 * 480 = 14400 fed before.
            for (int b = 0; b < blocks; ++b, fed += 480)
            {
                fillTakeBlock (block, fed);
                if (recorder.isRecording())
                    recorder.addSamples (block.getArrayOfReadPointers(), block.getNumChannels(), 480);
            }
        };

        feed (30);
        const auto fedBeforeTheChange = fed;

        // As the processor's prepare does: the channel count of the rewire first, then the rate.
        recorder.setNumChannels (c.newChannels);
        recorder.audioRestarting (c.newRate);
        EXPECT_EQ (recorder.getSampleRate(), c.newRate);
        const auto ended = juce::String (c.change).isNotEmpty();
        EXPECT_EQ (recorder.isRecording(), ! ended);
        EXPECT_EQ (recorder.getAudioChangeThatEndedTake(), juce::String (c.change));
        feed (20);

        // Where the restart has already ended the take, this call still has to report its result
        // and leave the file complete for reading.
        EXPECT_TRUE (recorder.stopRecording().wasOk());
        expectTakeReadsBackExactly (file, c.channels, ended ? fedBeforeTheChange : fed, c.rate);

        // The next take is at the new rate and channel count, and nothing ended it.
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        // A new start clears the description left by the previous take's end.
        EXPECT_TRUE (recorder.getAudioChangeThatEndedTake().isEmpty());
        recorder.stopRecording();
        auto next = openWav (file);
        ASSERT_NE (next, nullptr);
        EXPECT_EQ (next->sampleRate, c.newRate);
        EXPECT_EQ ((int) next->numChannels, c.newChannels);
    }
}

TEST (Recorder, StartingAgainFinalisesThePreviousTake)
{
    ScratchFolder scratch;
    const auto first = scratch.folder.getChildFile ("first.wav");
    const auto second = scratch.folder.getChildFile ("second.wav");
    Recorder recorder;
    // No channel count is set in this test, and the files are expected to be mono, which is the
    // recorder's default.
    recorder.setSampleRate (44100.0);

    ASSERT_TRUE (recorder.startRecording (first).wasOk());
    feedFromAudioThread (recorder, 1, 20, 100);
    // There is no stop in between: this start itself has to finish the first file with its 20 *
    // 100 = 2000 frames before the second take gets any.
    ASSERT_TRUE (recorder.startRecording (second).wasOk());
    feedFromAudioThread (recorder, 1, 5, 100);
    recorder.stopRecording();
    recorder.stopRecording(); // nothing running: no effect

    expectTakeReadsBackExactly (first, 1, 2000, 44100.0);
    expectTakeReadsBackExactly (second, 1, 500, 44100.0);

    // The same file again: the old take is replaced, not appended to.
    ASSERT_TRUE (recorder.startRecording (first).wasOk());
    feedFromAudioThread (recorder, 1, 3, 100);
    recorder.stopRecording();
    // The new take is shorter than the 2000 frames it replaces, so anything left of the old file
    // would show in the length.
    expectTakeReadsBackExactly (first, 1, 300, 44100.0);
}

TEST (Recorder, DestroyingDuringATakeLeavesAFinishedFile)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.wav");

    {
        // The inner scope destroys the recorder without a stop, so its destructor has to finish
        // the file before the read below.
        Recorder recorder;
        recorder.setSampleRate (22050.0);
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        feedFromAudioThread (recorder, 1, 30, 128);
    }

    expectTakeReadsBackExactly (file, 1, 30 * 128, 22050.0);
}

TEST (Recorder, ABlockWithFewerChannelsThanTheTakeRepeatsItsLastChannel)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.wav");
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (file).wasOk());

    juce::AudioBuffer<float> mono (1, 100);
    // These values are multiples of 1/128, which is 256 steps of 1/32768, so 16 bits hold them
    // exactly: i = 0 gives -50/128, or -12800 steps. That allows a direct comparison with the
    // input, with no half-step offset.
    for (int i = 0; i < 100; ++i)
        mono.setSample (0, i, (float) (i - 50) / 128.0f);

    // The explicit count of 1 says how many channel pointers the block has; the take's second
    // channel must be filled from the first.
    recorder.addSamples (mono.getArrayOfReadPointers(), 1, 100);
    recorder.stopRecording();

    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);
    juce::AudioBuffer<float> back (2, 100);
    reader->read (&back, 0, 100, 0, true, true);

    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (back.getSample (0, i), mono.getSample (0, i));
        EXPECT_EQ (back.getSample (1, i), mono.getSample (0, i));
    }
}

TEST (Recorder, StartAndStopWhileTheAudioThreadKeepsFeeding)
{
    ScratchFolder scratch;
    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);

    std::atomic<bool> running { true };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        fillTakeBlock (block, 0);

        while (running.load())
        {
            // A take can stop between this check and the call after it, so addSamples has to cope
            // with a take that is ending or gone.
            if (recorder.isRecording())
                recorder.addSamples (block.getArrayOfReadPointers(), 128);

            // A block of 128 frames lasts about 2.9 ms at 44100 Hz, so this short sleep feeds
            // faster than real time and puts many blocks into each 15 ms take.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int take = 0; take < 10; ++take)
    {
        const auto file = scratch.folder.getChildFile ("take" + juce::String (take) + ".wav");
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
        recorder.stopRecording();

        auto reader = openWav (file);
        ASSERT_NE (reader, nullptr) << take;
        // The number of blocks depends on thread timing, so only the block boundary is checked: a
        // remainder would mean that a stop had cut a block in two.
        EXPECT_EQ (reader->lengthInSamples % 128, 0) << "only whole blocks are written";
    }

    // The flag has to be cleared before the join, because the feeding loop has no other way to
    // end.
    running = false;
    audioThread.join();
}
