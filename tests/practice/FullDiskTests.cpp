// Takes and saves on a disk that runs out of room: a small tmpfs of the test's own, nearly full.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/SmallDisk.h"
#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "practice/PracticeTestUtils.h"

#include <map>

using namespace practice_test;

namespace
{
constexpr int diskSize = 1 << 20;

// The bytes of a WAV file before its samples: everything that is not frames.
juce::int64 headerBytesOf (const juce::File& file, const juce::AudioFormatReader& reader)
{
    return file.getSize() - reader.lengthInSamples * (juce::int64) reader.numChannels * (reader.bitsPerSample / 8);
}

// Every frame a WAV file's header announces is the test take's, bit for bit.
void expectTheTakesFirstFrames (const juce::File& file, int numChannels)
{
    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ ((int) reader->numChannels, numChannels);
    const auto frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> back (numChannels, frames);
    reader->read (&back, 0, frames, 0, true, true);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (back.getSample (ch, i), takeValueAsRead (ch, i)) << "channel " << ch << " frame " << i;
}

struct SmallDiskTest : testing::Test
{
    void SetUp() override
    {
        if (! disk.mounted)
            GTEST_SKIP() << disk.whyNot.toStdString();
    }

    ScratchFolder scratch;
    scratch::SmallDisk disk { scratch.folder.getChildFile ("disk"), (size_t) diskSize };
};

using RecorderOnAFullDisk = SmallDiskTest;
using SavingOntoAFullDisk = SmallDiskTest;
} // namespace

TEST_F (RecorderOnAFullDisk, ATakeTheDiskStopsTakingKeepsWhatReachedItWithAHeaderThatSaysSo)
{
    // A normal take's header, to compare with.
    const auto normal = scratch.folder.getChildFile ("normal.wav");
    Recorder recorder;
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recorder.startRecording (normal).wasOk());
    ASSERT_TRUE (recorder.stopRecording().wasOk());
    const auto normalHeader = normal.getSize();

    disk.leaveFree (200 * 1024);
    const auto take = disk.mountPoint.getChildFile ("TmpRec.wav");
    ASSERT_TRUE (recorder.startRecording (take).wasOk());
    EXPECT_FALSE (recorder.hasTakeFailed());

    // Three seconds of stereo at 48 kHz is 576 KB: the disk takes about a third of it.
    const int blockSize = 480, numBlocks = 300;
    juce::AudioBuffer<float> block (2, blockSize);
    const AudioClock clock (48000.0);
    int fedWhenFailed = -1;

    for (int b = 0; b < numBlocks && fedWhenFailed < 0; ++b)
    {
        fillTakeBlock (block, (juce::int64) b * blockSize);
        clock.waitForBlockAt ((juce::int64) b * blockSize);
        recorder.addSamples (block.getArrayOfReadPointers(), blockSize);

        if (recorder.hasTakeFailed())
            fedWhenFailed = b * blockSize;
    }

    ASSERT_GT (fedWhenFailed, 0) << "the full disk went unnoticed";
    EXPECT_TRUE (recorder.isRecording()); // until the message thread stops it

    const auto stopped = recorder.stopRecording();
    EXPECT_TRUE (stopped.failed());
    EXPECT_TRUE (stopped.getErrorMessage().contains ("No space left on device")) << stopped.getErrorMessage();
    EXPECT_TRUE (recorder.lastFailureWasDiskFull());
    EXPECT_FALSE (recorder.isRecording());

    // The header announces exactly the frames in the file, and they are the take's first ones.
    auto reader = openWav (take);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (headerBytesOf (take, *reader), normalHeader);
    const auto kept = reader->lengthInSamples;
    EXPECT_GT (kept * 4, 150 * 1024) << "most of the room was used";
    EXPECT_LE (kept, fedWhenFailed);
    expectTheTakesFirstFrames (take, 2);

    // The next take on a disk with room runs normally.
    const auto next = scratch.folder.getChildFile ("next.wav");
    ASSERT_TRUE (recorder.startRecording (next).wasOk());
    recorder.addSamples (block.getArrayOfReadPointers(), blockSize);
    EXPECT_TRUE (recorder.stopRecording().wasOk());
    EXPECT_FALSE (recorder.hasTakeFailed());
}

TEST_F (RecorderOnAFullDisk, ATakeOnAFullDiskDoesNotStart)
{
    disk.leaveFree (0);
    const auto take = disk.mountPoint.getChildFile ("TmpRec.wav");
    Recorder recorder;
    recorder.setSampleRate (44100.0);

    const auto started = recorder.startRecording (take);
    EXPECT_TRUE (started.failed());
    EXPECT_TRUE (started.getErrorMessage().contains ("No space left on device")) << started.getErrorMessage();
    EXPECT_TRUE (recorder.lastFailureWasDiskFull());
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_FALSE (take.exists());
}

//==============================================================================
namespace
{
// Three seconds of the stereo test take at 48 kHz, written as the recorder writes it.
void writeTake (const juce::File& file)
{
    file.deleteFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> block (2, 4800);
    for (int start = 0; start < 144000; start += 4800)
    {
        fillTakeBlock (block, start);
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST_F (SavingOntoAFullDisk, ASaveSucceedsOnlyWhenTheWholeFileIsThereAndAFailedOneLeavesNothingButTheTake)
{
    const auto tempFile = scratch.folder.getChildFile ("Application Support").getChildFile ("TmpRec.wav");
    writeTake (tempFile);
    juce::MemoryBlock take;
    ASSERT_TRUE (tempFile.loadFileAsData (take));

    const auto recordings = disk.mountPoint.getChildFile ("Recordings");
    ASSERT_TRUE (recordings.createDirectory().wasOk());
    RecordingManager manager { tempFile };
    std::map<juce::String, juce::String> settings { { REC_FOLDER_DIR, recordings.getFullPathName() } };
    manager.readStringSetting = [&] (const juce::String& key) { return settings[key]; };
    manager.readBoolSetting = [&] (const juce::String& key) { return settings[key] == "1"; };

    struct Case
    {
        bool ogg;
        juce::int64 free; // -1: the whole disk
        bool saved;
    };

    // A 576 KB WAV and an Ogg of some 20 KB, with too little room and with enough.
    for (const auto& c : { Case { false, 208 * 1024, false }, Case { true, 16 * 1024, false }, Case { false, -1, true },
                           Case { true, -1, true } })
    {
        const juce::String extension (c.ogg ? ".ogg" : ".wav");
        SCOPED_TRACE ((extension + " with " + juce::String (c.free) + " bytes free").toStdString());
        settings[REC_OGG_FORMAT] = c.ogg ? "1" : "0";
        recordings.deleteRecursively();
        ASSERT_TRUE (recordings.createDirectory().wasOk());
        if (c.free >= 0)
            disk.leaveFree (c.free);
        else
            disk.mountPoint.getChildFile ("filler").deleteFile();

        const auto result = manager.saveToFile ("riff");
        const auto target = recordings.getChildFile ("riff" + extension);
        EXPECT_EQ (result.wasOk(), c.saved) << result.getErrorMessage();

        if (! c.saved)
        {
            EXPECT_TRUE (result.getErrorMessage().contains ("No space left on device")) << result.getErrorMessage();
            EXPECT_TRUE (manager.lastFailureWasDiskFull());
            // Nothing under the chosen name, no passing file left behind.
            EXPECT_EQ (namesIn (recordings), juce::StringArray()) << namesIn (recordings).joinIntoString (", ");
            continue;
        }

        EXPECT_EQ (namesIn (recordings), juce::StringArray ("riff" + extension));
        EXPECT_EQ (manager.getLastSavedFile(), target);

        if (c.ogg)
        {
            juce::OggVorbisAudioFormat ogg;
            std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (target.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 144000);
            EXPECT_EQ (reader->numChannels, 2u);
        }
        else
        {
            juce::MemoryBlock saved;
            ASSERT_TRUE (target.loadFileAsData (saved));
            EXPECT_TRUE (saved == take);
        }
    }

    // Through all of it the take stayed as it was, for the next attempt.
    juce::MemoryBlock after;
    ASSERT_TRUE (tempFile.loadFileAsData (after));
    EXPECT_TRUE (after == take);
}
