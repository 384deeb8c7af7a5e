#pragma once

#include <JuceHeader.h>

#include <ctime>
#include <functional>

#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** What the player is told when a take or its save goes wrong; the log says why. */
namespace RecorderTexts
{
inline constexpr const char* notStarted = "Recording couldn't start";
/** Under notStarted when no audio device runs, so the player knows where to choose one. */
inline constexpr const char* noAudioDevice = "No audio device is open: choose one in Settings, Input/Output";
inline constexpr const char* stoppedDiskFull = "Recording stopped: the disk is full";
inline constexpr const char* stoppedWriteFailed = "Recording stopped: it could not be written";
inline constexpr const char* stoppedDeviceChanged = "Recording stopped: the audio device changed";
inline constexpr const char* stoppedDeviceStopped = "Recording stopped: the audio device stopped";
inline constexpr const char* notSavedDiskFull = "Not saved: the disk is full";
inline constexpr const char* notSaved = "Not saved: the file could not be written";
inline constexpr const char* waitingForDisk = "Waiting for the disk to finish the take...";
inline constexpr const char* finishingBeforeQuit = "Finishing the take before quitting...";
/** E.g. "1.2 s of this take were lost: the disk was too slow"; never "0.0 s" for a loss too short to show. */
juce::String lostToSlowDisk (double seconds);
} // namespace RecorderTexts

/** "Save recording": asks for a file name after a take. It knows nothing about files: the owner decides
    what the choice means. Only its own buttons close it. */
class RecordingPopupWindow : public QVPopupWindow
{
public:
    RecordingPopupWindow();
    ~RecordingPopupWindow() override;

    void addComponents() override;
    void placeComponents() override;
    /** Centred above the title: in the frame's corner it would lie under the file name field. */
    juce::Rectangle<float> logoArea() const override;

    /** Proposes "riff_", the local date and time and "_" as the name, with change notification. */
    void createDefaultFileName();

    /** Shows text (in red, under the title) until the next call; an empty text hides the line. */
    void showProblem (const juce::String& text);

    /** While the take's file is still being finished: a note in the problem line's place, and nothing is saved,
        neither by "Save" nor by Return. Cleared, the line is hidden and "Save" follows the name again. */
    void setWaitingForTake (bool shouldWait);
    bool isWaitingForTake() const noexcept { return waitingForTake; }

    /** The proposal for this local time, e.g. "riff_2024_05_09_03-07PM_"; the AM/PM text is the C locale's
        whatever the user's locale is. */
    static juce::String makeDefaultFileName (const std::tm& localTime);

    std::function<void (juce::StringRef fileName)> saveRecordingClicked = [] (juce::StringRef) {};
    std::function<void()> deleteRecordingClicked = [] {};
    /** Where the proposal takes the time from; the clock's local time unless a test puts its own. */
    std::function<std::tm()> currentLocalTime = [] {
        const auto now = std::time (nullptr);
        std::tm local {};
        localtime_r (&now, &local);
        return local;
    };

    QVPopupTextEditorLookAndFeel textEditorLookAndFeel;
    HalcyraCentredLabel titleLabel { "textLabel", "Save recording" };
    /** Why the take stopped early or was not saved; hidden while there is nothing to say. */
    HalcyraCentredLabel problemLabel { "problemLabel", {} };
    QVPopupTextEditor fileNameEditor { false };
    QVPopupButton saveButton { "Save", confirmPopupButton };
    QVPopupButton dontSaveButton { "Don't save", neutralPopupButton };

private:
    void saveIfNamed();
    void updateSaveButton();

    bool waitingForTake = false;
};

/** Asks before a take is thrown away; only its own buttons close it. */
class ConfirmDeleteRecordingPopupWindow : public QVPopupWindow
{
public:
    ConfirmDeleteRecordingPopupWindow();

    void addComponents() override;
    void placeComponents() override;
    /** Centred above the question: in the frame's corner it would lie under it. */
    juce::Rectangle<float> logoArea() const override;

    // Its own open and close steps (dimming the save popup behind it), in place of the frame's.
    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};
    std::function<void()> cancelClicked = [] {};
    std::function<void()> confirmClicked = [] {};

    HalcyraCentredLabel titleLabel { "textLabel", "Are you sure you want to delete this recording?" };
    QVPopupButton cancelButton { "CANCEL", neutralPopupButton };
    QVPopupButton confirmButton { "YES, DELETE", destructivePopupButton };
};

/** Opens the recordings folder; after a save it flashes to show where the file went. */
class RecordingFolderButton : public SVGToggleButton,
                              public juce::Timer
{
public:
    RecordingFolderButton() : SVGToggleButton ("RecordingFolderButton", "folder_svg", "folder_hover_svg") {}
    ~RecordingFolderButton() override { stopTimer(); }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    /** Starts a flash, or lets a running one go on counting. */
    void startBlinking();
    void timerCallback() override;

    bool blinkOn = false;
    int blinkCount = 0;
    int blinkLimit = 6;
};

/** The red dot over the record button; blinks while a take runs. Clicks go through to the button below. */
class RecRedCircleIndicator : public SVGImage,
                              public juce::Timer
{
public:
    RecRedCircleIndicator() : SVGImage ("RecRedCircleIndicator", "rec_circle_svg") { setInterceptsMouseClicks (false, false); }
    ~RecRedCircleIndicator() override { stopTimer(); }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** A take started: dark for the first half second, then toggling every half second. */
    void startBlinking();
    /** The take ended: lit steadily. */
    void stopBlinking();

    bool circleShown = true;
};
