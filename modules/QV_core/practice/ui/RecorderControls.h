#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** "Save recording": asks for a file name after a take; only its own buttons close it. */
class RecordingPopupWindow : public QVPopupWindow
{
public:
    RecordingPopupWindow();

    /** Proposes "riff_" and the local date and time as the name. */
    void createDefaultFileName();

    void placeComponents() override;

    QVPopupTextEditor fileNameEditor { false };
    QVPopupButton saveButton { "Save", confirmPopupButton };
    QVPopupButton dontSaveButton { "Don't save", neutralPopupButton };

    std::function<void (juce::StringRef fileName)> saveRecordingClicked = [] (juce::StringRef) {};
    std::function<void()> deleteRecordingClicked = [] {};

private:
    void saveIfNamed();
};

/** Asks before a take is thrown away; only its own buttons close it. */
class ConfirmDeleteRecordingPopupWindow : public QVPopupWindow
{
public:
    ConfirmDeleteRecordingPopupWindow();

    void placeComponents() override;

    QVPopupButton cancelButton { "CANCEL", neutralPopupButton };
    QVPopupButton confirmButton { "YES, DELETE", destructivePopupButton };

    std::function<void()> cancelClicked = [] {};
    std::function<void()> confirmClicked = [] {};
};

/** Opens the recordings folder; blinks after a save to show where the file went. */
class RecordingFolderButton : public SVGToggleButton,
                              public juce::Timer
{
public:
    RecordingFolderButton() : SVGToggleButton ("RecordingFolderButton", "folder_svg", "folder_hover_svg") {}

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        SVGToggleButton::paintButton (g, isHighlighted || blinkOn, isDown);
    }

    void timerCallback() override
    {
        if (blinkCount < 6)
        {
            blinkOn = ! blinkOn;
            ++blinkCount;
        }
        else
        {
            blinkOn = false;
            stopTimer();
            blinkCount = 0;
        }
        repaint();
    }

    bool blinkOn = false;
    int blinkCount = 0;
};

/** The red dot on the record button; blinks while a take runs. */
class RecRedCircleIndicator : public SVGImage,
                              public juce::Timer
{
public:
    RecRedCircleIndicator() : SVGImage ("RecRedCircleIndicator", "rec_circle_svg")
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        if (isDrawn)
            SVGImage::paint (g);
    }

    void timerCallback() override
    {
        isDrawn = ! isDrawn;
        repaint();
    }

    bool isDrawn = true;
};
