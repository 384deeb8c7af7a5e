// Takes written to a disk that stalls for a while: a stream of the test's own that holds every write until
// released, so a stall lasts exactly as much audio as the test feeds meanwhile.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/StallingStream.h"
#include "modules/QV_core/practice/Recorder.h"
#include "practice/PracticeTestUtils.h"

using namespace practice_test;

namespace
{
constexpr int blockSize = 512;

juce::int64 framesIn (double seconds, double rate) { return (juce::int64) std::llround (seconds * rate); }

struct SlowDisk
{
    SlowDisk (double rateToUse, int channelsToUse) : rate (rateToUse), channels (channelsToUse)
    {
        recorder.setSampleRate (rate);
        recorder.setNumChannels (channels);
        recorder.setStreamMaker (scratch::DiskStall::streamsBehind (stall));
    }

    // A test that fails half-way must not leave the recorder waiting for the disk for ever.
    ~SlowDisk() { stall->release(); }

    // Feeds the test take's next frames as the audio thread does, in blocks, ending on a whole frame count.
    void feed (juce::int64 frames)
    {
        juce::AudioBuffer<float> block (channels, blockSize);

        while (frames > 0)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, frames);
            fillTakeBlock (block, fed);
            recorder.addSamples (block.getArrayOfReadPointers(), n);
            fed += n;
            frames -= n;
        }
    }

    // Stalls the disk and waits until the recording thread is held in a write: from then on, every frame fed
    // has to wait in the FIFO.
    void stallTheDisk()
    {
        stall->stall();
        feed (blockSize);
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld()) << "the recording thread never wrote";
    }

    const double rate;
    const int channels;
    ScratchFolder scratch;
    const juce::File file = scratch.folder.getChildFile ("TmpRec.wav");
    Recorder recorder;
    std::shared_ptr<scratch::DiskStall> stall = std::make_shared<scratch::DiskStall>();
    juce::int64 fed = 0;
};

// What a take of `frames` frames reads back as: the test take, but for one span of silence of `lost` frames
// somewhere after `notBefore` (none when lost is 0), after which the take goes on where it would have been.
void expectTakeWithOneSilentGap (const juce::File& file, int channels, double rate, juce::int64 frames, juce::int64 lost,
                                 juce::int64 notBefore)
{
    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    EXPECT_EQ ((int) reader->numChannels, channels);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    ASSERT_EQ (reader->lengthInSamples, frames) << "the take does not last as long as the audio fed into it";

    juce::AudioBuffer<float> back (channels, (int) frames);
    reader->read (&back, 0, (int) frames, 0, true, true);

    const auto frameIsTheTakes = [&] (juce::int64 i) {
        for (int ch = 0; ch < channels; ++ch)
            if (back.getSample (ch, (int) i) != takeValueAsRead (ch, i))
                return false;
        return true;
    };

    juce::int64 gapStart = 0;
    while (gapStart < frames && frameIsTheTakes (gapStart))
        ++gapStart;

    if (lost == 0)
    {
        EXPECT_EQ (gapStart, frames) << "frame " << gapStart << " is not the take's";
        return;
    }

    EXPECT_GE (gapStart, notBefore) << "the gap is not where the disk stalled";
    ASSERT_LE (gapStart + lost, frames);

    for (auto i = gapStart; i < gapStart + lost; ++i)
        for (int ch = 0; ch < channels; ++ch)
            ASSERT_EQ (back.getSample (ch, (int) i), 0.0f) << "channel " << ch << " frame " << i << " in the gap from " << gapStart;

    for (auto i = gapStart + lost; i < frames; ++i)
        ASSERT_TRUE (frameIsTheTakes (i)) << "frame " << i << " after the gap from " << gapStart << " is out of time";
}

void expectTakeReadsBack (const SlowDisk& disk, juce::int64 lost, juce::int64 notBefore)
{
    expectTakeWithOneSilentGap (disk.file, disk.channels, disk.rate, disk.fed, lost, notBefore);
}

struct Rate
{
    double rate;
    int channels;
};

std::string nameOf (const testing::TestParamInfo<Rate>& info)
{
    return std::to_string ((int) info.param.rate) + "Hz" + (info.param.channels == 2 ? "Stereo" : "Mono");
}

struct RecorderOnASlowDisk : testing::TestWithParam<Rate>
{
};
} // namespace

TEST_P (RecorderOnASlowDisk, AStallOfFiveSecondsLosesNothing)
{
    SlowDisk disk (GetParam().rate, GetParam().channels);
    ASSERT_TRUE (disk.recorder.startRecording (disk.file).wasOk());

    disk.feed (framesIn (0.25, disk.rate));
    ASSERT_NO_FATAL_FAILURE (disk.stallTheDisk());
    disk.feed (framesIn (Recorder::stallSecondsWithoutLoss, disk.rate));
    EXPECT_EQ (disk.recorder.getFramesLostSoFar(), 0);

    disk.stall->release();
    disk.feed (framesIn (0.25, disk.rate));
    EXPECT_TRUE (disk.recorder.stopRecording().wasOk());
    EXPECT_EQ (disk.recorder.getFramesLostInLastTake(), 0);
    EXPECT_EQ (disk.recorder.getSecondsLostInLastTake(), 0.0);
    expectTakeReadsBack (disk, 0, 0);
}

TEST_P (RecorderOnASlowDisk, ALongerStallLeavesSilenceOfTheLostLengthAndTheRestInTime)
{
    SlowDisk disk (GetParam().rate, GetParam().channels);
    ASSERT_TRUE (disk.recorder.startRecording (disk.file).wasOk());

    disk.feed (framesIn (0.25, disk.rate));
    const auto stalledAt = disk.fed;
    ASSERT_NO_FATAL_FAILURE (disk.stallTheDisk());
    const auto stall = framesIn (8.0, disk.rate);
    disk.feed (stall);

    // At least five seconds of the stall waited; no more than the FIFO holds did.
    const auto lost = disk.recorder.getFramesLostSoFar();
    EXPECT_LE (lost, stall - framesIn (Recorder::stallSecondsWithoutLoss, disk.rate));
    EXPECT_GE (lost, disk.fed - (stalledAt + blockSize) - Recorder::fifoFramesFor (disk.rate));

    // The disk catches up, and the take goes on.
    disk.stall->release();
    const auto frameBytes = (juce::int64) disk.channels * 2;
    ASSERT_TRUE (disk.stall->waitUntilWritten ((disk.fed - lost) * frameBytes));
    disk.feed (framesIn (0.5, disk.rate));

    EXPECT_TRUE (disk.recorder.stopRecording().wasOk());
    EXPECT_EQ (disk.recorder.getFramesLostInLastTake(), lost);
    EXPECT_DOUBLE_EQ (disk.recorder.getSecondsLostInLastTake(), (double) lost / disk.rate);
    expectTakeReadsBack (disk, lost, stalledAt);
}

TEST_P (RecorderOnASlowDisk, StoppingDuringAStallReturnsAtOnceAndTheFileIsFinishedWhenTheDiskIsBack)
{
    SlowDisk disk (GetParam().rate, GetParam().channels);
    ASSERT_TRUE (disk.recorder.startRecording (disk.file).wasOk());

    disk.feed (framesIn (0.25, disk.rate));
    const auto stalledAt = disk.fed;
    ASSERT_NO_FATAL_FAILURE (disk.stallTheDisk());
    disk.feed (framesIn (7.0, disk.rate));
    const auto lost = disk.recorder.getFramesLostSoFar();
    EXPECT_GT (lost, 0);

    // The disk is still held: this returns only because nothing waits for it.
    disk.recorder.stopRecordingInBackground();
    EXPECT_FALSE (disk.recorder.isRecording());
    EXPECT_TRUE (disk.recorder.isFinishingTake());
    EXPECT_FALSE (disk.recorder.waitForTakeToFinish (0));

    // Nothing fed after the stop goes into the take.
    disk.feed (blockSize);
    disk.fed -= blockSize;

    disk.stall->release();
    ASSERT_TRUE (disk.recorder.waitForTakeToFinish (-1));
    EXPECT_FALSE (disk.recorder.isFinishingTake());
    EXPECT_TRUE (disk.stall->waitUntilClosed());
    EXPECT_TRUE (disk.recorder.getLastTakeResult().wasOk()) << disk.recorder.getLastTakeResult().getErrorMessage();
    // What was lost last has nothing after it: its silence ends the file, which lasts as long as the take.
    EXPECT_EQ (disk.recorder.getFramesLostInLastTake(), lost);
    expectTakeReadsBack (disk, lost, stalledAt);

    // The next take starts and runs as usual.
    ASSERT_TRUE (disk.recorder.startRecording (disk.file).wasOk());
    disk.fed = 0;
    disk.feed (framesIn (0.1, disk.rate));
    EXPECT_TRUE (disk.recorder.stopRecording().wasOk());
    EXPECT_EQ (disk.recorder.getFramesLostInLastTake(), 0);
    expectTakeReadsBack (disk, 0, 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, RecorderOnASlowDisk,
                          testing::Values (Rate { 48000.0, 2 }, Rate { 192000.0, 2 }, Rate { 44100.0, 1 }), nameOf);

