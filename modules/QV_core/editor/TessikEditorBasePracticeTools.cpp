// The tuner, recorder and metronome controls of the editor base: adding, wiring and placing them.
#include "TessikEditorBase.h"

#include "modules/QV_core/platform/SafeOpener.h"

#include <utility>

namespace
{
using qv::applyTexts;
using qv::centreOn;

// How long the stop button waits for the take's file before the save popup opens without it: a healthy disk
// finishes well within this, so the popup opens ready; a stalled one holds the interface no longer than this.
constexpr int takeFinishWaitMs = 50;
} // namespace

//==============================================================================
void TessikEditorBase::setRecorderAccessibilityTexts()
{
    applyTexts (startRecordingButton, componentNames->startRecording);
    applyTexts (stopRecordingButton, componentNames->stopRecording);
    applyTexts (recordingFolderButton, componentNames->openRecordingsFolder);
}

void TessikEditorBase::addRecorderComponents()
{
    addAndMakeVisible (startRecordingButton);
    addChildComponent (stopRecordingButton);
    addAndMakeVisible (recordingFolderButton);
    addAndMakeVisible (recordingIndicator);
    stopRecordingButton.setEnabled (false);

    startRecordingButton.onClick = [this] {
        // A take that did not start is not shown as running, and leaves nothing to save: the player is told.
        if (const auto started = recordingManager.startRecording(); started.failed())
        {
            juce::Logger::writeToLog ("Recording did not start: " + started.getErrorMessage());
            recordingNotStartedPopup.setMessage (RecorderTexts::notStarted,
                                                 recordingManager.hasAudioToRecord() ? juce::String() : RecorderTexts::noAudioDevice);
            openPopupWindow (recordingNotStartedPopup);
            return;
        }
        startRecordingButton.setEnabled (false);
        stopRecordingButton.setEnabled (true);
        startRecordingButton.setVisible (false);
        stopRecordingButton.setVisible (true);
        recordingIndicator.startBlinking();
        takeWatch.startTimerHz (10);
    };

    stopRecordingButton.onClick = [this] { endTake(); };

    takeWatch.onTick = [this] {
        if (recordingPopup.isWaitingForTake())
        {
            if (! recordingManager.isFinishingTake())
                takeFinished();
            return;
        }

        // A take the disk stops taking ends on its own, with what reached the disk kept for the save popup; so
        // does one that an audio device restart ended.
        if (recordingManager.takeHasFailed() || ! recordingManager.isRecording())
            endTake();
    };

    recordingFolderButton.onClick = [this] { openRecordingFolder(); };
}

void TessikEditorBase::endTake()
{
    takeWatch.stopTimer();
    // The audio stops going into the take at once; its file is finished on the recording thread, which a
    // stalled disk may keep busy for seconds.
    recordingManager.stopRecordingInBackground();
    const auto finished = recordingManager.waitForTakeToFinish (takeFinishWaitMs);
    startRecordingButton.setEnabled (false);
    stopRecordingButton.setEnabled (false);
    openPopupWindow (recordingPopup);
    // The audio device may end a take while the settings are open, which came to the front when they opened: the
    // save popup goes over them, so that it says at once why the take ended.
    if (standaloneSettingsWindow.isVisible())
        standaloneSettingsWindow.toBehind (&recordingPopup);
    startRecordingButton.setVisible (true);
    stopRecordingButton.setVisible (false);
    recordingIndicator.stopBlinking();

    if (finished)
    {
        takeFinished();
        return;
    }

    // The player may type a name meanwhile; saving waits for the file.
    recordingPopup.setWaitingForTake (true);
    takeWatch.startTimerHz (20);
}

void TessikEditorBase::takeFinished()
{
    takeWatch.stopTimer();
    recordingPopup.setWaitingForTake (false);

    const auto audioChange = recordingManager.getAudioChangeThatEndedTake();
    if (audioChange.isNotEmpty())
        juce::Logger::writeToLog ("Recording stopped where the audio device changed from " + audioChange
                                  + ": the take keeps what came before, at its own rate");

    const auto audioStopped = recordingManager.didAudioStopEndTake();
    if (audioStopped)
        juce::Logger::writeToLog ("Recording stopped where the audio device stopped: the take keeps what came before");

    if (const auto result = recordingManager.getFinishedTakeResult(); result.failed())
    {
        juce::Logger::writeToLog ("Recording stopped early: " + result.getErrorMessage());
        recordingPopup.showProblem (recordingManager.lastFailureWasDiskFull() ? RecorderTexts::stoppedDiskFull
                                                                              : RecorderTexts::stoppedWriteFailed);
    }
    else if (audioStopped)
    {
        recordingPopup.showProblem (RecorderTexts::stoppedDeviceStopped);
    }
    else if (audioChange.isNotEmpty())
    {
        recordingPopup.showProblem (RecorderTexts::stoppedDeviceChanged);
    }
    else if (const auto lost = recordingManager.getSecondsLostInTake(); lost > 0.0)
    {
        juce::Logger::writeToLog ("Recording lost " + juce::String (lost, 3) + " s of the take, silent in the file: the disk was too slow");
        recordingPopup.showProblem (RecorderTexts::lostToSlowDisk (lost));
    }

    // Thrown away before its file was finished: the next take may start now.
    if (! recordingPopup.isVisible())
        startRecordingButton.setEnabled (true);

    if (finishQuit != nullptr)
        saveTakeBeforeQuit();
}

void TessikEditorBase::audioStopped()
{
    const auto running = stopRecordingButton.isVisible();
    recordingManager.audioStopped();

    // The take ended where the audio did; the save popup says so now rather than at the strip's next look.
    if (running && ! recordingManager.isRecording())
        endTake();
}

bool TessikEditorBase::keepUndecidedTake (std::function<void (bool kept)> done)
{
    const auto running = stopRecordingButton.isVisible();

    if (! running && ! recordingPopup.isVisible())
        return false;

    // From here the quit decides: the take is kept, so the question whether to delete it is gone.
    if (confirmDeletePopup.isVisible())
    {
        confirmDeletePopup.setVisible (false);
        confirmDeletePopup.onWindowClose();
    }
    finishQuit = std::move (done);

    // Ended as the stop button ends it; a take whose file is complete at once is kept from takeFinished().
    if (running)
        endTake();
    else if (! recordingPopup.isWaitingForTake())
        saveTakeBeforeQuit();

    if (finishQuit != nullptr)
    {
        // The disk still holds the file back: the quit says what it waits for.
        showQuitWaitsForTake();
        juce::Logger::writeToLog ("Quitting waits for the disk to finish the take");
    }

    return true;
}

void TessikEditorBase::showQuitWaitsForTake()
{
    // Nothing under the note can be clicked meanwhile.
    recordingPopup.innerVeil.setVisible (true);
    openPopupWindow (quitWaitsForTakePopup);
}

void TessikEditorBase::saveTakeBeforeQuit()
{
    auto done = std::exchange (finishQuit, nullptr);

    // Saving holds the message thread (for seconds when a long take is encoded as Ogg): the note is on the
    // screen before it starts, so the window never waits without a word.
    showQuitWaitsForTake();
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();

    // The name the popup holds: proposed when it opened, or typed since.
    auto name = recordingPopup.fileNameEditor.getText();
    if (name.isEmpty())
        name = RecordingPopupWindow::makeDefaultFileName (recordingPopup.currentLocalTime());

    const auto saved = recordingManager.saveToFile (name);
    closePopupWindow (quitWaitsForTakePopup);
    recordingPopup.innerVeil.setVisible (false);

    if (saved.failed())
    {
        // Quitting now would leave the take where the next one overwrites it: the app stays, and the popup says
        // why, so that the player can make room, save it elsewhere or let it go.
        juce::Logger::writeToLog ("The take could not be kept at quit, so the app does not quit: " + saved.getErrorMessage()
                                  + "; the take is still in " + recordingManager.getTemporaryFile().getFullPathName());
        recordingPopup.showProblem (recordingManager.lastFailureWasDiskFull() ? RecorderTexts::notSavedDiskFull
                                                                              : RecorderTexts::notSaved);
        done (false);
        return;
    }

    juce::Logger::writeToLog ("Kept the take at quit: " + recordingManager.getLastSavedFile().getFullPathName());
    closePopupWindow (recordingPopup);
    startRecordingButton.setEnabled (true);
    done (true);
}

void TessikEditorBase::openRecordingFolder()
{
    // The folder takes really go to (the default one for an empty or relative setting), and only once a
    // save has made it: the opener hands it to the desktop as one argument, never through a shell.
    const auto folder = recordingManager.getRecordingFolder();
    if (folder.isDirectory())
        QV_Core::SafeOpener::openFolder (folder);
}

void TessikEditorBase::addRecorderPopupWindow()
{
    addChildComponent (recordingPopup);
    addChildComponent (confirmDeletePopup);
    addChildComponent (recordingNotStartedPopup);
    installOpenCloseCallbacks (recordingNotStartedPopup, recordingPopupOpen);
    // Over the save popup, whose bit keeps the veil; it only goes when the take is kept or could not be.
    addChildComponent (quitWaitsForTakePopup);
    quitWaitsForTakePopup.okButton.setVisible (false);
    quitWaitsForTakePopup.onWindowOpen = [this] { showVeil(); };
    quitWaitsForTakePopup.onWindowClose = [] {};

    recordingPopup.onWindowOpen = [this] {
        setGuiMode (recordingPopupOpen, true);
        showVeil();
        recordingPopup.showProblem ({});
        recordingPopup.createDefaultFileName();
        recordingPopup.grabKeyboardFocus();
    };
    recordingPopup.onWindowClose = [this] {
        setGuiMode (recordingPopupOpen, false);
        hideVeil();
        grabKeyboardFocus();
    };
    recordingPopup.saveRecordingClicked = [this] (juce::StringRef fileName) {
        // A failed save keeps the popup and the take, so the player can free room, try again or let it go;
        // nothing flashes, as the flash says where a file went.
        if (const auto saved = recordingManager.saveToFile (fileName); saved.failed())
        {
            juce::Logger::writeToLog ("Saving the recording failed: " + saved.getErrorMessage());
            recordingPopup.showProblem (recordingManager.lastFailureWasDiskFull() ? RecorderTexts::notSavedDiskFull
                                                                                  : RecorderTexts::notSaved);
            return;
        }
        closePopupWindow (recordingPopup);
        startRecordingButton.setEnabled (true);
        recordingFolderButton.startBlinking();
    };
    recordingPopup.deleteRecordingClicked = [this] {
        confirmDeletePopup.setVisible (true);
        confirmDeletePopup.onWindowOpen();
    };

    confirmDeletePopup.onWindowOpen = [this] {
        recordingPopup.innerVeil.setVisible (true);
        confirmDeletePopup.grabKeyboardFocus();
        confirmDeletePopup.cancelButton.grabKeyboardFocus();
    };
    confirmDeletePopup.onWindowClose = [this] { recordingPopup.innerVeil.setVisible (false); };
    confirmDeletePopup.confirmClicked = [this] {
        confirmDeletePopup.setVisible (false);
        confirmDeletePopup.onWindowClose();
        recordingPopup.setVisible (false);
        recordingPopup.onWindowClose();
        // A take whose file is still being finished holds the next one back until it is.
        startRecordingButton.setEnabled (! recordingPopup.isWaitingForTake());
    };
    confirmDeletePopup.cancelClicked = [this] {
        confirmDeletePopup.setVisible (false);
        confirmDeletePopup.onWindowClose();
    };
}

void TessikEditorBase::placeRecordingButtons()
{
    const auto editorWidth = (float) getWidth();
    const auto editorHeight = (float) getHeight();
    const auto centreY = getButtonCenterY() + 0.005f * editorHeight;

    const auto height = 0.0342f * editorHeight;
    const auto width = 2.709f * height;
    centreOn (startRecordingButton, 0.69f * editorWidth, centreY, width, height);
    centreOn (stopRecordingButton, 0.69f * editorWidth, centreY, width, height);

    const auto folderHeight = 0.0336f * editorHeight;
    centreOn (recordingFolderButton, 0.762f * editorWidth, centreY, 1.307f * folderHeight, folderHeight);

    const auto side = 0.443f * height;
    centreOn (recordingIndicator, 0.69f * editorWidth - width / 2.0f + height / 2.0f, centreY, side, side);
}

void TessikEditorBase::placeRecordingPopup()
{
    const auto width = 0.68f * (float) getWidth();
    const auto height = 0.55f * (float) getHeight();
    centrePopup (recordingPopup, width, height);
    centrePopup (confirmDeletePopup, 0.85f * width, 0.85f * height);
    // As the product's other message popups.
    const auto messageWidth = 0.4f * (float) getWidth();
    centrePopup (recordingNotStartedPopup, messageWidth, 0.48f * messageWidth);
    centrePopup (quitWaitsForTakePopup, 1.25f * messageWidth, 0.48f * messageWidth);
}

//==============================================================================
void TessikEditorBase::addMetronomeComponents()
{
    applyTexts (metronomeButton, componentNames->metronome);
    addAndMakeVisible (metronomeButton);
    metronomeButton.onClick = [this] { openPopupWindow (metronomePopup); };
    metronomeButton.onRightClick = [this] {
        const bool wasPlaying = metronomeManager.getIsMetronomePlaying();
        if (wasPlaying)
            metronomeManager.stopMetronome();
        else
            metronomeManager.startMetronome();
        setMetronomeAnimating (! wasPlaying);
        metronomePopup.playButton.setVisible (wasPlaying);
        metronomePopup.pauseButton.setVisible (! wasPlaying);
        if (wasPlaying)
            metronomePopup.dotsComponent.setNoActiveDot();
    };
}

void TessikEditorBase::setMetronomeAnimating (bool shouldAnimate)
{
    metronomeButton.isAnimating = shouldAnimate;
    if (! shouldAnimate)
        metronomeButton.animationFrame = false;
    metronomeButton.repaint();
}

void TessikEditorBase::addMetronomePopupWindow()
{
    addChildComponent (metronomePopup);
    addChildComponent (metronomeTrainerPopup);
    auto& popup = metronomePopup;
    auto& trainer = metronomeTrainerPopup;
    auto& manager = metronomeManager;

    popup.onWindowOpen = [this] {
        setGuiMode (metronomePopupOpen, true);
        showVeil();
        metronomePopup.grabKeyboardFocus();
    };
    popup.onWindowClose = [this] {
        setGuiMode (metronomePopupOpen, false);
        hideVeil();
        metronomePopup.closeVolumeSlider();
        closePopupWindow (metronomeTrainerPopup);
        grabKeyboardFocus();
    };
    const auto closeTrainer = [this] { closePopupWindow (metronomeTrainerPopup); };
    popup.backgroundClicked = closeTrainer;
    popup.volumeButtonClicked = closeTrainer;
    popup.tapTempoButtonClicked = [&manager] { manager.clickTapTempo(); };
    popup.noteButtonClicked = [this, closeTrainer] {
        closeTrainer();
        metronomeManager.switchNotesValue();
        showMetronomeNotesAndSound();
    };
    popup.soundButtonClicked = [this, closeTrainer] {
        closeTrainer();
        metronomeManager.switchChosenSound();
        showMetronomeNotesAndSound();
    };
    popup.trainerButtonClicked = [this] {
        if (metronomeTrainerPopup.isVisible())
            closePopupWindow (metronomeTrainerPopup);
        else
            openPopupWindow (metronomeTrainerPopup);
    };
    popup.playButtonClicked = [this] {
        metronomeManager.startMetronome();
        setMetronomeAnimating (true);
    };
    popup.pauseButtonClicked = [this] {
        metronomeManager.stopMetronome();
        setMetronomeAnimating (false);
    };
    popup.bpmSliderValueChanged = [&manager] (int bpm) { manager.setBpm (bpm); };
    popup.volumeValueChanged = [&manager] (float decibels) { manager.setGainValue (decibels); };
    popup.beatsButtonClicked = [this] (int beats) {
        metronomeManager.setNumberOfBeats (beats);
        showMetronomeBeats();
    };
    popup.accentDotClicked = [this] (int beat) {
        metronomeManager.switchDotAccent (beat);
        auto* dot = metronomePopup.dotsComponent.dots[(size_t) beat];
        dot->isAccented = metronomeManager.getDotAccent (beat);
        dot->repaint();
    };

    trainer.onWindowOpen = [this] { metronomePopup.quitButton->setVisible (false); };
    trainer.onWindowClose = [this] {
        auto& button = metronomePopup.trainerButton;
        button.isSelected = false;
        button.resetIcon();
        button.repaint();
        metronomePopup.quitButton->setVisible (true);
        metronomePopup.grabKeyboardFocus();
    };
    trainer.isOnValueChanged = [this] (bool on) {
        metronomeManager.setTrainerIsOn (on);
        const bool isOn = metronomeManager.getTrainerIsOn();
        metronomeTrainerPopup.tickButton.setToggleState (isOn, juce::dontSendNotification);
        metronomeTrainerPopup.refreshLook();
        metronomePopup.trainerButton.isTrainerOn = isOn;
        metronomePopup.trainerButton.resetIcon();
        metronomePopup.trainerButton.repaint();
    };
    trainer.jumpValueChanged = [this] (int step) {
        metronomeManager.setTrainerJumpValue (step);
        metronomeTrainerPopup.jumpSlider.setValue (metronomeManager.getTrainerJumpValue(), juce::sendNotificationAsync);
    };
    trainer.intervalValueChanged = [this] (int bars) {
        metronomeManager.setTrainerIntervalValue (bars);
        metronomeTrainerPopup.intervalSlider.setValue (metronomeManager.getTrainerIntervalValue(), juce::sendNotificationAsync);
    };

    const auto beatClicked = [this] (int beat) {
        auto& dots = metronomePopup.dotsComponent;
        dots.activeDotIndex = beat;
        dots.resetActiveDots();
        metronomeButton.animationFrame = ! metronomeButton.animationFrame;
        metronomeButton.repaint();
    };
    manager.onMetronomeClick = beatClicked;
    manager.onMetronomeClickAccent = beatClicked;
    // The popup's change callback reports the same tempo back; the manager ignores a tempo it already has.
    manager.onBpmUpdate = [this] (int bpm) { metronomePopup.bpmSlider.setValue (bpm, juce::sendNotificationAsync); };

    // The engine's state into the popups. The tempo stays out: the popup's own 120 reaches the engine
    // through its first change notification, so every new editor starts the metronome at 120 BPM.
    for (int i = 0; i < MetronomePopupDotsComponent::maxDots; ++i)
    {
        popup.dotsComponent.dots[(size_t) i]->isAccented = manager.getDotAccent (i);
        popup.dotsComponent.dots[(size_t) i]->repaint();
    }
    showMetronomeNotesAndSound();
    showMetronomeBeats();
    popup.volumeSlider.setValue (manager.getGainValue(), juce::sendNotificationAsync);
    trainer.jumpSlider.setValue (manager.getTrainerJumpValue(), juce::sendNotificationAsync);
    trainer.intervalSlider.setValue (manager.getTrainerIntervalValue(), juce::sendNotificationAsync);
}

void TessikEditorBase::showMetronomeNotesAndSound()
{
    auto& note = metronomePopup.noteButton;
    if (const auto value = metronomeManager.getNotesValue(); value != note.notesValue)
    {
        note.notesValue = value;
        note.resetIcon();
        note.repaint();
    }
    auto& sound = metronomePopup.soundButton;
    if (const auto value = metronomeManager.getChosenSound(); value != sound.chosenSound)
    {
        sound.chosenSound = value;
        sound.resetIcon();
        sound.repaint();
    }
}

void TessikEditorBase::showMetronomeBeats()
{
    const auto beats = metronomeManager.getNumberOfBeats();
    metronomePopup.numberOfBeats = beats;
    metronomePopup.dotsComponent.numberOfVisibleDots = juce::jlimit (2, MetronomePopupDotsComponent::maxDots, beats);
    metronomePopup.dotsComponent.refreshDotsVisibility();
    metronomePopup.refreshBeatsButtons();
}

void TessikEditorBase::placeMetronomeButton()
{
    const auto height = 0.04763f * (float) getHeight();
    centreOn (metronomeButton, 0.809f * (float) getWidth(), getButtonCenterY(), 0.93f * height, height);
}

void TessikEditorBase::placeMetronomePopup()
{
    const auto width = 0.935f * (float) getWidth();
    const auto height = 0.272f * width;
    centrePopup (metronomePopup, width, height);
    centreOn (metronomeTrainerPopup, (float) getWidth() / 2.0f, 0.457f * (float) getHeight(), 0.785f * width, 0.52f * height);
}

//==============================================================================
void TessikEditorBase::addTunerComponents()
{
    addAndMakeVisible (tunerButton);
    applyTexts (tunerButton, tunerComponentNames->tunerButton);
    tunerButton.onClick = [this] { openPopupWindow (tunerPopup); };
}

void TessikEditorBase::addTunerPopupWindow()
{
    addChildComponent (tunerPopup);

    auto& tuner = processor.tuner;
    auto& display = *tunerPopup.tunerComponent;
    display.fineTuneSlider.setValue (tuner.referencePitch, juce::sendNotificationAsync);
    display.referencePitch = (float) display.fineTuneSlider.getValue();
    display.fineTuneSlider.setValueLabelValue ((int) display.fineTuneSlider.getValue());

    tunerPopup.onWindowOpen = [this] {
        setGuiMode (tunerOpen, true);
        showVeil();
        placeTunerPopup();
        processor.tuner.isOn.store (true);
        tunerPopup.tunerComponent->muteButton.setToggleState (processor.tuner.isMuted.load(), juce::dontSendNotification);
    };
    tunerPopup.onWindowClose = [this] {
        setGuiMode (tunerOpen, false);
        hideVeil();
        processor.tuner.isOn.store (false);
    };
    display.muteButtonClicked = [this] (bool muted) { processor.tuner.isMuted.store (muted); };
    display.onFineTuneValueChange = [this] (float hertz) { processor.tuner.referencePitch = hertz; };
}

void TessikEditorBase::getTunerPitch()
{
    if (! tunerPopup.isVisible())
        return;

    auto& tuner = processor.tuner;
    auto& display = *tunerPopup.tunerComponent;
    // Silence only counts towards the blank display: a window collected before it stays for the next poll.
    if (tuner.isSilent.load())
    {
        display.noPitch();
        return;
    }
    if (const auto pitch = tuner.analysePendingWindow())
        display.setNote (*pitch);
}

void TessikEditorBase::placeTunerButton()
{
    const auto side = 0.04328f * (float) getHeight();
    centreOn (tunerButton, 0.854f * (float) getWidth(), getButtonCenterY(), side, side);
}

void TessikEditorBase::placeTunerPopup()
{
    const auto width = 0.957f * (float) getWidth();
    centrePopup (tunerPopup, width, 0.317f * width);
}
