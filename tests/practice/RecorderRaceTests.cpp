// Takes ended, replaced and let go while the other threads are in the middle of them: the audio thread inside
// addSamples when a take stops, the recording thread finishing a file while the next take starts or the
// recorder's owner goes away. Built with the thread sanitizer, these are the runs that show a missing
// hand-over between the threads; without it they still check that every take reads back in time.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/StallingStream.h"
#include "common/WaitFor.h"
#include "modules/QV_core/practice/Recorder.h"
#include "practice/PracticeTestUtils.h"

using namespace practice_test;

namespace
{
constexpr int channels = 2;
constexpr double rate = 44100.0;

// The audio thread of a test: feeds the test take block after block for as long as it runs, into whatever take
// is running. Its frame count goes on whether or not a take takes the block, as a sound card's does. Unpaced, it
// feeds as fast as it can (so that it is inside addSamples most of the time): a take's buffer of several seconds
// then fills within milliseconds once the disk is held. Paced, it feeds at a sound card's rate, so that a disk
// held for a few blocks costs no frame.
class FeedingAudioThread
{
public:
    enum class Pace
    {
        asFastAsItCan,
        soundCard
    };

    FeedingAudioThread (Recorder& recorderToFeed, int blockSizeToUse, Pace paceToUse = Pace::asFastAsItCan)
        : recorder (recorderToFeed), blockSize (blockSizeToUse), pace (paceToUse), thread ([this] { run(); })
    {
    }

    ~FeedingAudioThread()
    {
        running.store (false);
        thread.join();
    }

    // Until the audio thread has fed this many more blocks into a running take (true), or never (false). It
    // yields after every block, and on a busy machine each yield may wait for every other runnable thread: the
    // few hundred blocks that overflow a take's buffer then take more than ten seconds.
    bool waitForBlocksIntoATake (int blocks)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto target = blocksIntoTakes + blocks;
        return fed.wait_for (lock, std::chrono::milliseconds (testwait::patienceMs), [&] { return blocksIntoTakes >= target; });
    }

    juce::int64 framesFedIntoTakes()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return blocksIntoTakes * blockSize;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block (channels, blockSize);
        const AudioClock clock (rate);

        for (juce::int64 frame = 0; running.load(); frame += blockSize)
        {
            if (pace == Pace::soundCard)
                clock.waitForBlockAt (frame);

            fillTakeBlock (block, frame);

            if (recorder.isRecording())
            {
                recorder.addSamples (block.getArrayOfReadPointers(), channels, blockSize);
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    ++blocksIntoTakes;
                }
                fed.notify_all();
            }

            std::this_thread::yield();
        }
    }

    Recorder& recorder;
    const int blockSize;
    const Pace pace;
    std::atomic<bool> running { true };
    std::mutex mutex;
    std::condition_variable fed;
    juce::int64 blocksIntoTakes = 0;
    std::thread thread;
};

// Sample values of the test take repeat every 60000 frames; a stereo frame of it is never all zero.
constexpr juce::int64 takePeriod = 60000;

bool frameIsSilent (const juce::AudioBuffer<float>& back, int i)
{
    for (int ch = 0; ch < back.getNumChannels(); ++ch)
        if (back.getSample (ch, i) != 0.0f)
            return false;
    return true;
}

bool frameIsTheTakes (const juce::AudioBuffer<float>& back, int i, juce::int64 takeFrame)
{
    for (int ch = 0; ch < back.getNumChannels(); ++ch)
        if (back.getSample (ch, i) != takeValueAsRead (ch, takeFrame))
            return false;
    return true;
}

// A take cut from the test take at some frame: every frame of the file is either that frame of the test take
// or silence where it was lost, and the silence is exactly as long as the recorder says it lost.
void expectTakeInTimeWithItsLossAsSilence (const juce::File& file, juce::int64 framesLost, double takeRate = rate)
{
    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    ASSERT_EQ ((int) reader->numChannels, channels);
    EXPECT_EQ (reader->sampleRate, takeRate);

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> back (channels, juce::jmax (1, length));
    reader->read (&back, 0, length, 0, true, true);

    int first = 0;
    while (first < length && frameIsSilent (back, first))
        ++first;

    juce::int64 silent = first;

    if (first < length)
    {
        juce::int64 start = -1;
        for (juce::int64 k = 0; k < takePeriod && start < 0; ++k)
            if (frameIsTheTakes (back, first, k))
                start = k - first;
        ASSERT_GE (start + first, 0) << "frame " << first << " is no frame of the test take";

        for (int i = first; i < length; ++i)
        {
            if (frameIsSilent (back, i))
                ++silent;
            else
                ASSERT_TRUE (frameIsTheTakes (back, i, start + i)) << "frame " << i << " of " << length << " is out of time";
        }
    }

    EXPECT_EQ (silent, framesLost) << "the silence in the file is not what the take lost";
}

struct StopCase
{
    const char* name;
    int blockSize;
    int takes;
    bool inBackground;      // stopRecordingInBackground, then wait; else stopRecording
    bool diskStallsMeanwhile;
};

struct RecorderRaces : testing::TestWithParam<StopCase>
{
};

std::string nameOf (const testing::TestParamInfo<StopCase>& info) { return info.param.name; }
} // namespace

// The stop lands while the audio thread is inside addSamples: no block may go half into a take, be written
// after its end or be lost without its silence.
TEST_P (RecorderRaces, TakesStoppedWhileTheAudioThreadFeedsReadBackInTime)
{
    const auto& param = GetParam();
    ScratchFolder scratch;
    auto stall = std::make_shared<scratch::DiskStall>();
    Recorder recorder;
    recorder.setSampleRate (rate);
    recorder.setNumChannels (channels);
    if (param.diskStallsMeanwhile)
        recorder.setStreamMaker (scratch::DiskStall::streamsBehind (stall));

    FeedingAudioThread audio (recorder, param.blockSize);
    // A failed check leaves the loop with the disk held; the recorder's end waits for the file it holds.
    const juce::ScopeGuard releaseTheDisk { [&stall] { stall->release(); } };

    for (int take = 0; take < param.takes; ++take)
    {
        SCOPED_TRACE ("take " + std::to_string (take));
        const auto file = scratch.folder.getChildFile ("take" + juce::String (take) + ".wav");
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        ASSERT_TRUE (audio.waitForBlocksIntoATake (8));

        if (param.diskStallsMeanwhile)
        {
            // Held with more waiting than the take can keep, so the stop meets frames lost at its very end.
            stall->stall();
            ASSERT_TRUE (stall->waitUntilAWriteIsHeld());
            const auto overflow = Recorder::fifoFramesFor (rate) / param.blockSize + 16;
            ASSERT_TRUE (audio.waitForBlocksIntoATake (overflow));
            EXPECT_GT (recorder.getFramesLostSoFar(), 0);
        }

        if (param.inBackground)
        {
            recorder.stopRecordingInBackground();
            stall->release();
            ASSERT_TRUE (recorder.waitForTakeToFinish (-1));
        }
        else
        {
            // The disk comes back from another thread while this one waits for the take.
            std::thread disk ([&] { stall->release(); });
            EXPECT_TRUE (recorder.stopRecording().wasOk());
            disk.join();
        }

        EXPECT_FALSE (recorder.isFinishingTake());
        EXPECT_TRUE (recorder.getLastTakeResult().wasOk()) << recorder.getLastTakeResult().getErrorMessage();
        if (param.diskStallsMeanwhile)
            EXPECT_GT (recorder.getFramesLostInLastTake(), 0);
        ASSERT_NO_FATAL_FAILURE (expectTakeInTimeWithItsLossAsSilence (file, recorder.getFramesLostInLastTake()));
    }
}

INSTANTIATE_TEST_SUITE_P (Stops, RecorderRaces,
                          testing::Values (StopCase { "WaitingForTheFile", 64, 12, false, false },
                                           StopCase { "InTheBackground", 64, 12, true, false },
                                           StopCase { "InTheBackgroundOddBlocks", 37, 12, true, false },
                                           StopCase { "InTheBackgroundOnAStalledDisk", 512, 3, true, true },
                                           StopCase { "WaitingOnAStalledDisk", 512, 3, false, true }),
                          nameOf);

namespace
{
// A take stopped while the disk is held: its file is still to be finished by the recording thread.
struct StoppedOnAStalledDisk
{
    StoppedOnAStalledDisk()
    {
        recorder->setSampleRate (rate);
        recorder->setNumChannels (channels);
        recorder->setStreamMaker (scratch::DiskStall::streamsBehind (stall));
    }

    ~StoppedOnAStalledDisk() { stall->release(); }

    void recordAndStopWhileTheDiskIsHeld (const juce::File& file)
    {
        ASSERT_TRUE (recorder->startRecording (file).wasOk());
        feed (4096);
        stall->stall();
        feed (512);
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld());
        feed (8192);
        recorder->stopRecordingInBackground();
        ASSERT_TRUE (recorder->isFinishingTake());
    }

    void feed (int frames)
    {
        juce::AudioBuffer<float> block (channels, frames);
        fillTakeBlock (block, fed);
        recorder->addSamples (block.getArrayOfReadPointers(), frames);
        fed += frames;
    }

    ScratchFolder scratch;
    std::shared_ptr<scratch::DiskStall> stall = std::make_shared<scratch::DiskStall>();
    std::unique_ptr<Recorder> recorder = std::make_unique<Recorder>();
    juce::int64 fed = 0;
};
} // namespace

// The processor (and its recorder) goes away while the recording thread still finishes the stopped take: the
// owner waits for the file, which keeps every frame.
TEST (RecorderRaces, DestroyedWhileAStoppedTakeIsFinishedLeavesItWhole)
{
    StoppedOnAStalledDisk disk;
    const auto file = disk.scratch.folder.getChildFile ("take.wav");
    ASSERT_NO_FATAL_FAILURE (disk.recordAndStopWhileTheDiskIsHeld (file));

    std::thread diskComesBack ([&] { disk.stall->release(); });
    disk.recorder.reset();
    diskComesBack.join();

    EXPECT_TRUE (disk.stall->waitUntilClosed());
    ASSERT_NO_FATAL_FAILURE (expectTakeInTimeWithItsLossAsSilence (file, 0));
    EXPECT_EQ (openWav (file)->lengthInSamples, disk.fed);
}

// A take let go of before its file is finished (thrown away in the save popup, or its window closed) is still
// finished by the recording thread; a new take on the same file waits for it, then replaces it.
TEST (RecorderRaces, ATakeStartedWhileTheLastIsFinishedWaitsForItThenReplacesIt)
{
    StoppedOnAStalledDisk disk;
    const auto file = disk.scratch.folder.getChildFile ("TmpRec.wav");
    ASSERT_NO_FATAL_FAILURE (disk.recordAndStopWhileTheDiskIsHeld (file));

    std::thread diskComesBack ([&] { disk.stall->release(); });
    ASSERT_TRUE (disk.recorder->startRecording (file).wasOk());
    diskComesBack.join();

    // The first take was finished whole before the second one started.
    EXPECT_TRUE (disk.recorder->getLastTakeResult().wasOk()) << disk.recorder->getLastTakeResult().getErrorMessage();
    EXPECT_EQ (disk.recorder->getFramesLostInLastTake(), 0);

    disk.fed = 0;
    disk.feed (2048);
    EXPECT_TRUE (disk.recorder->stopRecording().wasOk());
    ASSERT_NO_FATAL_FAILURE (expectTakeInTimeWithItsLossAsSilence (file, 0));
    EXPECT_EQ (openWav (file)->lengthInSamples, 2048);
}

// The audio device restarts at another rate while the audio thread feeds the take and the disk is held: the take
// ends there, in time and whole, while the recording thread finishes it; the next take is at the new rate. The
// audio thread keeps a sound card's pace: unpaced, it would fill the take's buffer of several seconds while the
// test waits for the held write, and the take would rightly lose frames.
TEST (RecorderRaces, ARestartAtAnotherRateEndsTheTakeWhileTheAudioThreadFeeds)
{
    ScratchFolder scratch;
    auto stall = std::make_shared<scratch::DiskStall>();
    Recorder recorder;
    recorder.setSampleRate (rate);
    recorder.setNumChannels (channels);
    recorder.setStreamMaker (scratch::DiskStall::streamsBehind (stall));
    FeedingAudioThread audio (recorder, 64, FeedingAudioThread::Pace::soundCard);

    for (const auto newRate : { 48000.0, rate })
    {
        SCOPED_TRACE (newRate);
        const auto file = scratch.folder.getChildFile ("take" + juce::String (newRate) + ".wav");
        const auto takeRate = recorder.getSampleRate();
        ASSERT_TRUE (recorder.startRecording (file).wasOk());
        ASSERT_TRUE (audio.waitForBlocksIntoATake (8));
        stall->stall();
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld());
        ASSERT_TRUE (audio.waitForBlocksIntoATake (8));

        recorder.audioRestarting (newRate);
        EXPECT_FALSE (recorder.isRecording());
        EXPECT_TRUE (recorder.isFinishingTake());
        EXPECT_TRUE (recorder.getAudioChangeThatEndedTake().startsWith (juce::String (takeRate, 0) + " Hz"));

        std::thread disk ([&] { stall->release(); });
        ASSERT_TRUE (recorder.waitForTakeToFinish (-1));
        disk.join();
        EXPECT_TRUE (recorder.getLastTakeResult().wasOk()) << recorder.getLastTakeResult().getErrorMessage();
        EXPECT_EQ (recorder.getFramesLostInLastTake(), 0) << "a disk held for a few blocks costs no frame";
        ASSERT_NO_FATAL_FAILURE (expectTakeInTimeWithItsLossAsSilence (file, recorder.getFramesLostInLastTake(), takeRate));
    }
}
