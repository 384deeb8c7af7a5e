// The recorder strip of the standalone editor: its buttons, indicators, the save and discard popups, and a take
// recorded, named and saved on the standalone window with a fake audio device.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <unistd.h>

#include "EditorTestHelpers.h"
#include "common/FakeAudioDevice.h"
#include "common/SmallDisk.h"
#include "common/StallingStream.h"
#include "common/Screen.h"
#include "modules/QV_core/platform/SafeOpener.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"

using namespace editortest;

namespace
{
// A folder of this process's own.
struct Scratch
{
    // The process id keeps parallel runs apart, and the random part keeps apart two folders made
    // within one process.
    Scratch()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("recorder-ui-" + juce::String (::getpid()) + "-"
                                    + juce::String::toHexString ((juce::int64) std::random_device {}()));
        folder.createDirectory();
    }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File folder;
};

// What the desktop opener was asked for, in place of running it.
struct OpenerRequests
{
    // Joins the command with a visible separator, so that a folder name containing spaces can be
    // told from two arguments. openingOf builds its text in the same form and has to be changed
    // together with this. The callback points at this object until the destructor clears it.
    OpenerRequests()
    {
        QV_Core::SafeOpener::setLauncher ([this] (const juce::StringArray& command) {
            commands.add (command.joinIntoString (" | "));
            return true;
        });
    }
    ~OpenerRequests() { QV_Core::SafeOpener::setLauncher ({}); }

    static juce::String openingOf (const juce::File& folder) { return "xdg-open | " + folder.getFullPathName(); }

    juce::StringArray commands;
};


// A standalone editor whose takes go to a scratch folder; its recorder runs as soon as a take starts.
struct RecorderStrip : testing::Test
{
    // The recorder lives in the processor, so it outlives the editor, which is declared after it
    // and destroyed first.
    ProcessorUnderTest app { true };
    TestEditor editor { *app.processor };
    Scratch scratch;
    // Read afresh each time the manager asks for its setting, so a test can redirect the takes by
    // assigning to it, even while the save popup is open.
    juce::String folderSetting;
    LogCapture log;
    // Put between the recorder and its file by the tests of a slow disk.
    std::shared_ptr<scratch::DiskStall> stall = std::make_shared<scratch::DiskStall>();

    void SetUp() override
    {
        // Without a sample rate a take does not start; a running audio device would normally set
        // it.
        app.processor->recorder.setSampleRate (44100.0);
        folderSetting = scratch.folder.getChildFile ("takes").getFullPathName();
        editor.recordingManager.readStringSetting = [this] (const juce::String&) { return folderSetting; };
        editor.recordingManager.readBoolSetting = [] (const juce::String&) { return false; };
        // A fixed clock makes the proposed file name predictable: riff_2024_05_09_03-07PM_.
        editor.recordingPopup.currentLocalTime = [] { return may9At1507(); };
        editor.setSize (972, 696);
    }

    void TearDown() override
    {
        // Releases the disk first, so that the recording thread is no longer held in a write when
        // the recorder stops and is later destroyed. gtest runs TearDown after a failed assertion
        // too, which is when a test leaves the disk stalled.
        stall->release();
        app.processor->recorder.stopRecording();
    }

    // The recorder strip in one of the four states of a take.
    struct State
    {
        const char* name;
        // One row of these flags describes the whole strip. popupBit stands for three things that
        // go together: the bit in guiMode, the save popup and the veil. confirmOpen stands for the
        // confirm popup and the veil inside the save popup.
        bool startVisible, startEnabled, stopVisible, stopEnabled, dotBlinking, popupBit, confirmOpen;
    };
    static constexpr State idle { "idle", true, true, false, false, false, false, false };
    static constexpr State recording { "recording", false, false, true, true, true, false, false };
    // The record button is visible but disabled here, which is what separates this state from idle
    // for the buttons: no new take may start while the last one is undecided.
    static constexpr State askingForAName { "asking for a name", true, false, false, false, false, true, false };
    static constexpr State askingToDiscard { "asking to discard", true, false, false, false, false, true, true };

    void expectState (const State& s)
    {
        // Adds the state's name to any failure below, as the same checks run for different states
        // within one test.
        SCOPED_TRACE (s.name);
        EXPECT_EQ (editor.startRecordingButton.isVisible(), s.startVisible);
        EXPECT_EQ (editor.startRecordingButton.isEnabled(), s.startEnabled);
        EXPECT_EQ (editor.stopRecordingButton.isVisible(), s.stopVisible);
        EXPECT_EQ (editor.stopRecordingButton.isEnabled(), s.stopEnabled);
        EXPECT_EQ (editor.recordingIndicator.isTimerRunning(), s.dotBlinking);
        // A dot that is not blinking has to be left in its shown phase, whichever phase the
        // blinking was in when it stopped.
        if (! s.dotBlinking)
            EXPECT_TRUE (editor.recordingIndicator.circleShown);
        EXPECT_EQ (editor.getGuiMode (TessikEditorBase::recordingPopupOpen), s.popupBit);
        EXPECT_EQ (editor.recordingPopup.isVisible(), s.popupBit);
        EXPECT_EQ (editor.veil.isVisible(), s.popupBit);
        EXPECT_EQ (editor.confirmDeletePopup.isVisible(), s.confirmOpen);
        EXPECT_EQ (editor.recordingPopup.innerVeil.isVisible(), s.confirmOpen);
        EXPECT_TRUE (editor.recordingIndicator.isVisible());
    }

    // Takes the strip from idle to the save popup with a take that holds no audio, which is enough
    // where only the states matter. The final wait is needed because the popup opens before the
    // file is finished.
    void recordAndStop()
    {
        editor.startRecordingButton.onClick();
        expectState (recording);
        EXPECT_TRUE (app.processor->recorder.isRecording());
        editor.stopRecordingButton.onClick();
        expectState (askingForAName);
        EXPECT_TRUE (waitForTheTakeFile());
        pumpMessages(); // the proposal's change notice enables "Save"
    }

    // Until the save popup no longer waits for the stopped take's file (true), or ten seconds passed (false).
    bool waitForTheTakeFile()
    {
        // At most 400 rounds of 25 ms. Messages are pumped instead of sleeping, because the notice
        // that the file is done arrives through the queue. If nothing is being waited for, it
        // returns at once.
        for (int i = 0; i < 400 && editor.recordingPopup.isWaitingForTake(); ++i)
            pumpMessages (25);
        return ! editor.recordingPopup.isWaitingForTake();
    }

    // Feeds seconds of the test take, in blocks of 10 ms and one channel, as the audio thread would.
    juce::int64 fed = 0;
    void feed (double seconds)
    {
        // 441 frames are 10 ms at 44.1 kHz. The samples form a ramp from 0 to 0.495 that repeats
        // every 100 frames.
        juce::AudioBuffer<float> block (1, 441);
        for (int i = 0; i < 441; ++i)
            block.setSample (0, i, (float) (i % 100) / 200.0f);
        // Rounded, not cut off, because a product such as 0.29 x 100 may come out just below the
        // whole number. feed (0.5) sends 50 blocks, or 22050 frames. They go in as fast as the
        // loop runs, without waiting for real time.
        for (int b = 0; b < (int) std::lround (seconds * 100.0); ++b)
        {
            app.processor->recorder.addSamples (block.getArrayOfReadPointers(), 1, 441);
            fed += 441;
        }
    }

    // Puts the stalling stream between the recorder and its file, starts a take, feeds half a second and
    // stalls the disk: from then on the recording thread is held.
    void startATakeAndStallTheDisk()
    {
        // Has to come before the click, since the stream is made when the take starts.
        app.processor->recorder.setStreamMaker (scratch::DiskStall::streamsBehind (stall));
        editor.startRecordingButton.onClick();
        expectState (recording);
        feed (0.5);
        stall->stall();
        // One more block after the stall gives the recording thread something to write, so that
        // there is a write to be held. Together with the half second this makes 51 blocks, or
        // 22491 frames.
        feed (0.01);
        // A fatal assertion leaves this helper only and not the test that called it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld()) << "the recording thread never wrote";
    }

    std::unique_ptr<juce::AudioFormatReader> readerOf (const juce::File& file)
    {
        // The reader takes over the stream released to it, and the last argument has the stream
        // deleted if the file cannot be read as WAV. In that case the result is null, so callers
        // check it before use.
        return std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }

    // Asks for both the lit state and a running timer: a button that was lit without a timer would
    // stay lit.
    bool folderBlinks() const { return editor.recordingFolderButton.blinkOn && editor.recordingFolderButton.isTimerRunning(); }
};
} // namespace

// Runs one take through "Don't save" and its two answers, then a second one through "Save". The
// folder must flash after the save and not after the discard.
TEST_F (RecorderStrip, ATakeWalksThroughTheStatesAndOnlyASaveMakesTheFolderBlink)
{
    expectState (idle);

    // Don't save, then CANCEL: back to the name, which is kept; the record button stays disabled.
    recordAndStop();
    EXPECT_EQ (editor.recordingPopup.fileNameEditor.getText(), "riff_2024_05_09_03-07PM_");
    editor.recordingPopup.fileNameEditor.setText ("first idea", true);
    editor.recordingPopup.dontSaveButton.onClick();
    expectState (askingToDiscard);
    editor.confirmDeletePopup.cancelButton.onClick();
    expectState (askingForAName);
    EXPECT_EQ (editor.recordingPopup.fileNameEditor.getText(), "first idea");

    // A veil click and the "r" key (on the disabled record button) change nothing.
    editor.onVeilClicked();
    // The key counts as handled even though the button it clicks is disabled, so it returns true
    // while the state stays the same.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    expectState (askingForAName);

    // YES, DELETE: idle, nothing saved, no flash.
    editor.recordingPopup.dontSaveButton.onClick();
    editor.confirmDeletePopup.confirmButton.onClick();
    expectState (idle);
    EXPECT_FALSE (editor.recordingFolderButton.blinkOn);
    // The recording folder is made by the first save, so after a discard it must not exist at all.
    EXPECT_FALSE (scratch.folder.getChildFile ("takes").exists());
    EXPECT_TRUE (editor.recordingManager.getTemporaryFile().existsAsFile()); // kept until the next take

    // Save: idle, the file in the folder, the folder button flashing.
    recordAndStop();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (folderBlinks());
    EXPECT_TRUE (scratch.folder.getChildFile ("takes").getChildFile ("riff_2024_05_09_03-07PM_.wav").existsAsFile());
    EXPECT_FALSE (log.contains ("failed"));
    EXPECT_FALSE (log.contains ("did not start"));
}

// Uses expectState, so that the key is shown to drive the whole strip and not just the two
// buttons.
TEST_F (RecorderStrip, TheRKeyClicksTheVisibleButtonAndShiftRDoesNothing)
{
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('R', juce::ModifierKeys::shiftModifier, 'R')));
    pumpMessages();
    expectState (idle);

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    expectState (recording);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    expectState (askingForAName);
}

// A take that fails to start must leave no trace: the strip returns to idle, a message gives the
// reason, and the previous take, still in the temporary file, cannot be saved again under a new
// name.
TEST_F (RecorderStrip, ATakeThatCannotStartStaysIdleSaysSoAndLeavesTheLastTakeUnsaved)
{
    // A first take, saved.
    recordAndStop();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    const auto takes = scratch.folder.getChildFile ("takes");
    ASSERT_EQ (takes.getNumberOfChildFiles (juce::File::findFiles), 1);

    // The next one cannot start: no running take, no save popup, a message instead.
    app.processor->recorder.setSampleRate (0.0);
    editor.startRecordingButton.onClick();
    EXPECT_FALSE (app.processor->recorder.isRecording());
    EXPECT_TRUE (log.contains ("Recording did not start"));
    auto& message = editor.recordingNotStartedPopup;
    EXPECT_TRUE (message.isVisible());
    EXPECT_EQ (message.messageLabel.getText(), "Recording couldn't start");
    // Nothing runs to record from: the player is told where to choose a device.
    EXPECT_TRUE (message.detailLabel.isVisible());
    EXPECT_EQ (message.detailLabel.getText(), "No audio device is open: choose one in Settings, Input/Output");
    EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::recordingPopupOpen));
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_TRUE (editor.startRecordingButton.isVisible());
    EXPECT_FALSE (editor.stopRecordingButton.isVisible());
    EXPECT_FALSE (editor.recordingIndicator.isTimerRunning());
    EXPECT_FALSE (editor.recordingPopup.isVisible());

    message.okButton.triggerClick();
    pumpMessages();
    expectState (idle);
    EXPECT_FALSE (message.isVisible());

    // The old take in the temporary file does not pass for the one that never ran.
    EXPECT_TRUE (editor.recordingManager.getTemporaryFile().existsAsFile());
    // The temporary file is there, so its existence alone must not be enough for a save: the
    // manager has to know that the last attempt gave no take.
    EXPECT_TRUE (editor.recordingManager.saveToFile ("not this one").failed());
    EXPECT_EQ (takes.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A veil click closes the message as well.
    editor.startRecordingButton.onClick();
    ASSERT_TRUE (message.isVisible());
    editor.onVeilClicked();
    expectState (idle);

    // With the device running, a take that cannot start for another reason (its file cannot be opened) says
    // nothing of devices.
    app.processor->recorder.setSampleRate (48000.0);
    // A maker that returns no stream plays a file that cannot be opened, with a valid sample rate.
    // The message line stays the same, but the hint about devices has to be hidden.
    app.processor->recorder.setStreamMaker ([] (const juce::File&, std::shared_ptr<qv::WriteOutcome>) {
        return std::unique_ptr<juce::OutputStream>();
    });
    editor.startRecordingButton.onClick();
    // Put back as soon as the click has returned, since the maker is used while the take starts. A
    // later take in this test would otherwise fail too.
    app.processor->recorder.setStreamMaker (nullptr);
    ASSERT_TRUE (message.isVisible());
    EXPECT_EQ (message.messageLabel.getText(), "Recording couldn't start");
    EXPECT_FALSE (message.detailLabel.isVisible());
}

// A failed save has to lose nothing: popup, typed name and take stay, the reason is shown, and a
// second try with the same popup succeeds once the cause is gone.
TEST_F (RecorderStrip, ASaveThatFailsKeepsThePopupAndTheTakeSaysWhyAndDoesNotFlash)
{
    const auto plainFile = scratch.folder.getChildFile ("plain.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // Asks for a folder beneath a regular file. That cannot be created whatever rights the test
    // runs with, whereas a read-only folder would not stop a privileged user.
    folderSetting = plainFile.getChildFile ("takes").getFullPathName();

    recordAndStop();
    EXPECT_FALSE (editor.recordingPopup.problemLabel.isVisible());
    editor.recordingPopup.fileNameEditor.setText ("keeper", true);
    editor.recordingPopup.saveButton.onClick();
    expectState (askingForAName);
    EXPECT_TRUE (editor.recordingPopup.problemLabel.isVisible());
    EXPECT_EQ (editor.recordingPopup.problemLabel.getText(), "Not saved: the file could not be written");
    EXPECT_EQ (editor.recordingPopup.fileNameEditor.getText(), "keeper");
    EXPECT_FALSE (editor.recordingFolderButton.blinkOn);
    EXPECT_FALSE (editor.recordingFolderButton.isTimerRunning());
    EXPECT_TRUE (log.contains ("Saving the recording failed: Could not create the recording folder")) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (editor.recordingManager.getTemporaryFile().existsAsFile());

    // Once the folder can be made, the same popup saves the same take.
    folderSetting = scratch.folder.getChildFile ("takes").getFullPathName();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (folderBlinks());
    EXPECT_TRUE (scratch.folder.getChildFile ("takes").getChildFile ("keeper.wav").existsAsFile());

    // The next take's popup starts without the old complaint.
    recordAndStop();
    EXPECT_FALSE (editor.recordingPopup.problemLabel.isVisible());
}

// Mounts a small disk over the folder of the temporary file and records until it is full. The take
// has to end by itself, say why, and keep what was written so that it can still be saved.
TEST_F (RecorderStrip, ADiskThatFillsDuringATakeEndsItAndOffersWhatWasKept)
{
    scratch::SmallDisk disk (editor.recordingManager.getTemporaryFile().getParentDirectory(), 256 * 1024);
    // Mounting may not be permitted where the tests run, so the test is skipped with the reason
    // instead of failing.
    if (! disk.mounted)
        GTEST_SKIP() << disk.whyNot.toStdString();
    // 96 KiB are 98304 bytes. One channel of 16-bit audio at 44.1 kHz takes 88200 bytes a second,
    // so a mono file fills that room in about 1.1 seconds.
    disk.leaveFree (96 * 1024);

    editor.startRecordingButton.onClick();
    expectState (recording);

    // At 44.1 kHz the take outgrows the disk within a second or two.
    juce::AudioBuffer<float> block (1, 441);
    block.clear();
    for (int i = 0; i < 441; ++i)
        block.setSample (0, i, 0.25f);
    // At most 400 blocks, or 4 seconds of audio, and it ends as soon as the popup appears. Pumping
    // between the blocks lets the recorder's notice through, and without it the strip would not
    // learn that the take has ended.
    for (int b = 0; b < 400 && ! editor.recordingPopup.isVisible(); ++b)
    {
        app.processor->recorder.addSamples (block.getArrayOfReadPointers(), 1, 441);
        pumpMessages (10);
    }

    // The strip stopped on its own and says why; the save popup offers what reached the disk.
    ASSERT_TRUE (waitForTheTakeFile());
    expectState (askingForAName);
    EXPECT_FALSE (app.processor->recorder.isRecording());
    EXPECT_TRUE (editor.recordingPopup.problemLabel.isVisible());
    EXPECT_EQ (editor.recordingPopup.problemLabel.getText(), "Recording stopped: the disk is full");
    EXPECT_TRUE (log.contains ("Recording stopped early")) << log.lines.joinIntoString ("\n");

    std::unique_ptr<juce::AudioFormatReader> kept (
        juce::WavAudioFormat().createReaderFor (editor.recordingManager.getTemporaryFile().createInputStream().release(), true));
    ASSERT_NE (kept, nullptr);
    // The 2 is the size of a 16-bit sample in bytes. More than 65536 of the 98304 free bytes have
    // to hold audio, so the take was ended by the disk and not long before it was full.
    EXPECT_GT (kept->lengthInSamples * kept->numChannels * 2, 64 * 1024) << "most of the room was used";
    const auto keptFrames = kept->lengthInSamples;
    // Closes the temporary file before it is saved. The length was copied out first because the
    // saved file is compared with it.
    kept.reset();

    pumpMessages();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (folderBlinks());
    std::unique_ptr<juce::AudioFormatReader> saved (
        juce::WavAudioFormat().createReaderFor (editor.recordingManager.getLastSavedFile().createInputStream().release(), true));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->lengthInSamples, keptFrames);
}

// Here the take itself is recorded without trouble and the folder it is to be saved to is too
// small. The failed save must leave nothing in that folder, and the same popup has to succeed once
// there is room.
TEST_F (RecorderStrip, ASaveOntoAFullDiskSaysSoAndSavesOnceThereIsRoom)
{
    scratch::SmallDisk disk (scratch.folder.getChildFile ("disk"), 256 * 1024);
    if (! disk.mounted)
        GTEST_SKIP() << disk.whyNot.toStdString();
    folderSetting = disk.mountPoint.getChildFile ("takes").getFullPathName();
    // One second of 16-bit mono needs 88200 bytes, well over these 16384, so the copy has to fail
    // part of the way.
    disk.leaveFree (16 * 1024);

    editor.startRecordingButton.onClick();
    // A second, at a pace the disk thread keeps up with.
    juce::AudioBuffer<float> block (1, 441);
    block.clear();
    for (int b = 0; b < 100; ++b)
    {
        app.processor->recorder.addSamples (block.getArrayOfReadPointers(), 1, 441);
        // 10 ms of audio go in about every 2 ms, roughly five times real time, so the hundred
        // blocks take about a fifth of a second.
        juce::Thread::sleep (2);
    }
    editor.stopRecordingButton.onClick();
    ASSERT_TRUE (waitForTheTakeFile());
    pumpMessages();
    EXPECT_FALSE (editor.recordingPopup.problemLabel.isVisible());

    editor.recordingPopup.saveButton.onClick();
    expectState (askingForAName);
    EXPECT_EQ (editor.recordingPopup.problemLabel.getText(), "Not saved: the disk is full");
    EXPECT_FALSE (editor.recordingFolderButton.isTimerRunning());
    // Counts files and folders alike, so a half-written copy under a temporary name would be found
    // too.
    EXPECT_EQ (disk.mountPoint.getChildFile ("takes").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // Gives the disk its room back, by removing the file that had taken it up.
    disk.mountPoint.getChildFile ("filler").deleteFile();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (folderBlinks());
    std::unique_ptr<juce::AudioFormatReader> saved (
        juce::WavAudioFormat().createReaderFor (editor.recordingManager.getLastSavedFile().createInputStream().release(), true));
    ASSERT_NE (saved, nullptr);
    // 100 blocks of 441 frames: the whole take, unharmed by the failed first save.
    EXPECT_EQ (saved->lengthInSamples, 44100);
}

// Stopping must not wait for the disk on the message thread. The popup therefore opens while the
// file is unfinished, shows a note instead of a problem, and keeps "Save" closed until the
// recorder reports that the file is complete.
TEST_F (RecorderStrip, StoppingOnAStalledDiskOpensThePopupAtOnceAndTheSaveWaitsForTheTake)
{
    ASSERT_NO_FATAL_FAILURE (startATakeAndStallTheDisk());
    // Another second arrives while the write is held. The recorder has to keep it in memory, and
    // the length checked at the end shows whether it did.
    feed (1.0);

    // The disk is still held: the click returns because nothing waits for it.
    editor.stopRecordingButton.onClick();
    expectState (askingForAName);
    EXPECT_FALSE (app.processor->recorder.isRecording());
    auto& popup = editor.recordingPopup;
    EXPECT_TRUE (popup.isWaitingForTake());
    EXPECT_TRUE (popup.problemLabel.isVisible());
    EXPECT_EQ (popup.problemLabel.getText(), "Waiting for the disk to finish the take...");
    pumpMessages(); // the proposal's change notice

    // Neither "Save" nor Return saves a take whose file is not finished; the name is kept meanwhile.
    EXPECT_FALSE (popup.saveButton.isEnabled());
    // Changing the name normally enables "Save" by way of the change notice, so this makes sure
    // that the notice does not override the waiting.
    popup.fileNameEditor.setText ("slow disk", true);
    pumpMessages();
    EXPECT_FALSE (popup.saveButton.isEnabled());
    popup.fileNameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Calling onClick directly gets past the disabled button, so the handler itself has to refuse
    // as well.
    popup.saveButton.onClick();
    pumpMessages();
    EXPECT_TRUE (popup.isVisible());
    EXPECT_FALSE (scratch.folder.getChildFile ("takes").exists());
    EXPECT_TRUE (editor.recordingManager.isFinishingTake());

    stall->release();
    ASSERT_TRUE (waitForTheTakeFile());
    expectState (askingForAName);
    // The popup enables "Save" on its own once the file is finished; the player does not have to
    // touch the name again.
    EXPECT_TRUE (popup.saveButton.isEnabled());
    EXPECT_FALSE (popup.problemLabel.isVisible()) << popup.problemLabel.getText();
    EXPECT_EQ (popup.fileNameEditor.getText(), "slow disk");

    popup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (folderBlinks());
    const auto saved = readerOf (scratch.folder.getChildFile ("takes").getChildFile ("slow disk.wav"));
    ASSERT_NE (saved, nullptr);
    // 0.5 + 0.01 + 1.0 seconds are 151 blocks, or 66591 frames: what was fed before the stall and
    // during it.
    EXPECT_EQ (saved->lengthInSamples, fed);
    EXPECT_FALSE (log.contains ("Recording lost")) << log.lines.joinIntoString ("\n");
}

// Feeds more than the recorder's buffer holds while the disk stands still. Some of the take has to
// be lost, but the loss is measured, shown and logged, and filled so that the file keeps the
// length of the take.
TEST_F (RecorderStrip, ATakeLongerThanTheDiskStallsForSaysHowMuchWasLostAndKeepsItsLength)
{
    ASSERT_NO_FATAL_FAILURE (startATakeAndStallTheDisk());
    // More than the recorder can hold while the disk is held, up to the stop.
    feed (8.0);
    editor.stopRecordingButton.onClick();
    stall->release();
    ASSERT_TRUE (waitForTheTakeFile());
    expectState (askingForAName);

    // Two and a half seconds or so did not fit; the player is told how much, as the log is.
    const auto lost = app.processor->recorder.getSecondsLostInLastTake();
    // The bounds come from the buffer. It holds at least stallSecondsWithoutLoss, so no more than
    // 8 minus that may be lost; it holds at most that plus the margin, so no less than 8 minus
    // both must be.
    EXPECT_GE (lost, 8.0 - (Recorder::stallSecondsWithoutLoss + Recorder::fifoMarginSeconds));
    EXPECT_LE (lost, 8.0 - Recorder::stallSecondsWithoutLoss);
    auto& popup = editor.recordingPopup;
    EXPECT_TRUE (popup.problemLabel.isVisible());
    // Built with the same function the popup uses, so the check is about the number of seconds and
    // does not depend on the wording.
    EXPECT_EQ (popup.problemLabel.getText(), RecorderTexts::lostToSlowDisk (lost));
    EXPECT_TRUE (log.contains ("Recording lost")) << log.lines.joinIntoString ("\n");

    // Saved, it lasts as long as the take did: silence where the disk lost it.
    pumpMessages();
    popup.saveButton.onClick();
    expectState (idle);
    const auto saved = readerOf (editor.recordingManager.getLastSavedFile());
    ASSERT_NE (saved, nullptr);
    // 0.5 + 0.01 + 8 seconds are 851 blocks, or 375291 frames. A file that merely left out the
    // lost part would be shorter, and what follows the gap would come too early.
    EXPECT_EQ (saved->lengthInSamples, fed);

    // The next take's popup starts without it.
    recordAndStop();
    EXPECT_FALSE (popup.problemLabel.isVisible());
}

// Discarding closes the popup at once, but the recorder is still busy with the file. Until that is
// done the strip is neither idle nor asking: the popup's bit is clear, yet the record button stays
// disabled.
TEST_F (RecorderStrip, ATakeDiscardedBeforeItsFileIsFinishedHoldsTheNextOneBackUntilItIs)
{
    ASSERT_NO_FATAL_FAILURE (startATakeAndStallTheDisk());
    editor.stopRecordingButton.onClick();
    ASSERT_TRUE (editor.recordingPopup.isWaitingForTake());

    editor.recordingPopup.dontSaveButton.onClick();
    expectState (askingToDiscard);
    editor.confirmDeletePopup.confirmButton.onClick();
    EXPECT_FALSE (editor.recordingPopup.isVisible());
    EXPECT_FALSE (editor.getGuiMode (TessikEditorBase::recordingPopupOpen));
    // A new take would have to wait for the disk with the interface frozen.
    EXPECT_FALSE (editor.startRecordingButton.isEnabled());
    // Checked at the manager too, since a disabled button alone would not stop another caller from
    // starting a take.
    EXPECT_TRUE (editor.recordingManager.startRecording().failed());

    stall->release();
    // The hidden popup still knows whether it is waiting, so the same helper works here. Its
    // pumping also delivers the notice that enables the record button.
    ASSERT_TRUE (waitForTheTakeFile());
    expectState (idle);
    recordAndStop();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
}

// The window is closed while its stopped take is still being finished on a held disk: the take belongs to the
// processor's recorder, which finishes it whole with nothing of that window left, and the next window records.
TEST_F (RecorderStrip, AWindowClosedWhileItsTakeIsFinishedLeavesTheTakeWholeForTheNextOne)
{
    // A second editor on the same processor plays the window that closes, and the fixture's own
    // editor plays the next one. startATakeAndStallTheDisk acts on the fixture's editor, so its
    // steps are written out here for the other.
    auto closing = std::make_unique<TestEditor> (*app.processor);
    closing->setSize (972, 696);
    app.processor->recorder.setStreamMaker (scratch::DiskStall::streamsBehind (stall));
    closing->startRecordingButton.onClick();
    ASSERT_TRUE (app.processor->recorder.isRecording());
    feed (0.5);
    stall->stall();
    feed (0.01);
    ASSERT_TRUE (stall->waitUntilAWriteIsHeld()) << "the recording thread never wrote";
    feed (1.0);
    closing->stopRecordingButton.onClick();
    ASSERT_TRUE (closing->recordingPopup.isWaitingForTake());
    // Destroyed while the write is still held. The recorder finishes the take afterwards, so
    // nothing it calls at that point may reach into this editor.
    closing.reset();

    stall->release();
    // Polls through the remaining editor's manager for up to ten seconds, since the popup that was
    // waiting for the take is gone.
    for (int i = 0; i < 400 && editor.recordingManager.isFinishingTake(); ++i)
        pumpMessages (25);
    ASSERT_FALSE (editor.recordingManager.isFinishingTake());
    EXPECT_TRUE (app.processor->recorder.getLastTakeResult().wasOk()) << app.processor->recorder.getLastTakeResult().getErrorMessage();
    EXPECT_EQ (app.processor->recorder.getFramesLostInLastTake(), 0);
    const auto take = readerOf (editor.recordingManager.getTemporaryFile());
    ASSERT_NE (take, nullptr);
    // 0.5 + 0.01 + 1.0 seconds, 66591 frames. A file cut short by the closing of the window would
    // hold fewer.
    EXPECT_EQ (take->lengthInSamples, fed);

    recordAndStop();
    editor.recordingPopup.saveButton.onClick();
    expectState (idle);
    EXPECT_TRUE (editor.recordingManager.getLastSavedFile().existsAsFile());
}

// An empty setting, one of blanks only and a relative path lead to the default folder; a full path
// is taken literally, trailing space included. A folder that does not exist yet is not passed to
// the opener.
TEST_F (RecorderStrip, TheFolderButtonAsksTheOpenerForTheFolderTakesGoTo)
{
    OpenerRequests opener;
    const auto defaultFolder = RecordingManager::getDefaultRecordingFolder();
    const auto chosen = scratch.folder.getChildFile ("chosen");
    // A name may end in a space; the folder without it is another one.
    const auto spaced = scratch.folder.getChildFile ("takes ");
    // Creates the neighbour without the space. If the setting were trimmed, the "not made yet"
    // step would find this folder and ask for it to be opened, and the check for no commands would
    // fail.
    ASSERT_TRUE (scratch.folder.getChildFile ("takes").createDirectory().wasOk());

    struct Case
    {
        juce::String setting;
        juce::File folder;
    };
    for (const auto& c : { Case { "", defaultFolder }, Case { "   ", defaultFolder }, Case { "relative/takes", defaultFolder },
                           Case { chosen.getFullPathName(), chosen }, Case { spaced.getFullPathName(), spaced } })
    {
        SCOPED_TRACE (c.setting.toStdString());
        folderSetting = c.setting;
        // Cleared for each case, so that the final comparison sees one request and not those of
        // earlier cases.
        opener.commands.clear();

        // Not made yet: nothing to show.
        c.folder.deleteRecursively();
        editor.recordingFolderButton.onClick();
        EXPECT_TRUE (opener.commands.isEmpty());

        ASSERT_TRUE (c.folder.createDirectory().wasOk());
        editor.recordingFolderButton.onClick();
        EXPECT_EQ (opener.commands, juce::StringArray (OpenerRequests::openingOf (c.folder)));
    }
    defaultFolder.deleteRecursively();
}

// Compares every control with its place as a fraction of the editor's size, at one size and at
// twice that size, so that a position given in fixed pixels could not pass both.
TEST_F (RecorderStrip, PlacementFollowsTheEditorSize)
{
    // getComponentAt finds nothing in a component that is not visible, and the press on the dot
    // below relies on it.
    editor.setVisible (true);
    for (const auto& size : { juce::Point<int> (972, 696), juce::Point<int> (1944, 1392) })
    {
        editor.setSize (size.x, size.y);
        const auto w = (float) size.x, h = (float) size.y;
        SCOPED_TRACE (size.toString());
        const auto cy = editor.getButtonCenterY() + 0.005f * h;
        // Adds the whole-pixel position of the component to the exact rectangle inside it. The sum
        // is the position in the parent, free of rounding, which is why a hundredth of a pixel is
        // tolerance enough.
        const auto expectRect = [] (FloatPrecisionPositioner& c, float cx, float cy_, float width, float height) {
            const auto& r = c.floatBounds;
            const auto tolerance = 0.01f;
            EXPECT_NEAR (r.getCentreX() + (float) c.owner->getX(), cx, tolerance) << c.owner->getName();
            EXPECT_NEAR (r.getCentreY() + (float) c.owner->getY(), cy_, tolerance) << c.owner->getName();
            EXPECT_NEAR (r.getWidth(), width, tolerance) << c.owner->getName();
            EXPECT_NEAR (r.getHeight(), height, tolerance) << c.owner->getName();
        };

        // Button heights as fractions of the editor's height; widths follow from them by fixed
        // ratios. At 696 the record button is 23.80 high and 64.48 wide.
        const auto d = 0.0342f * h, e = 0.0336f * h;
        expectRect (editor.startRecordingButton, 0.69f * w, cy, 2.709f * d, d);
        expectRect (editor.stopRecordingButton, 0.69f * w, cy, 2.709f * d, d);
        expectRect (editor.recordingFolderButton, 0.762f * w, cy, 1.307f * e, e);
        // The dot sits half a button height in from the button's left edge. At 972 x 696 that is
        // 670.68 - 32.24 + 11.90 = 650.34.
        expectRect (editor.recordingIndicator, 0.69f * w - 2.709f * d / 2.0f + d / 2.0f, cy, 0.443f * d, 0.443f * d);
        expectRect (editor.recordingPopup, w / 2.0f, h / 2.0f, 0.68f * w, 0.55f * h);
        // Both sides are 0.85 of the save popup's: 0.85 x 0.68 = 0.578 and 0.85 x 0.55 = 0.4675.
        // The confirm popup thus lies inside the one it covers.
        expectRect (editor.confirmDeletePopup, w / 2.0f, h / 2.0f, 0.578f * w, 0.4675f * h);

        // A press on the dot lands on the record button under it.
        const auto dot = editor.recordingIndicator.getBounds().getCentre();
        // The dot is drawn over the button but must not catch clicks, or part of the record button
        // would be dead.
        EXPECT_EQ (editor.getComponentAt (dot), &editor.startRecordingButton);

        // Inside the popups, by their own size and the frame's row height u = 0.052 H and button width 5 u.
        const auto u = 0.052f * h, b = 5.0f * u;
        // Children are placed in their popup's coordinates.
        const auto expectInside = [&] (QVPopupWindow& popup, std::initializer_list<std::tuple<FloatPrecisionPositioner*, float, float, float, float>> rows) {
            const auto area = popup.localFloatBounds;
            for (const auto& [child, fy, width, height, offset] : rows)
                expectRect (*child, area.getCentreX() + offset, area.getY() + fy * area.getHeight(), width, height);
        };
        auto& save = editor.recordingPopup;
        const auto sw = save.localFloatBounds.getWidth(), sh = save.localFloatBounds.getHeight();
        expectInside (save, { { &save.titleLabel, 0.37f, 0.8f * sw, 0.055f * sh, 0.0f },
                              { &save.fileNameEditor, 0.55f, 2.06f * b, u, 0.0f },
                              { &save.saveButton, 0.675f, b, u, -0.53f * b },
                              { &save.dontSaveButton, 0.675f, b, u, 0.53f * b } });
        EXPECT_NEAR (save.titleLabel.getFont().getHeight(), 0.055f * sh, 0.01f);

        auto& confirm = editor.confirmDeletePopup;
        const auto cw = confirm.localFloatBounds.getWidth(), ch = confirm.localFloatBounds.getHeight();
        expectInside (confirm, { { &confirm.titleLabel, 0.4f, 0.8f * cw, 0.065f * ch, 0.0f },
                                 { &confirm.confirmButton, 0.65f, b, u, -0.53f * b },
                                 { &confirm.cancelButton, 0.65f, b, u, 0.53f * b } });
        EXPECT_NEAR (confirm.titleLabel.getFont().getHeight(), 0.065f * ch, 0.01f);
    }
}

// Goes through 55 editor sizes and compares what the popups draw, pair by pair. The longest texts
// are put in first, so that the tightest case is the one measured.
TEST_F (RecorderStrip, NothingOverlapsInTheRecordingPopupsAndTheAboutWindowAtAnyEditorSize)
{
    editor.setVisible (true);
    editor.aboutWindow.titleLabel.setText ("Tonedial - RZT 450 Gnarler", juce::dontSendNotification);
    editor.burgerMenu.aboutButton.onClick();
    ASSERT_TRUE (editor.aboutWindow.isVisible());
    // The longest of the save popup's lines between its title and the name (a loss of minutes would be longer
    // than any disk stalls for).
    {
        const auto font = editor.recordingPopup.problemLabel.getFont();
        juce::String longest;
        for (const auto& text : { juce::String (RecorderTexts::stoppedDiskFull), juce::String (RecorderTexts::stoppedWriteFailed),
                                  juce::String (RecorderTexts::stoppedDeviceChanged),
                                  juce::String (RecorderTexts::notSavedDiskFull), juce::String (RecorderTexts::notSaved),
                                  juce::String (RecorderTexts::waitingForDisk), RecorderTexts::lostToSlowDisk (999.9) })
            if (font.getStringWidthFloat (text) > font.getStringWidthFloat (longest))
                longest = text;
        // Makes the problem line visible as well as filling it, so it takes part in the comparison
        // below.
        editor.recordingPopup.showProblem (longest);
    }
    // What each visible part of a popup draws on its body, in the popup's coordinates: the logo, a label's text
    // (as wide as it needs, at most the label), the field and the buttons.
    const auto drawnParts = [] (QVPopupWindow& popup) {
        std::vector<std::pair<juce::String, juce::Rectangle<float>>> parts { { "logo", popup.logoArea() } };
        for (auto* child : popup.getChildren())
        {
            // isVisible reports the child's own flag whatever its parents do, so the parts of a
            // popup that is closed are still compared.
            if (! child->isVisible())
                continue;
            auto area = child->getBoundsInParent().toFloat();
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                const auto font = label->getFont();
                const auto textWidth = juce::jmin (area.getWidth(), font.getStringWidthFloat (label->getText()));
                // Narrows a label to the text it draws, around its centre. Whole labels may
                // overlap at their empty ends without anything touching on screen.
                area = area.withSizeKeepingCentre (textWidth, font.getHeight());
                // The whole text fits: it is neither squeezed nor cut short.
                const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
                // The room is the label's width without its border, and a wider text would be
                // squeezed or shortened. This check is also what makes the jmin above harmless:
                // text cut off at the label's width would not go unnoticed.
                EXPECT_LE (font.getStringWidthFloat (label->getText()), (float) room) << label->getText();
            }
            parts.emplace_back (child->getName(), area);
        }
        return parts;
    };

    // From 486 x 348 to 4860 x 3480 in steps of 81 x 58, so the proportions are exactly the same
    // at each size.
    for (int k = 6; k <= 60; ++k)
    {
        editor.setSize (81 * k, 58 * k);
        SCOPED_TRACE (editor.getBounds().toString());
        for (QVPopupWindow* popup : { static_cast<QVPopupWindow*> (&editor.recordingPopup), static_cast<QVPopupWindow*> (&editor.confirmDeletePopup),
                                      static_cast<QVPopupWindow*> (&editor.aboutWindow) })
        {
            SCOPED_TRACE (popup == &editor.aboutWindow ? "about" : (popup == &editor.recordingPopup ? "save" : "confirm"));
            const auto body = popup->localFloatBounds.reduced (popup->margin);
            const auto parts = drawnParts (*popup);
            // The save popup has a logo, title, problem line, name field and two buttons, which
            // makes six; the others have at least four. Without this a popup whose parts had
            // vanished would pass, having nothing left to overlap.
            ASSERT_GE (parts.size(), popup == &editor.recordingPopup ? 6u : 4u);
            for (size_t i = 0; i < parts.size(); ++i)
            {
                EXPECT_TRUE (body.contains (parts[i].second)) << parts[i].first << " leaves the body";
                EXPECT_GT (parts[i].second.getHeight(), 0.0f) << parts[i].first;
                // Starts after i, so a pair is compared once and a part is not compared with
                // itself. Six parts make 15 pairs.
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE (parts[i].second.intersects (parts[j].second)) << parts[i].first << " overlaps " << parts[j].first;
            }
        }

        // The note of a quit that waits for its take: one line, whole, on the popup's body.
        auto& note = editor.quitWaitsForTakePopup;
        // This popup is not opened here either; it has to be laid out with the editor's size for
        // the numbers to mean anything.
        const auto& label = note.messageLabel;
        const auto textWidth = label.getFont().getStringWidthFloat (label.getText());
        EXPECT_LE (textWidth, (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth());
        const auto text = label.getBoundsInParent().toFloat().withSizeKeepingCentre (textWidth, label.getFont().getHeight());
        EXPECT_TRUE (note.localFloatBounds.reduced (note.margin).contains (text)) << text.toString();
    }
}

// Besides writing the picture, searches the title's area for at least one green pixel, as proof
// that the text was really drawn and not covered by the veil.
TEST_F (RecorderStrip, SnapshotWithTheSavePopupOpen)
{
    editor.setSize (1215, 870);
    recordAndStop();
    editor.veil.toFront (false);
    editor.recordingPopup.toFront (false);

    const auto image = writeSnapshot (editor, "editor_recorder_snapshot.png");

    // The title is drawn in the popups' green.
    const auto title = editor.recordingPopup.titleLabel.getBoundsInParent() + editor.recordingPopup.getPosition();
    bool green = false;
    for (int y = title.getY(); y < title.getBottom() && ! green; ++y)
        for (int x = title.getX(); x < title.getRight() && ! green; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Loose limits around the title's colour, 63, 175, 108, because the smoothed edges of
            // the letters mix with the background.
            green = c.getGreen() > 140 && c.getRed() < 110 && c.getBlue() < 140;
        }
    EXPECT_TRUE (green);
}

// Pictures four states and checks their colours: a failed save and a lossy take in red, the
// waiting note in light text, and the message about a take that did not start.
TEST_F (RecorderStrip, SnapshotsOfAFailedSaveAndOfATakeThatCouldNotStart)
{
    editor.setSize (1215, 870);
    editor.setVisible (true);
    const auto snapshot = [this] (const char* name) { return writeSnapshot (editor, name); };
    // Any pixel of a component's area in the problem line's red.
    const auto showsRed = [] (const juce::Image& image, juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 120)
                    return true;
        return false;
    };

    recordAndStop();
    editor.veil.toFront (false);
    editor.recordingPopup.toFront (false);
    editor.recordingPopup.showProblem ("Not saved: the disk is full");
    const auto failed = snapshot ("editor_recorder_not_saved.png");
    // Found once and used for all the pictures below, as neither the editor's size nor the popup's
    // place changes before the last use.
    const auto line = editor.recordingPopup.problemLabel.getBoundsInParent() + editor.recordingPopup.getPosition();
    EXPECT_TRUE (showsRed (failed, line));

    // The take the disk was too slow for says so in the same red line; while its file is being finished, a
    // light note stands there instead.
    editor.recordingPopup.showProblem (RecorderTexts::lostToSlowDisk (1.2));
    EXPECT_TRUE (showsRed (snapshot ("editor_recorder_lost.png"), line));
    editor.recordingPopup.setWaitingForTake (true);
    // The note takes the place of the red line, so the same area must now hold no red but plenty
    // of light pixels. More than 50 are asked for, so that a few stray ones do not count as text.
    const auto waiting = snapshot ("editor_recorder_waiting.png");
    EXPECT_FALSE (showsRed (waiting, line));
    auto lightInLine = 0;
    for (int y = line.getY(); y < line.getBottom(); ++y)
        for (int x = line.getX(); x < line.getRight(); ++x)
            lightInLine += waiting.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (lightInLine, 50);
    EXPECT_FALSE (editor.recordingPopup.saveButton.isEnabled());
    editor.recordingPopup.setWaitingForTake (false);
    // When the waiting ends the line is hidden altogether; the earlier complaint about the loss
    // does not come back.
    EXPECT_FALSE (editor.recordingPopup.problemLabel.isVisible());
    EXPECT_TRUE (editor.recordingPopup.saveButton.isEnabled());
    // Between the title and the name, overlapping neither.
    EXPECT_GT (line.getY(), (editor.recordingPopup.titleLabel.getBoundsInParent() + editor.recordingPopup.getPosition()).getBottom());
    EXPECT_LT (line.getBottom(), (editor.recordingPopup.fileNameEditor.getBoundsInParent() + editor.recordingPopup.getPosition()).getY());

    // The take has to be discarded first. While the save popup is open the record button is
    // disabled, and the picture would show two popups.
    editor.recordingPopup.dontSaveButton.onClick();
    editor.confirmDeletePopup.confirmButton.onClick();
    app.processor->recorder.setSampleRate (0.0);
    editor.startRecordingButton.onClick();
    editor.veil.toFront (false);
    editor.recordingNotStartedPopup.toFront (false);
    const auto message = snapshot ("editor_recorder_not_started.png");
    const auto popup = editor.recordingNotStartedPopup.getBounds();
    // 0.4 x 1215 is 486; two pixels are allowed because getBounds is in whole pixels.
    EXPECT_NEAR (popup.getWidth(), 0.4 * 1215, 2);
    EXPECT_EQ (popup.getCentre(), editor.getLocalBounds().getCentre());
    // The message is drawn in light text on the popup's body.
    const auto label = editor.recordingNotStartedPopup.messageLabel.getBoundsInParent() + popup.getPosition();
    auto light = 0;
    for (int y = label.getY(); y < label.getBottom(); ++y)
        for (int x = label.getX(); x < label.getRight(); ++x)
            light += message.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (light, 50);
}

//==============================================================================
TEST (RecordingPopups, TheProposalIsTheDateAndTimeInTheCLocale)
{
    // 15:07 becomes 03-07PM: a twelve-hour clock, with a dash in place of the colon.
    EXPECT_EQ (RecordingPopupWindow::makeDefaultFileName (may9At1507()), "riff_2024_05_09_03-07PM_");
    auto morning = may9At1507();
    // The first hour of the day is the awkward one in a twelve-hour clock: 0:05 has to read
    // 12-05AM and not 00-05AM.
    morning.tm_hour = 0;
    morning.tm_min = 5;
    EXPECT_EQ (RecordingPopupWindow::makeDefaultFileName (morning), "riff_2024_05_09_12-05AM_");
}

// Rounded to tenths but with 0.1 as the smallest figure, so a loss of 0.01 s is not reported as
// 0.0. 2.96 becomes 3.0 with its decimal kept. 125.25 is exact in binary and lies half way, and it
// has to go up to 125.3.
TEST (RecordingPopups, TheLossIsSaidInTenthsOfASecondAndNeverAsNothing)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    for (const auto& c : { Case { 1.2, "1.2 s of this take were lost: the disk was too slow" },
                           Case { 1.3333, "1.3 s of this take were lost: the disk was too slow" },
                           Case { 2.96, "3.0 s of this take were lost: the disk was too slow" },
                           Case { 0.01, "0.1 s of this take were lost: the disk was too slow" },
                           Case { 125.25, "125.3 s of this take were lost: the disk was too slow" } })
        EXPECT_EQ (RecorderTexts::lostToSlowDisk (c.seconds), c.text) << c.seconds;
}

// Uses the popup alone, without an editor, with callbacks that count. Both ways of saving have to
// check for a name, and the button follows the text once its change notice has been pumped.
TEST (RecordingPopups, SaveNeedsANameFromTheButtonAndFromReturn)
{
    RecordingPopupWindow popup;
    juce::StringArray saved;
    int discards = 0;
    popup.saveRecordingClicked = [&] (juce::StringRef name) { saved.add (name); };
    popup.deleteRecordingClicked = [&] { ++discards; };
    auto& field = popup.fileNameEditor;
    EXPECT_FALSE (popup.saveButton.isEnabled());
    EXPECT_EQ (field.getTextToShowWhenEmpty(), "File Name");

    popup.currentLocalTime = [] { return may9At1507(); };
    popup.createDefaultFileName();
    pumpMessages();
    EXPECT_TRUE (popup.saveButton.isEnabled());

    field.setText ({}, true);
    pumpMessages();
    EXPECT_FALSE (popup.saveButton.isEnabled());
    // Return is still taken by the field, hence true, but with no name nothing may be saved.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessages();
    EXPECT_TRUE (saved.isEmpty());

    field.insertTextAtCaret ("a");
    pumpMessages();
    EXPECT_TRUE (popup.saveButton.isEnabled());
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    popup.saveButton.onClick();
    popup.dontSaveButton.onClick();
    // One "a" came from Return and one from the button, so each of them saved exactly once.
    EXPECT_EQ (saved, juce::StringArray ("a", "a"));
    EXPECT_EQ (discards, 1);

    // At most 34 characters.
    field.setText ({}, true);
    // Entered the way typed text is, since a length limit on a TextEditor applies to inserted text
    // and not to setText. Of 40 letters the first 34 remain.
    field.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    EXPECT_EQ (field.getText().length(), 34);
}

// Compares the texts a screen reader would use word for word, so a change of wording in the popups
// has to be made here too. The table holds references to the controls, which is why both popups
// are built before it.
TEST (RecordingPopups, ControlsCarryTheirTextsAndHideTheCloseButton)
{
    RecordingPopupWindow save;
    ConfirmDeleteRecordingPopupWindow confirm;
    struct Case
    {
        juce::Component& control;
        const char *name, *description, *help;
    };
    for (const auto& c : { Case { save.fileNameEditor, "File name", "Input file name", "Choose a file name for the recording." },
                           Case { save.saveButton, "Save recording", "Save the recorded audio",
                                  "Save the recorded audio to a local file. The default path can be changed in application preferences." },
                           Case { save.dontSaveButton, "Don't save recording", "Dob't save the recorded idea",
                                  "Discard the recorded idea and delete forever." },
                           Case { confirm.cancelButton, "Cancel", "Cancel delete", "Cancel deleting recorded audio." },
                           Case { confirm.confirmButton, "Confirm", "Confirm deletion of the recording",
                                  "Do not save this idea and delete the recorded audio forever." } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.control.getName(), c.name);
        EXPECT_EQ (c.control.getDescription(), c.description);
        EXPECT_EQ (c.control.getHelpText(), c.help);
    }
    EXPECT_EQ (save.titleLabel.getText(), "Save recording");
    EXPECT_EQ (confirm.titleLabel.getText(), "Are you sure you want to delete this recording?");
    EXPECT_EQ (save.titleLabel.findColour (juce::Label::textColourId), juce::Colour (63, 175, 108));
    EXPECT_EQ (confirm.titleLabel.findColour (juce::Label::textColourId), juce::Colour (63, 175, 108));
    // Hidden in both, so the player has to decide about the take by one of the buttons.
    EXPECT_FALSE (save.quitButton->isVisible());
    EXPECT_FALSE (confirm.quitButton->isVisible());
    EXPECT_TRUE (confirm.smallLogo);
    EXPECT_FALSE (save.innerVeil.isVisible());
    // The inner veil belongs to the save popup itself, so that it covers that popup while the
    // question about deleting stands in front.
    EXPECT_EQ (save.innerVeil.getParentComponent(), &save);
}

//==============================================================================
TEST (RecordingIndicators, TheFolderFlashesFourTimesInOneAndThreeQuarterSeconds)
{
    RecordingFolderButton button;
    // The first flash begins with the call itself, not with the first tick. Ticks are then made by
    // calling timerCallback, so the test does not depend on real time.
    button.startBlinking();
    EXPECT_EQ (button.getTimerInterval(), 250);

    // Lit at 0-0.25, 0.5-0.75, 1.0-1.25 and 1.5-1.75 s; each tick is a quarter second.
    std::vector<bool> lit { button.blinkOn };
    for (int tick = 1; tick <= 7; ++tick)
    {
        EXPECT_TRUE (button.isTimerRunning()) << tick;
        button.timerCallback();
        lit.push_back (button.blinkOn);
    }
    // Eight entries, the start and seven ticks: lit four times and dark four times. Seven ticks of
    // 250 ms are the 1.75 seconds.
    EXPECT_EQ (lit, (std::vector<bool> { true, false, true, false, true, false, true, false }));
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.blinkCount, 0);

    // A second save during a flash continues it: it still ends seven ticks after the first start.
    button.startBlinking();
    for (int tick = 0; tick < 3; ++tick)
        button.timerCallback();
    button.startBlinking();
    for (int tick = 3; tick < 6; ++tick)
        button.timerCallback();
    EXPECT_TRUE (button.isTimerRunning());
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FALSE (button.blinkOn);
}

// Draws the button into a small image for each combination of lit, hovered and pressed, and
// compares the pixel in the middle. Each of the three alone has to give the same drawing.
TEST (RecordingIndicators, TheFolderShowsTheHoverDrawingWhileLitHoveredOrDown)
{
    RecordingFolderButton button;
    button.setBoundsFloat (0.0f, 0.0f, 40.0f, 30.0f);
    const auto draw = [&] (bool lit, bool hovered, bool down) {
        button.blinkOn = lit;
        // A fresh, cleared image each time, so nothing is left over from the drawing before.
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        button.paintButton (g, hovered, down);
        return image.getPixelAt (20, 15);
    };
    const auto normal = draw (false, false, false);
    const auto hover = draw (false, true, false);
    // The comparisons below mean something only if the middle pixel differs between the two
    // drawings, so the test stops here if it does not.
    ASSERT_NE (normal, hover);
    EXPECT_EQ (draw (true, false, false), hover);
    EXPECT_EQ (draw (false, false, true), hover);
    EXPECT_EQ (draw (true, true, false), hover);
}

// At rest the dot is shown. Starting to blink hides it at once, which makes the change visible
// without waiting for the first tick, and stopping leaves it shown again.
TEST (RecordingIndicators, TheDotStartsDarkTogglesEveryHalfSecondAndLetsClicksThrough)
{
    RecRedCircleIndicator dot;
    EXPECT_TRUE (dot.circleShown);
    // Both begin as true, so that a false read afterwards must have been written by the call.
    bool self = true, children = true;
    dot.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    dot.startBlinking();
    EXPECT_EQ (dot.getTimerInterval(), 500);
    std::vector<bool> shown { dot.circleShown };
    for (int tick = 0; tick < 3; ++tick)
    {
        dot.timerCallback();
        shown.push_back (dot.circleShown);
    }
    EXPECT_EQ (shown, (std::vector<bool> { false, true, false, true }));

    dot.stopBlinking();
    EXPECT_TRUE (dot.circleShown);
    EXPECT_FALSE (dot.isTimerRunning());

    // Drawn only while shown.
    dot.setBoundsFloat (0.0f, 0.0f, 20.0f, 20.0f);
    // The image starts out transparent, so an alpha above 0 in the middle means that the circle
    // was painted.
    const auto centre = [&] {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        dot.paint (g);
        return image.getPixelAt (10, 10).getAlpha();
    };
    EXPECT_GT (centre(), 0);
    dot.circleShown = false;
    EXPECT_EQ (centre(), 0);
}

//==============================================================================
// As a new user would: the standalone window on a (fake) audio device, a take recorded with the record and stop
// buttons, named in the popup and saved with Return; then the folder button.
TEST (RecorderEndToEnd, TakesSavedFromTheStandaloneLandInTheRecordingFolderWhateverTheName)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    // Declared ahead of the window, so the fake devices are still in place when the window closes
    // its audio device.
    tessiktest::ScopedFakeAudioDevices devices;
    juce::PropertySet settings;
    // With the input muted, the pumped blocks would not reach the recorder as they do for a player
    // who has switched the input on.
    settings.setValue ("shouldMuteInput", false);
    Scratch scratch;
    const auto takes = scratch.folder.getChildFile ("My takes");
    OpenerRequests opener;
    LogCapture log;
    {
        juce::TessikStandaloneFilterWindow window ("Tonedial - RZT 450 Gnarler", juce::Colours::darkgrey, &settings, false, {},
                                                   nullptr, {}, false);
        window.setVisible (true);
        pumpMessages();
        auto* holder = TessikEditorBase::findStandaloneHolder();
        ASSERT_NE (holder, nullptr);
        // The window makes its own processor, so the test has to look it up. The cast comes back
        // null if the window built another type.
        auto* processor = dynamic_cast<ToneDialProcessor*> (holder->processor.get());
        ASSERT_NE (processor, nullptr);
        auto& device = tessiktest::FakeDevice::current (holder->deviceManager);

        {
            // Lives in a scope of its own, so the editor is gone before the window that owns its
            // processor.
            TestEditor editor (*processor);
            editor.setSize (972, 696);
            editor.recordingManager.readStringSetting = [&] (const juce::String&) { return takes.getFullPathName(); };
            editor.recordingManager.readBoolSetting = [] (const juce::String&) { return false; };

            juce::Array<juce::File> saved;
            // The names include path parts, a full path, a home shortcut, backslashes and a shell
            // command. Whatever is typed has to end up as one plain file directly in the recording
            // folder.
            for (const auto* name : { "take", "../../escaped", "/tmp/evil", "~/home", "..\\up", "$(touch pwned)" })
            {
                SCOPED_TRACE (name);
                editor.startRecordingButton.triggerClick();
                pumpMessages();
                ASSERT_TRUE (processor->recorder.isRecording());
                // Eight blocks of 512 frames, sent through the device as real audio would be, make
                // a take of 4096 frames.
                for (int block = 0; block < 8; ++block)
                    device.pump (512);
                editor.stopRecordingButton.triggerClick();
                pumpMessages();
                ASSERT_TRUE (editor.recordingPopup.isVisible());
                for (int i = 0; i < 400 && editor.recordingPopup.isWaitingForTake(); ++i)
                    pumpMessages (25);
                ASSERT_FALSE (editor.recordingPopup.isWaitingForTake());

                auto& field = editor.recordingPopup.fileNameEditor;
                // Typed over the proposal.
                field.selectAll();
                field.insertTextAtCaret (name);
                pumpMessages();
                field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                pumpMessages();
                ASSERT_FALSE (editor.recordingPopup.isVisible()) << field.getText() << " " << (int) editor.recordingPopup.saveButton.isEnabled() << log.lines.joinIntoString ("\n");

                const auto file = editor.recordingManager.getLastSavedFile();
                // The direct parent is compared, so a file in a subfolder of the recording folder
                // would fail as well.
                EXPECT_EQ (file.getParentDirectory(), takes);
                // No two takes may share a file, even if two of the names were reduced to the same
                // text.
                EXPECT_FALSE (saved.contains (file));
                saved.add (file);

                ASSERT_TRUE (file.existsAsFile());
                std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
                ASSERT_NE (reader, nullptr);
                EXPECT_EQ (reader->lengthInSamples, 8 * 512);
            }
            EXPECT_EQ (saved.getFirst(), takes.getChildFile ("take.wav"));

            // Nothing was written anywhere but the recording folder.
            for (const auto& entry : juce::RangedDirectoryIterator (scratch.folder, true, "*", juce::File::findFiles))
                EXPECT_TRUE (entry.getFile().isAChildOf (takes)) << entry.getFile().getFullPathName();
            // One file for each of the six names, so no save has overwritten another or left an
            // extra file behind.
            EXPECT_EQ (takes.getNumberOfChildFiles (juce::File::findFiles), 6);
            // This file would appear if the last name had been run as a command, in the folder the
            // test was started from.
            EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

            editor.recordingFolderButton.triggerClick();
            pumpMessages();
            // The list holds this one request, which also shows that saving the six takes did not
            // ask the opener for anything.
            EXPECT_EQ (opener.commands, juce::StringArray (OpenerRequests::openingOf (takes)));
        }
    }
    EXPECT_FALSE (log.contains ("failed")) << log.lines.joinIntoString ("\n");
    // The wrapper type is kept outside the window and would stay set to standalone after it
    // closes. Putting it back keeps later tests in the same process from building their processors
    // as standalone ones.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}
