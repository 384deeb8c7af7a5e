/*
 * Exercises the path of a take from recording to a named file: audio passes through a Recorder
 * into one temporary WAV, and saveToFile turns that into a WAV or Ogg file in the folder the
 * settings name. The tests that need the full set-up share ManagerFixture, whose record() feeds a
 * take and stops it. Saving leaves the temporary take in place, so one recording can serve several
 * saves, and a counter expected in a file name depends on what the same test saved before it.
 * Folder and format are asked for through callbacks, so changing the settings between saves
 * changes the next one.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"
#include "practice/PracticeTestUtils.h"

using namespace practice_test;

namespace
{
    /** A recording manager on a scratch folder, with settings it reads from a map. */
    struct ManagerFixture
    {
        // Must stay the first member: the paths below are built from it, and it is destroyed last,
        // after the manager and the recorder that use its folder.
        ScratchFolder scratch;
        juce::File recordings = scratch.folder.getChildFile ("Recordings");
        // Declared before the manager, which is given its address in the constructor, so that it
        // outlives the manager.
        Recorder recorder;
        // The temporary file gets a subfolder of its own. That keeps the top of the scratch folder
        // free of files, which the test of typed names relies on when it counts them.
        RecordingManager manager { scratch.folder.getChildFile ("Application Support").getChildFile ("TmpRec.wav") };
        std::map<juce::String, juce::String> settings;

        ManagerFixture()
        {
            settings[REC_FOLDER_DIR] = recordings.getFullPathName();
            // Looking up a key that no test has set inserts an empty string, which the reader
            // below turns into 0, so the format is WAV until setOgg (true). Both lambdas hold the
            // fixture's address, so a fixture must not be copied or moved.
            manager.readStringSetting = [this] (const juce::String& key) { return settings[key]; };
            manager.readBoolSetting = [this] (const juce::String& key) { return settings[key].getIntValue() != 0; };
            manager.setup (&recorder);
        }

        // Records a whole take and returns once it is stopped. The length is rounded up to full
        // blocks of 500: asking for 1200 samples would record 1500, so callers pass multiples of
        // 500. With 0 the loop is skipped and the take starts and stops without audio.
        void record (int numChannels, double rate, int numSamples)
        {
            recorder.setSampleRate (rate);
            recorder.setNumChannels (numChannels);
            // A failed assertion here leaves only this helper; the calling test runs on, which is
            // why tests check the temporary file or the save result themselves.
            ASSERT_TRUE (manager.startRecording().wasOk());

            juce::AudioBuffer<float> block (numChannels, 500);
            const AudioClock clock (rate);
            for (int start = 0; start < numSamples; start += 500)
            {
                fillTakeBlock (block, start);
                clock.waitForBlockAt (start);
                recorder.addSamples (block.getArrayOfReadPointers(), 500);
            }

            manager.stopRecording();
        }

        void setOgg (bool ogg) { settings[REC_OGG_FORMAT] = ogg ? "1" : "0"; }
    };
}

TEST (RecordingManager, WavSavesAreByteCopiesWithCollisionFreeNames)
{
    ManagerFixture f;
    f.record (2, 44100.0, 5000);
    ASSERT_TRUE (f.manager.getTemporaryFile().existsAsFile());

    juce::MemoryBlock take;
    ASSERT_TRUE (f.manager.getTemporaryFile().loadFileAsData (take));

    // The counter is added to the whole typed name and a number already at its end is not counted
    // up: "riff_1" becomes "riff_1_1", not "riff_2".
    const char* expectedNames[] = { "riff_1.wav", "riff_1_1.wav", "riff_1_2.wav" };
    for (auto* expected : expectedNames)
    {
        ASSERT_TRUE (f.manager.saveToFile ("riff_1").wasOk());
        EXPECT_EQ (f.manager.getLastSavedFile(), f.recordings.getChildFile (expected));

        juce::MemoryBlock saved;
        ASSERT_TRUE (f.manager.getLastSavedFile().loadFileAsData (saved));
        // Comparing all bytes, header included, shows that a WAV save does not decode and encode
        // the take again.
        EXPECT_EQ (saved, take);
    }

    // A folder with the name does not count as taken.
    f.recordings.getChildFile ("other.wav").createDirectory();
    ASSERT_TRUE (f.manager.saveToFile ("other").wasOk());
    // The folder already sits at other.wav, so the save moves on to the first counter.
    EXPECT_EQ (f.manager.getLastSavedFile(), f.recordings.getChildFile ("other_1.wav"));

    // The temporary take stays for the next save.
    EXPECT_TRUE (f.manager.getTemporaryFile().existsAsFile());
}

TEST (RecordingManager, OggSavesARealVorbisFileThatReadsBack)
{
    ManagerFixture f;
    f.setOgg (true);

    // A stereo take of two different sines, so both channels and their levels can be checked.
    f.recorder.setSampleRate (48000.0);
    f.recorder.setNumChannels (2);
    ASSERT_TRUE (f.manager.startRecording().wasOk());
    juce::AudioBuffer<float> block (2, 480);
    // 100 blocks of 480 samples are 48000 samples, one second at this rate.
    const int numBlocks = 100;
    const AudioClock clock (48000.0);
    for (int b = 0; b < numBlocks; ++b)
    {
        clock.waitForBlockAt (b * 480);
        for (int i = 0; i < 480; ++i)
        {
            // Time runs on from block to block, so neither sine jumps in phase at a block border.
            const auto t = (double) (b * 480 + i) / 48000.0;
            block.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)));
            block.setSample (1, i, (float) (0.125 * std::sin (juce::MathConstants<double>::twoPi * 660.0 * t)));
        }
        f.recorder.addSamples (block.getArrayOfReadPointers(), 480);
    }
    f.manager.stopRecording();

    ASSERT_TRUE (f.manager.saveToFile ("take").wasOk());
    const auto saved = f.manager.getLastSavedFile();
    EXPECT_EQ (saved, f.recordings.getChildFile ("take.ogg"));

    juce::OggVorbisAudioFormat ogg;
    // The reader takes over the released stream; passing true has the stream deleted as well if no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (saved.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // The decoded length may differ from the 48000 samples fed by up to 2048, so it is not
    // compared exactly.
    EXPECT_NEAR ((double) reader->lengthInSamples, numBlocks * 480.0, 2048.0);

    juce::AudioBuffer<float> decoded (2, (int) reader->lengthInSamples);
    reader->read (&decoded, 0, (int) reader->lengthInSamples, 0, true, true);
    // Only the middle half is measured, from a quarter of the length on, which keeps the start and
    // end of the encoded file out of the levels.
    const auto middle = decoded.getNumSamples() / 4;
    const auto span = decoded.getNumSamples() / 2;
    // A sine's RMS is its amplitude over the square root of two, so about 0.354 is expected here
    // and 0.088 on the other channel. The tolerances are far smaller than the distance between the
    // two, so swapped or mixed channels fail.
    EXPECT_NEAR (decoded.getRMSLevel (0, middle, span), 0.5 / std::sqrt (2.0), 0.05);
    EXPECT_NEAR (decoded.getRMSLevel (1, middle, span), 0.125 / std::sqrt (2.0), 0.03);

    // A second save of the same take gets a counter.
    ASSERT_TRUE (f.manager.saveToFile ("take").wasOk());
    EXPECT_EQ (f.manager.getLastSavedFile(), f.recordings.getChildFile ("take_1.ogg"));
}

TEST (RecordingManager, TypedNamesCannotLeaveTheRecordingFolder)
{
    ManagerFixture f;
    f.record (1, 44100.0, 1000);

    struct Case { const char* typed; const char* saved; };
    // The order of the rows matters, because all saves go to one folder. "/x", "~/x" and "../x"
    // all come down to "_x", so the second and third get counters, and the four names with nothing
    // usable in them share "recording" in the same way. The last row shows that the extension is
    // appended: ".00" is kept and not taken for an extension to replace.
    const Case cases[] = {
        { "/x", "_x.wav" },
        { "~/x", "_x_1.wav" },
        { "../x", "_x_2.wav" },
        { "..", "recording.wav" },
        { ".", "recording_1.wav" },
        { "", "recording_2.wav" },
        { "  ", "recording_3.wav" },
        { "a/b\\c", "a_b_c.wav" },
        { "line\nbreak", "line_break.wav" },
        { "what?*:", "what.wav" },
        { ".hidden", "hidden.wav" },
        { "riff_2026-12-16 07.00", "riff_2026-12-16 07.00.wav" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (f.manager.saveToFile (c.typed).wasOk()) << c.typed;
        const auto saved = f.manager.getLastSavedFile();
        // The parent is checked apart from the name, since a file with the right name could still
        // lie in another folder.
        EXPECT_EQ (saved.getParentDirectory(), f.recordings) << c.typed;
        EXPECT_EQ (saved.getFileName(), juce::String (c.saved)) << c.typed;
    }

    // Nothing was written next to or above the folder.
    EXPECT_EQ (f.scratch.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    // One file for each row also proves that no save overwrote an earlier one.
    EXPECT_EQ (f.recordings.getNumberOfChildFiles (juce::File::findFiles, "*"), (int) std::size (cases));
}

TEST (RecordingManager, MissingFolderIsCreatedAndAnEmptySettingFallsBackToTheDefault)
{
    ManagerFixture f;
    f.record (1, 44100.0, 1000);

    // Neither of the two levels exists yet, so the save has to create both.
    const auto deep = f.scratch.folder.getChildFile ("not").getChildFile ("there");
    f.settings[REC_FOLDER_DIR] = deep.getFullPathName();
    ASSERT_TRUE (f.manager.saveToFile ("take").wasOk());
    EXPECT_TRUE (deep.getChildFile ("take.wav").existsAsFile());

    // Blank and relative settings give no absolute path to save to. Only the folder lookup is
    // called here, so the test writes nothing into the user's default folder.
    for (const char* setting : { "", "   ", "relative/folder" })
    {
        f.settings[REC_FOLDER_DIR] = setting;
        EXPECT_EQ (f.manager.getRecordingFolder(), RecordingManager::getDefaultRecordingFolder()) << setting;
    }

    // Without any settings reader (settings store not wired): default folder, WAV.
    RecordingManager bare { f.manager.getTemporaryFile() };
    EXPECT_EQ (bare.getRecordingFolder(), RecordingManager::getDefaultRecordingFolder());
    EXPECT_FALSE (bare.getSaveAsOgg());
    EXPECT_TRUE (RecordingManager::getDefaultRecordingFolder().getFullPathName().endsWith ("Tessik Audio/_Riff ideas"));
}

TEST (RecordingManager, AFolderWhoseNameEndsInASpaceIsTheOneSavedTo)
{
    ManagerFixture f;
    f.record (1, 44100.0, 1000);

    const auto spaced = f.scratch.folder.getChildFile ("Riffs ");
    const auto trimmed = f.scratch.folder.getChildFile ("Riffs");
    // Both folders exist beforehand, so a path that lost its trailing space would still save
    // without an error, only into the wrong folder. The empty "Riffs" at the end rules that out.
    ASSERT_TRUE (spaced.createDirectory().wasOk());
    ASSERT_TRUE (trimmed.createDirectory().wasOk());
    f.settings[REC_FOLDER_DIR] = spaced.getFullPathName();

    EXPECT_EQ (f.manager.getRecordingFolder(), spaced);
    ASSERT_TRUE (f.manager.saveToFile ("take").wasOk());
    EXPECT_TRUE (spaced.getChildFile ("take.wav").existsAsFile());
    EXPECT_EQ (trimmed.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (RecordingManager, SavingWithoutATakeReportsItAndWritesNothing)
{
    ManagerFixture f;

    // Both formats are tried because a WAV save copies the temporary file while an Ogg save has to
    // decode it, and each must notice that there is no take.
    for (bool ogg : { false, true })
    {
        f.setOgg (ogg);
        EXPECT_TRUE (f.manager.saveToFile ("nothing").failed());
    }

    EXPECT_FALSE (f.recordings.exists() && f.recordings.getNumberOfChildFiles (juce::File::findFiles) > 0);

    // A temporary file that is not audio: an Ogg save fails and leaves no file behind.
    f.manager.getTemporaryFile().create();
    // Only Ogg is tried with this content, as it is the format that has to read the file as audio.
    f.manager.getTemporaryFile().replaceWithText ("not a wav file");
    f.setOgg (true);
    EXPECT_TRUE (f.manager.saveToFile ("broken").failed());
    EXPECT_FALSE (f.recordings.getChildFile ("broken.ogg").exists());
}

TEST (RecordingManager, ATakeThatDidNotStartLeavesNothingToSave)
{
    ManagerFixture f;
    f.record (1, 44100.0, 1000);
    ASSERT_TRUE (f.manager.saveToFile ("first").wasOk());

    // The next take cannot start: the temporary file still holds the first take, which must not pass for it.
    for (const auto& blockTheTake : std::initializer_list<std::function<void()>> {
             [&] { f.recorder.setSampleRate (0.0); },
             [&] {
                 // The rate is made valid again so that the blocked folder is the only reason left
                 // for the failure.
                 f.recorder.setSampleRate (44100.0);
                 f.manager.getTemporaryFile().deleteFile();
                 // With a plain file at the path of the folder, the folder cannot be created and
                 // the temporary file has nowhere to go.
                 f.manager.getTemporaryFile().getParentDirectory().deleteRecursively();
                 f.manager.getTemporaryFile().getParentDirectory().replaceWithText ("a file where the folder goes");
             } })
    {
        blockTheTake();
        EXPECT_TRUE (f.manager.startRecording().failed());
        EXPECT_FALSE (f.recorder.isRecording());

        for (bool ogg : { false, true })
        {
            f.setOgg (ogg);
            EXPECT_TRUE (f.manager.saveToFile ("second").failed());
        }
        // The one entry is first.wav; a failed save may not leave even a partial file.
        EXPECT_EQ (f.recordings.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    // A take that starts can be saved again.
    f.manager.getTemporaryFile().getParentDirectory().deleteFile();
    // The folder of the temporary file is gone by now, so starting this take has to create it
    // again. Its 500 samples tell it apart from the first take's 1000.
    f.record (1, 44100.0, 500);
    // The loop above left the format on Ogg, which openWav could not read.
    f.setOgg (false);
    ASSERT_TRUE (f.manager.saveToFile ("third").wasOk());
    auto reader = openWav (f.manager.getLastSavedFile());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 500);
}

TEST (RecordingManager, ATakeWithoutSamplesSavesInBothFormats)
{
    ManagerFixture f;
    // The take is started and stopped with no block in between. Unlike a missing take, this counts
    // as one and must save.
    f.record (2, 44100.0, 0);

    for (bool ogg : { false, true })
    {
        f.setOgg (ogg);
        const auto saved = f.manager.saveToFile ("empty");
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        const auto file = f.manager.getLastSavedFile();
        std::unique_ptr<juce::AudioFormatReader> reader (
            ogg ? juce::OggVorbisAudioFormat().createReaderFor (file.createInputStream().release(), true)
                : juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (reader->lengthInSamples, 0);
    }
}

TEST (RecordingManager, StopAndDiscardLeavesOnlyTheTemporaryTake)
{
    ManagerFixture f;
    f.record (2, 44100.0, 3000);
    EXPECT_FALSE (f.recorder.isRecording());

    // Discarding means simply not saving: no file in the folder, the take waits in TmpRec.wav.
    EXPECT_FALSE (f.recordings.exists() && f.recordings.getNumberOfChildFiles (juce::File::findFiles) > 0);
    auto reader = openWav (f.manager.getTemporaryFile());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 3000);
    EXPECT_EQ (reader->numChannels, 2u);

    // The next take replaces it.
    f.record (1, 44100.0, 1000);
    // Opened again because the earlier reader fixed its length when it was created.
    reader = openWav (f.manager.getTemporaryFile());
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
}

TEST (RecordingManager, WithoutARecorderNothingIsRecorded)
{
    ScratchFolder scratch;
    // setup() is not called, so there is no recorder: starting has to report a failure, and
    // stopping has to do nothing.
    RecordingManager manager { scratch.folder.getChildFile ("TmpRec.wav") };
    EXPECT_TRUE (manager.startRecording().failed());
    manager.stopRecording();
    EXPECT_FALSE (manager.getTemporaryFile().exists());

    EXPECT_EQ (RecordingManager::getDefaultTemporaryFile().getFileName(), "TmpRec.wav");
    EXPECT_EQ (RecordingManager::getDefaultTemporaryFile().getParentDirectory().getFileName(), "Application Support");
}

TEST (RecordingManager, ReadsFolderAndFormatFromTheSettingsStore)
{
    ManagerFixture f;
    f.record (1, 44100.0, 1000);

    SettingsManager store (f.scratch.folder.getChildFile ("Settings.xml"));
    // Replaces the fixture's map as the source of both settings. The values are stored only after
    // this call, so the checks below pass only if the manager asks the store each time and keeps
    // no copy.
    f.manager.readSettingsFrom (store);

    const auto folder = f.scratch.folder.getChildFile ("From store");
    store.setStringSetting (REC_FOLDER_DIR, folder.getFullPathName());
    store.setBoolSetting (REC_OGG_FORMAT, true);
    EXPECT_EQ (f.manager.getRecordingFolder(), folder);
    EXPECT_TRUE (f.manager.getSaveAsOgg());

    ASSERT_TRUE (f.manager.saveToFile ("stored").wasOk());
    EXPECT_EQ (f.manager.getLastSavedFile(), folder.getChildFile ("stored.ogg"));

    // Read at the moment of saving: a change applies to the next save.
    store.setBoolSetting (REC_OGG_FORMAT, false);
    ASSERT_TRUE (f.manager.saveToFile ("stored").wasOk());
    // No counter here although stored.ogg exists: a name is taken only together with its
    // extension.
    EXPECT_EQ (f.manager.getLastSavedFile(), folder.getChildFile ("stored.wav"));
}
