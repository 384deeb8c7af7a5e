// A take at the standalone app's two edges: the app quitting during it, and the audio device restarting during
// it. The app's own window and editor on a fake device that the test plays block by block; what the device
// played is what went into the take (the metronome is off), so every saved take is compared sample by sample
// with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>

#include "EditorTestHelpers.h"
#include "StandaloneWindowUnderTest.h"
#include "common/ScratchSpace.h"
#include "common/Screen.h"
#include "common/StallingStream.h"
#include "common/WaitFor.h"

using namespace editortest;

namespace
{
constexpr int blockSize = 256;

// What a 16-bit WAV file holds for this audio: the test's audio through the same writer the recorder uses.
juce::AudioBuffer<float> asSixteenBit (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    juce::AudioBuffer<float> back (audio.getNumChannels(), audio.getNumSamples());
    reader->read (&back, 0, audio.getNumSamples(), 0, true, true);
    return back;
}

juce::uint32 littleEndian32 (const char* bytes)
{
    juce::uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint8) bytes[i];
    return value;
}

// The file's RIFF and data sizes say exactly what it holds: frames of this many channels, and nothing missing.
void expectHeaderMatchesTheFile (const juce::File& file, int channels, juce::int64 frames)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    ASSERT_GE (size, 44);
    ASSERT_EQ (std::memcmp (data, "RIFF", 4), 0);
    EXPECT_EQ ((juce::int64) littleEndian32 (data + 4), size - 8) << "RIFF size";

    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto chunkSize = (juce::int64) littleEndian32 (data + at + 4);
        if (std::memcmp (data + at, "data", 4) == 0)
        {
            EXPECT_EQ (chunkSize, frames * channels * 2) << "data size";
            EXPECT_EQ (at + 8 + chunkSize, size) << "the data chunk ends the file";
            return;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    ADD_FAILURE() << "no data chunk in " << file.getFullPathName();
}

// The saved take is a whole 16-bit WAV file at this rate holding exactly what was played.
void expectTakeIsWhatPlayed (const juce::File& file, const juce::AudioBuffer<float>& played, double rate)
{
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto channels = played.getNumChannels(), frames = played.getNumSamples();
    EXPECT_EQ ((int) reader->numChannels, channels);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    ASSERT_EQ (reader->lengthInSamples, frames);
    expectHeaderMatchesTheFile (file, channels, frames);

    // Not a take of silence, which any file of the right length would match.
    EXPECT_GT (played.getMagnitude (0, frames), 0.01f);

    const auto expected = asSixteenBit (played, rate);
    juce::AudioBuffer<float> back (channels, frames);
    reader->read (&back, 0, frames, 0, true, true);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (back.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

// Pixels of a label's area drawn in light text.
int lightPixelsIn (const juce::Image& image, juce::Rectangle<int> area)
{
    auto light = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            light += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    return light;
}

bool showsRedIn (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 120)
                return true;
    return false;
}

// Every file in the player's own folders (the home folder but the apps' settings in ~/.config, where the running
// take goes into TmpRec.wav), with its size and time.
std::map<juce::String, juce::String> filesInUserFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto settings = home.getChildFile (".config");
    std::map<juce::String, juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFiles))
        if (! entry.getFile().isAChildOf (settings))
            files[entry.getFile().getFullPathName()] = juce::String (entry.getFileSize()) + " bytes at " + entry.getModificationTime().toISO8601 (true);
    return files;
}

// What was written into the player's folders since `before`.
juce::StringArray writtenSince (const std::map<juce::String, juce::String>& before)
{
    juce::StringArray written;
    for (const auto& [path, sizeAndTime] : filesInUserFolders())
        if (const auto old = before.find (path); old == before.end() || old->second != sizeAndTime)
            written.add (path);
    return written;
}

// The app's window, its own editor and a fake device at this rate with the guitar input and one or two outputs
// (a mono or a stereo take); takes go into a scratch folder (or the default one), and quitting counts instead of
// ending the process.
struct Session
{
    Session (double rate, int outputs)
    {
        auto& manager = holder().deviceManager;
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = blockSize;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, outputs, true);
        setup.useDefaultOutputChannels = false;
        EXPECT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

        holder().shouldMuteInput = false;
        holder().quitApplication = [this] { ++quits; };

        auto* content = dynamic_cast<juce::TessikStandaloneFilterWindow::MainContentComponent*> (app.window->getContentComponent());
        editor = content != nullptr ? dynamic_cast<TessikEditorBase*> (content->editor.get()) : nullptr;
        if (editor == nullptr)
            throw std::runtime_error ("no editor in the window");
        editor->recordingManager.readStringSetting = [this] (const juce::String&) { return takes.getFullPathName(); };
        editor->recordingManager.readBoolSetting = [this] (const juce::String&) { return ogg; };
        editor->recordingPopup.currentLocalTime = [] { return may9At1507(); };
        pumpMessages(); // the mute choice reaches the holder
    }

    ~Session()
    {
        stall->release();
    }

    juce::TessikStandalonePluginHolder& holder() { return app.holder(); }
    Recorder& recorder() { return app.processor().recorder; }
    tessiktest::FakeDevice& device() { return tessiktest::FakeDevice::current (holder().deviceManager); }

    // Plays device blocks; what the device played is added to `played` while `capturing`.
    void play (int blocks)
    {
        auto& fake = device();
        for (int b = 0; b < blocks; ++b)
        {
            fake.pump (blockSize);
            if (! capturing)
                continue;

            const auto start = played.getNumSamples();
            if (start == 0)
                played.setSize (fake.output.getNumChannels(), 0);
            played.setSize (played.getNumChannels(), start + blockSize, true, false, true);
            for (int ch = 0; ch < played.getNumChannels(); ++ch)
                played.copyFrom (ch, start, fake.output, ch, 0, blockSize);
        }
    }

    void startTake()
    {
        editor->startRecordingButton.triggerClick();
        pumpMessages();
        ASSERT_TRUE (recorder().isRecording());
    }

    // Holds the take's disk: the recording thread waits in a write from then on.
    void holdTheDisk()
    {
        stall->stall();
        play (1);
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld()) << "the recording thread never wrote";
    }

    bool waitForQuit() { return testwait::pumpUntil ([this] { return quits > 0; }); }

    // The stop button's click arrives through the message loop; then the popup waits for the take's file.
    bool waitForTheSavePopup()
    {
        auto& popup = editor->recordingPopup;
        return testwait::pumpUntil ([&popup] { return popup.isVisible() && ! popup.isWaitingForTake(); });
    }

    // Takes go where a player's go when no folder is chosen: Documents / "Tessik Audio" / "_Riff ideas", here in
    // the home of this test process, which no other test shares; emptied first, as a new player's is.
    void takesGoToTheDefaultFolder()
    {
        takes = RecordingManager::getDefaultRecordingFolder();
        ASSERT_TRUE (takes.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << "not the test's own home";
        ASSERT_TRUE (takes.deleteRecursively());
        editor->recordingManager.readStringSetting = [] (const juce::String&) { return juce::String(); };
    }

    juce::File takeNamed (const juce::String& name) const { return takes.getChildFile (name + (ogg ? ".ogg" : ".wav")); }

    int filesIn (const juce::File& folder) const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"); }

    scratch::Folder scratch;
    juce::File takes = scratch.folder.getChildFile ("takes");
    bool ogg = false;
    std::shared_ptr<scratch::DiskStall> stall = std::make_shared<scratch::DiskStall>();
    int quits = 0;
    StandaloneWindow app;
    LogCapture log; // after the window, whose processor installs a logger of its own
    TessikEditorBase* editor = nullptr;
    bool capturing = true;
    juce::AudioBuffer<float> played;
};

const char* const defaultName = "riff_2024_05_09_03-07PM_";

//==============================================================================
struct QuitCase
{
    const char* name;
    double rate;
    int outputs;
    bool heldDisk;
    bool ogg;
};

struct RecorderAtQuit : testing::TestWithParam<QuitCase>
{
};

std::string nameOfQuit (const testing::TestParamInfo<QuitCase>& info) { return info.param.name; }

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The window is closed during a take: the app quits once the take is finished and saved whole in the recording
// folder under the name the save popup would have proposed, in the chosen format. On a held disk the window says
// it is finishing the take for as long as the disk holds it, and a second close changes nothing.
TEST_P (RecorderAtQuit, ATakeRunningWhenTheWindowClosesIsKeptWholeInTheRecordingFolder)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    const auto& c = GetParam();
    Session s (c.rate, c.outputs);
    s.ogg = c.ogg;
    ASSERT_NO_FATAL_FAILURE (s.takesGoToTheDefaultFolder());
    if (c.heldDisk)
        s.recorder().setStreamMaker (scratch::DiskStall::streamsBehind (s.stall));

    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (100);
    if (c.heldDisk)
    {
        ASSERT_NO_FATAL_FAILURE (s.holdTheDisk());
        s.play (60);
    }

    const auto userFiles = filesInUserFolders();
    const auto closed = std::chrono::steady_clock::now();
    s.app.window->closeButtonPressed();
    s.capturing = false;
    double heldMs = 0.0;

    if (c.heldDisk)
    {
        // The app is still there, the audio still plays (into no take), and the window says what it waits for.
        s.play (40);
        pumpMessages();
        EXPECT_EQ (s.quits, 0);
        EXPECT_FALSE (s.recorder().isRecording());
        auto& note = s.editor->quitWaitsForTakePopup;
        EXPECT_TRUE (note.isVisible());
        EXPECT_EQ (note.messageLabel.getText(), juce::String ("Finishing the take before quitting..."));
        EXPECT_FALSE (note.okButton.isVisible());
        EXPECT_TRUE (s.editor->recordingPopup.innerVeil.isVisible()) << "nothing under the note can be clicked";
        EXPECT_TRUE (s.log.contains ("Quitting waits for the disk to finish the take"));

        const auto image = writeSnapshot (*s.editor, c.ogg ? "editor_recorder_quit_waiting_ogg.png" : "editor_recorder_quit_waiting.png");
        EXPECT_GT (lightPixelsIn (image, note.messageLabel.getBoundsInParent() + note.getPosition()), 50);

        // Closed again while waiting: still waiting, the take not cut.
        s.app.window->closeButtonPressed();
        pumpMessages();
        EXPECT_EQ (s.quits, 0);
        EXPECT_TRUE (s.log.contains ("Quit asked again"));
        EXPECT_TRUE (s.holder().isQuitWaitingForTake());
        EXPECT_FALSE (s.takes.exists()) << "nothing is saved before the take is complete";

        heldMs = msSince (closed);
        s.stall->release();
    }

    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE (s.waitForQuit()) << s.log.lines.joinIntoString ("\n");
    std::cout << "[ quit     ] " << c.name << ": quit " << msSince (closed) << " ms after the close"
              << (c.heldDisk ? ", " + std::to_string (msSince (released)) + " ms after the disk came back (held "
                                   + std::to_string (heldMs) + " ms)"
                             : std::string())
              << std::endl;
    EXPECT_EQ (s.quits, 1);
    EXPECT_FALSE (s.editor->quitWaitsForTakePopup.isVisible());
    EXPECT_FALSE (s.editor->recordingPopup.isVisible());

    // One file in the folder: the take, under its default name; nothing else written into the player's folders.
    const auto file = s.takeNamed (defaultName);
    EXPECT_EQ (s.filesIn (s.takes), 1);
    EXPECT_EQ (s.takes.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no passing file is left";
    EXPECT_EQ (writtenSince (userFiles), juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (s.log.contains ("Kept the take at quit: " + file.getFullPathName())) << s.log.lines.joinIntoString ("\n");

    if (! c.ogg)
    {
        expectTakeIsWhatPlayed (file, s.played, c.rate);
        return;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (juce::OggVorbisAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << file.getFullPathName();
    EXPECT_EQ (reader->sampleRate, c.rate);
    EXPECT_EQ ((int) reader->numChannels, s.played.getNumChannels());
    EXPECT_EQ (reader->lengthInSamples, s.played.getNumSamples());
}

INSTANTIATE_TEST_SUITE_P (Takes, RecorderAtQuit,
                          testing::Values (QuitCase { "Disk44kMono", 44100.0, 1, false, false },
                                           QuitCase { "Disk48kStereo", 48000.0, 2, false, false },
                                           QuitCase { "HeldDisk44kMono", 44100.0, 1, true, false },
                                           QuitCase { "HeldDisk48kStereo", 48000.0, 2, true, false },
                                           QuitCase { "HeldDisk48kStereoOgg", 48000.0, 2, true, true }),
                          nameOfQuit);

// Without a take to keep, quitting is immediate and writes nothing into the user's folders, not even the
// recording folder; a take already saved or thrown away is not saved again.
TEST (RecorderAtQuit, WithoutATakeTheAppQuitsAtOnceAndWritesNothing)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    for (const auto* before : { "nothing", "saved", "thrown away" })
    {
        SCOPED_TRACE (before);
        Session s (48000.0, 2);
        const auto choice = juce::String (before);

        if (choice != "nothing")
        {
            ASSERT_NO_FATAL_FAILURE (s.startTake());
            s.play (20);
            s.editor->stopRecordingButton.triggerClick();
            ASSERT_TRUE (s.waitForTheSavePopup());
            pumpMessages();
            if (choice == "saved")
                s.editor->recordingPopup.saveButton.onClick();
            else
            {
                s.editor->recordingPopup.dontSaveButton.onClick();
                s.editor->confirmDeletePopup.confirmButton.onClick();
            }
        }

        const auto userFiles = filesInUserFolders();
        s.app.window->closeButtonPressed();
        EXPECT_EQ (s.quits, 1) << "quits at once";
        EXPECT_TRUE (writtenSince (userFiles).isEmpty()) << writtenSince (userFiles).joinIntoString (", ");
        EXPECT_EQ (s.filesIn (s.takes), choice == "saved" ? 1 : 0);
        if (choice == "nothing")
            EXPECT_FALSE (s.takes.exists());
        EXPECT_FALSE (s.log.contains ("Kept the take"));
    }
}

// The save popup is still open when the window closes (the take stopped, its name not yet confirmed, even the
// question whether to delete it open): the take is kept under the name the field holds.
TEST (RecorderAtQuit, ATakeWaitingForItsNameIsKeptUnderTheNameTyped)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    Session s (44100.0, 1);
    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (50);
    s.editor->stopRecordingButton.triggerClick();
    ASSERT_TRUE (s.waitForTheSavePopup());
    s.play (10); // after the stop: in no take
    s.editor->recordingPopup.fileNameEditor.setText ("first riff", true);
    s.editor->recordingPopup.dontSaveButton.onClick();
    ASSERT_TRUE (s.editor->confirmDeletePopup.isVisible());

    s.app.window->closeButtonPressed();
    EXPECT_EQ (s.quits, 1);
    EXPECT_FALSE (s.editor->confirmDeletePopup.isVisible());
    EXPECT_EQ (s.filesIn (s.takes), 1);
    s.played.setSize (s.played.getNumChannels(), 50 * blockSize, true);
    expectTakeIsWhatPlayed (s.takeNamed ("first riff"), s.played, 44100.0);
}

// Where the take cannot be saved, quitting would leave it where the next take overwrites it: the app stays, the
// save popup says why, and the next close saves it once it can.
TEST (RecorderAtQuit, ATakeThatCannotBeSavedKeepsTheAppRunningAndSaysWhy)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    Session s (48000.0, 2);
    const auto plainFile = s.scratch.folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    auto folder = plainFile.getChildFile ("takes");
    s.editor->recordingManager.readStringSetting = [&] (const juce::String&) { return folder.getFullPathName(); };

    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (40);
    s.app.window->closeButtonPressed();
    pumpMessages();
    EXPECT_EQ (s.quits, 0);
    EXPECT_FALSE (s.holder().isQuitWaitingForTake());
    EXPECT_TRUE (s.editor->recordingPopup.isVisible());
    EXPECT_FALSE (s.editor->quitWaitsForTakePopup.isVisible());
    EXPECT_EQ (s.editor->recordingPopup.problemLabel.getText(), juce::String ("Not saved: the file could not be written"));
    EXPECT_TRUE (s.log.contains ("The take could not be kept at quit, so the app does not quit"));
    EXPECT_TRUE (s.log.contains (s.editor->recordingManager.getTemporaryFile().getFullPathName()));

    folder = s.takes;
    s.app.window->closeButtonPressed();
    EXPECT_EQ (s.quits, 1);
    expectTakeIsWhatPlayed (s.takeNamed (defaultName), s.played, 48000.0);
}

//==============================================================================
namespace
{
struct RestartCase
{
    const char* name;
    double rate;
    int outputs;
    double newRate;
    int newOutputs;
    int newBufferSize;
    const char* change; // as the log says it; empty: the take goes on
};

struct RecorderAcrossDeviceRestart : testing::TestWithParam<RestartCase>
{
};

std::string nameOfRestart (const testing::TestParamInfo<RestartCase>& info) { return info.param.name; }
} // namespace

// The audio device restarts during a take, as when the player picks another rate, output or buffer size in the
// settings. At another rate or channel count the take ends at the change: the save popup says why and saves the
// part before it, one rate, sample-exact. At the same rate and channel count the take goes on.
TEST_P (RecorderAcrossDeviceRestart, ATakeNeverMixesTwoRatesOrChannelCounts)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    const auto& c = GetParam();
    Session s (c.rate, c.outputs);
    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (120);

    const auto ends = juce::String (c.change).isNotEmpty();
    auto& manager = s.holder().deviceManager;
    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = c.newRate;
    setup.bufferSize = c.newBufferSize;
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, c.newOutputs, true);
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_EQ (s.device().getCurrentSampleRate(), c.newRate);
    ASSERT_EQ (s.device().getActiveOutputChannels().countNumberOfSetBits(), c.newOutputs);

    s.capturing = ! ends;
    s.play (80);
    auto& popup = s.editor->recordingPopup;

    if (! ends)
    {
        pumpMessages (200);
        EXPECT_TRUE (s.recorder().isRecording());
        EXPECT_FALSE (popup.isVisible());
        s.editor->stopRecordingButton.triggerClick();
    }

    // The strip notices on its own that the take ended.
    ASSERT_TRUE (s.waitForTheSavePopup());
    EXPECT_FALSE (s.recorder().isRecording());
    EXPECT_FALSE (s.editor->stopRecordingButton.isVisible());
    pumpMessages(); // the proposal's change notice enables "Save"

    if (ends)
    {
        EXPECT_TRUE (popup.problemLabel.isVisible());
        EXPECT_EQ (popup.problemLabel.getText(), juce::String ("Recording stopped: the audio device changed"));
        EXPECT_TRUE (s.log.contains (juce::String ("Recording stopped where the audio device changed from ") + c.change))
            << s.log.lines.joinIntoString ("\n");
        const auto image = writeSnapshot (*s.editor, juce::String ("editor_recorder_device_changed_") + c.name + ".png");
        EXPECT_TRUE (showsRedIn (image, popup.problemLabel.getBoundsInParent() + popup.getPosition()));
    }
    else
    {
        EXPECT_FALSE (popup.problemLabel.isVisible()) << popup.problemLabel.getText();
    }

    popup.saveButton.onClick();
    EXPECT_FALSE (popup.isVisible());
    expectTakeIsWhatPlayed (s.editor->recordingManager.getLastSavedFile(), s.played, c.rate);

    // The next take is at the device's new rate and channel count, and nothing ended it.
    s.capturing = true;
    s.played.setSize (0, 0);
    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (30);
    s.editor->stopRecordingButton.triggerClick();
    ASSERT_TRUE (s.waitForTheSavePopup());
    EXPECT_FALSE (popup.problemLabel.isVisible()) << popup.problemLabel.getText();
    pumpMessages();
    popup.saveButton.onClick();
    expectTakeIsWhatPlayed (s.editor->recordingManager.getLastSavedFile(), s.played, c.newRate);
}

INSTANTIATE_TEST_SUITE_P (
    Restarts, RecorderAcrossDeviceRestart,
    testing::Values (RestartCase { "From48kTo44k", 48000.0, 2, 44100.0, 2, blockSize, "48000 Hz, 2 channels to 44100 Hz, 2 channels" },
                     RestartCase { "From44kTo48kMono", 44100.0, 1, 48000.0, 1, blockSize, "44100 Hz, 1 channel to 48000 Hz, 1 channel" },
                     RestartCase { "StereoToMono", 48000.0, 2, 48000.0, 1, blockSize, "48000 Hz, 2 channels to 48000 Hz, 1 channel" },
                     RestartCase { "AnotherBufferSizeGoesOn", 48000.0, 2, 48000.0, 2, 512, "" }),
    nameOfRestart);

//==============================================================================
namespace
{
enum class Stop
{
    byItself,       // as JACK's device does when the server quits
    withAnError,    // a driver's error
    callingBack     // without a word, as JUCE's ALSA device does when its interface is unplugged
};

struct StopCase
{
    const char* name;
    double rate;
    int outputs;
    Stop stop;
};

struct RecorderWhenTheDeviceStops : testing::TestWithParam<StopCase>
{
};

std::string nameOfStop (const testing::TestParamInfo<StopCase>& info) { return info.param.name; }
} // namespace

// The audio device stops by itself during a take (JACK's, when its server quits), stops calling back (ALSA's,
// unplugged) or reports an error, with the settings open: the take ends there at once, whole up to that point, the REC light stops blinking and the save
// popup says that the audio device stopped. The device is closed: the settings show that there is none (no rate,
// no channels, the input meter at rest), no take starts without one, and choosing the device again brings the
// guitar back.
TEST_P (RecorderWhenTheDeviceStops, TheTakeEndsThereWholeAndTheSettingsShowNoDevice)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    const auto& c = GetParam();
    Session s (c.rate, c.outputs);
    // The player chooses the device again here, before the app would open it again by itself.
    s.holder().lostDeviceRetryMs = 3600 * 1000;
    auto& manager = s.holder().deviceManager;

    s.editor->setUpStandaloneSettingsOnce();
    s.editor->openStandaloneSettingsWindow();
    auto& selector = *s.editor->standaloneSettingsWindow.inOutSettings->deviceSelector;
    auto* panel = selector.getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    auto* meter = panel->getInputLevelMeter();
    ASSERT_NE (meter, nullptr);

    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (120);
    ASSERT_TRUE (testwait::pumpUntil ([meter] { return meter->getLevel() > 0.01f; })) << "the guitar shows on the meter";

    // The test plays the device block by block: from here on it plays none, and the app watches for the pause.
    if (c.stop == Stop::withAnError)
        s.device().failOnItsOwn ("the driver failed");
    else if (c.stop == Stop::byItself)
        s.device().stopOnItsOwn();
    else
        s.holder().setLongestPauseMs (200);

    ASSERT_TRUE (testwait::pumpUntil ([&manager] { return manager.getCurrentAudioDevice() == nullptr; }, 5000))
        << "the device that stopped is still the manager's";
    s.capturing = false;
    s.holder().setLongestPauseMs (0);

    // At once: the take has ended, its light is out, and the save popup says why.
    ASSERT_TRUE (s.waitForTheSavePopup());
    auto& popup = s.editor->recordingPopup;
    EXPECT_FALSE (s.recorder().isRecording());
    EXPECT_FALSE (s.editor->stopRecordingButton.isVisible());
    EXPECT_FALSE (s.editor->recordingIndicator.isTimerRunning()) << "the REC light still blinks";
    pumpMessages();
    EXPECT_EQ (popup.problemLabel.getText(), juce::String ("Recording stopped: the audio device stopped"));
    EXPECT_TRUE (s.log.contains ("Recording stopped where the audio device stopped")) << s.log.lines.joinIntoString ("\n");
    EXPECT_TRUE (s.log.contains (c.stop == Stop::withAnError ? "reported an error"
                                 : c.stop == Stop::byItself  ? "stopped by itself"
                                                             : "stopped calling back"));

    // The settings show no device: both device boxes on none, no rate, no channels, and a meter at rest.
    EXPECT_TRUE (testwait::pumpUntil ([meter] { return meter->getLevel() == 0.0f; }, 2000)) << "the meter stays at " << meter->getLevel();
    EXPECT_EQ (panel->getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel->getInputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel->getSampleRateBox(), nullptr);
    EXPECT_EQ (panel->getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel->getInputChannelList(), nullptr);
    EXPECT_EQ (panel->getOutputChannelList(), nullptr);

    const auto image = writeSnapshot (*s.editor, juce::String ("editor_recorder_device_stopped_") + c.name + ".png");
    EXPECT_TRUE (showsRedIn (image, popup.problemLabel.getBoundsInParent() + popup.getPosition()));

    popup.saveButton.onClick();
    EXPECT_FALSE (popup.isVisible());
    expectTakeIsWhatPlayed (s.editor->recordingManager.getLastSavedFile(), s.played, c.rate);

    // Without a device a take does not start: there is nothing to record at.
    s.editor->startRecordingButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (s.recorder().isRecording());
    EXPECT_TRUE (s.editor->recordingNotStartedPopup.isVisible());
    s.editor->closePopupWindow (s.editor->recordingNotStartedPopup);

    // The player chooses the output device again: the whole device comes back, at the rate, with the channels and
    // the input it had, and the guitar is heard.
    panel->getOutputDeviceBox()->setSelectedId (1, juce::sendNotificationSync);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (manager.getCurrentAudioDevice()->isPlaying());
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, juce::String ("Fake Input"));
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), juce::String ("1"));
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), c.outputs);
    EXPECT_EQ (manager.getAudioDeviceSetup().sampleRate, c.rate);

    float level = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        s.play (1);
        level = juce::jmax (level, s.device().output.getMagnitude (0, 0, blockSize));
    }
    EXPECT_GT (level, 0.01f) << "the guitar is not heard again";
}

INSTANTIATE_TEST_SUITE_P (DeviceStops, RecorderWhenTheDeviceStops,
                          testing::Values (StopCase { "Stops48kStereo", 48000.0, 2, Stop::byItself },
                                           StopCase { "Stops44kMono", 44100.0, 1, Stop::byItself },
                                           StopCase { "ReportsAnError48kStereo", 48000.0, 2, Stop::withAnError },
                                           StopCase { "StopsCallingBack44kMono", 44100.0, 1, Stop::callingBack }),
                          nameOfStop);
