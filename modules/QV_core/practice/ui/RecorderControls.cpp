/*
 * Runs the popup that names a finished take, the popup that asks before deleting one, and two
 * blinking indicators. The popups save and delete nothing themselves: their buttons call callbacks
 * the owner sets. In the naming popup, the text and the waitingForTake flag together decide
 * whether saving is possible, and one label serves both problems and the waiting note. The
 * indicators are driven by their own timers, which flip a flag that painting reads.
 */
#include "RecorderControls.h"

#include <cmath>
#include <locale.h>

namespace
{
void styleTitle (HalcyraCentredLabel& title, const PopupColors& colours)
{
    title.setColour (juce::Label::textColourId, colours[25]);
    // Clicks on the text pass through to the component behind it.
    title.setInterceptsMouseClicks (false, false);
}

/** The logo centred over a popup's title, from 9 % of the popup's height down to a gap of 4 % above the title
    whose centre lies at titleCentre and whose height is titleHeight (both shares of the popup's height). So low,
    the save popup's logo stays wholly under the question popup laid over it. */
juce::Rectangle<float> logoAboveTitle (juce::Rectangle<float> area, float titleCentre, float titleHeight)
{
    const auto h = area.getHeight();
    const auto top = area.getY() + 0.09f * h;
    const auto bottom = area.getY() + (titleCentre - titleHeight / 2.0f - 0.04f) * h;
    // For the save popup the bottom is 0.37 - 0.0275 - 0.04 = 0.3025 of the height, so at h = 400
    // the logo is 85 high and about 78 wide. The floor of 0 keeps a title placed too high from
    // giving a negative size.
    const auto height = juce::jmax (0.0f, bottom - top);
    const auto width = height / 1.088f;
    return { area.getCentreX() - width / 2.0f, top, width, height };
}

constexpr size_t problemColour = 26, noteColour = 1;

// These shares place both the title and the logo above it, so changing one moves the two together.
constexpr float saveTitleCentre = 0.37f, saveTitleHeight = 0.055f;
constexpr float confirmTitleCentre = 0.4f, confirmTitleHeight = 0.065f;
} // namespace

//==============================================================================
juce::String RecorderTexts::lostToSlowDisk (double seconds)
{
    // Rounds to tenths but never below one: 1.26 s reads as 1.3 s, and 0.02 s as 0.1 s instead of
    // 0.0 s.
    const auto tenths = juce::jmax (1.0, std::round (seconds * 10.0));
    return juce::String (tenths / 10.0, 1) + " s of this take were lost: the disk was too slow";
}

//==============================================================================
RecordingPopupWindow::RecordingPopupWindow()
{
    qv::applyTexts (fileNameEditor, names->fileName);
    qv::applyTexts (saveButton, names->saveRecording);
    qv::applyTexts (dontSaveButton, names->dontSaveRecording);
    addComponents();
    quitButton->setVisible (false);
    // Added last, the veil lies above the other controls; it stays hidden until made visible.
    addChildComponent (innerVeil);
}

RecordingPopupWindow::~RecordingPopupWindow()
{
    // The editor must let go of the look-and-feel before that member is destroyed, as JUCE
    // requires.
    fileNameEditor.setLookAndFeel (nullptr);
}

void RecordingPopupWindow::addComponents()
{
    styleTitle (titleLabel, *colours);
    addAndMakeVisible (titleLabel);
    problemLabel.setColour (juce::Label::textColourId, (*colours)[problemColour]);
    problemLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (problemLabel);

    saveButton.onClick = [this] { saveIfNamed(); };
    dontSaveButton.onClick = [this] { deleteRecordingClicked(); };

    fileNameEditor.setLookAndFeel (&textEditorLookAndFeel);
    fileNameEditor.setTextToShowWhenEmpty ("File Name", juce::Colour (120, 120, 120));
    fileNameEditor.onTextChange = [this] { updateSaveButton(); };
    fileNameEditor.onReturnKey = [this] { saveIfNamed(); };
    // Sets the button's first state, since onTextChange runs only once the text changes.
    updateSaveButton();

    addAndMakeVisible (saveButton);
    addAndMakeVisible (dontSaveButton);
    addAndMakeVisible (fileNameEditor);
}

// The Return key reaches this without passing the button, so the conditions that disable the
// button are checked again here.
void RecordingPopupWindow::saveIfNamed()
{
    if (! waitingForTake && fileNameEditor.getText().isNotEmpty())
        saveRecordingClicked (fileNameEditor.getText());
}

void RecordingPopupWindow::updateSaveButton()
{
    saveButton.setEnabled (! waitingForTake && fileNameEditor.getText().isNotEmpty());
}

juce::String RecordingPopupWindow::makeDefaultFileName (const std::tm& localTime)
{
    // The proposal must not change with the user's locale (and so never holds a non-ASCII AM/PM text).
    char text[40] = {};
    if (const auto cLocale = ::newlocale (LC_ALL_MASK, "C", nullptr))
    {
        ::strftime_l (text, sizeof (text), "%Y_%m_%d_%I-%M%p", &localTime, cLocale);
        ::freelocale (cLocale);
    }
    return "riff_" + juce::String (text) + "_";
}

void RecordingPopupWindow::createDefaultFileName()
{
    // Passing true makes the editor report the change, so updateSaveButton runs for the proposed
    // name as it does for typed text.
    fileNameEditor.setText (makeDefaultFileName (currentLocalTime()), true);
}

// An empty text hides the label. The colour is set each time because setWaitingForTake may have
// left the note's colour on it.
void RecordingPopupWindow::showProblem (const juce::String& text)
{
    problemLabel.setColour (juce::Label::textColourId, (*colours)[problemColour]);
    problemLabel.setText (text, juce::dontSendNotification);
    problemLabel.setVisible (text.isNotEmpty());
}

// Overwrites the label that showProblem uses, and hides it when waiting ends. A problem found at
// that moment must therefore be shown after setWaitingForTake (false), or it is wiped.
void RecordingPopupWindow::setWaitingForTake (bool shouldWait)
{
    waitingForTake = shouldWait;
    // Not a problem yet: the disk is only slow, so the note is not in red.
    problemLabel.setColour (juce::Label::textColourId, (*colours)[shouldWait ? noteColour : problemColour]);
    problemLabel.setText (shouldWait ? juce::String (RecorderTexts::waitingForDisk) : juce::String(), juce::dontSendNotification);
    problemLabel.setVisible (shouldWait);
    updateSaveButton();
}

void RecordingPopupWindow::placeComponents()
{
    const auto area = localFloatBounds;
    const auto cx = area.getCentreX();
    const auto y = area.getY();
    const auto h = area.getHeight();

    qv::centreOn (titleLabel, cx, y + saveTitleCentre * h, 0.8f * area.getWidth(), saveTitleHeight * h);
    titleLabel.setFont ((*fonts)[1].withHeight (saveTitleHeight * h));

    // In the gap between the title and the name, so it is read before the name is confirmed again.
    qv::centreOn (problemLabel, cx, y + 0.45f * h, 0.9f * area.getWidth(), 0.045f * h);
    problemLabel.setFont ((*fonts)[1].withHeight (0.04f * h));

    // The width 2.06 matches the button pair below: centres at 0.53 either side plus half a button
    // each make 2 x 1.03, leaving a gap of 0.06 between them.
    qv::centreOn (fileNameEditor, cx, y + 0.55f * h, 2.06f * buttonWidth, buttonHeight);
    // The name may already be in the editor, so the font is applied to existing text as well.
    fileNameEditor.applyFontToAllText ((*fonts)[1].withHeight (0.55f * buttonHeight));

    qv::centreOn (saveButton, cx - 0.53f * buttonWidth, y + 0.675f * h, buttonWidth, buttonHeight);
    qv::centreOn (dontSaveButton, cx + 0.53f * buttonWidth, y + 0.675f * h, buttonWidth, buttonHeight);
}

juce::Rectangle<float> RecordingPopupWindow::logoArea() const
{
    return logoAboveTitle (localFloatBounds, saveTitleCentre, saveTitleHeight);
}

//==============================================================================
ConfirmDeleteRecordingPopupWindow::ConfirmDeleteRecordingPopupWindow()
{
    smallLogo = true;
    qv::applyTexts (cancelButton, names->cancelDelete);
    qv::applyTexts (confirmButton, names->confirmDelete);
    addComponents();
    quitButton->setVisible (false);
}

void ConfirmDeleteRecordingPopupWindow::addComponents()
{
    cancelButton.onClick = [this] { cancelClicked(); };
    confirmButton.onClick = [this] { confirmClicked(); };
    styleTitle (titleLabel, *colours);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
}

void ConfirmDeleteRecordingPopupWindow::placeComponents()
{
    const auto area = localFloatBounds;
    const auto cx = area.getCentreX();
    const auto y = area.getY();
    const auto h = area.getHeight();

    qv::centreOn (titleLabel, cx, y + confirmTitleCentre * h, 0.8f * area.getWidth(), confirmTitleHeight * h);
    titleLabel.setFont ((*fonts)[1].withHeight (confirmTitleHeight * h));
    qv::centreOn (confirmButton, cx - 0.53f * buttonWidth, y + 0.65f * h, buttonWidth, buttonHeight);
    qv::centreOn (cancelButton, cx + 0.53f * buttonWidth, y + 0.65f * h, buttonWidth, buttonHeight);
}

juce::Rectangle<float> ConfirmDeleteRecordingPopupWindow::logoArea() const
{
    // Here the logo ends at 0.4 - 0.0325 - 0.04 = 0.3275 of the height, which makes it 0.2375 of
    // the height tall.
    return logoAboveTitle (localFloatBounds, confirmTitleCentre, confirmTitleHeight);
}

//==============================================================================
void RecordingFolderButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // A blink borrows the button's highlighted look, so it cannot be seen while the mouse already
    // highlights the button.
    SVGToggleButton::paintButton (g, blinkOn || isHighlighted, isDown);
}

void RecordingFolderButton::startBlinking()
{
    // Lit at once, because the timer's first tick comes a quarter of a second later.
    blinkOn = true;
    repaint();
    startTimerHz (4);
}

void RecordingFolderButton::timerCallback()
{
    // Six toggles and a stop: lit for the first quarter second of every half second up to 1.75 s.
    if (blinkCount < blinkLimit)
    {
        ++blinkCount;
        blinkOn = ! blinkOn;
    }
    else
    {
        // Forces the unlit state, since an even number of toggles from lit ends lit. The count is
        // cleared for the next run.
        blinkOn = false;
        stopTimer();
        blinkCount = 0;
    }
    repaint();
}

//==============================================================================
void RecRedCircleIndicator::paint (juce::Graphics& g)
{
    // The dark phase skips only the drawing, so the component stays visible to its parent and
    // keeps its place.
    if (circleShown)
        SVGImage::paint (g);
}

void RecRedCircleIndicator::timerCallback()
{
    circleShown = ! circleShown;
    repaint();
}

void RecRedCircleIndicator::startBlinking()
{
    // Blinking begins dark and flips every half second, so a full cycle takes one second.
    circleShown = false;
    repaint();
    startTimerHz (2);
}

void RecRedCircleIndicator::stopBlinking()
{
    stopTimer();
    // Stopping in a dark phase would leave nothing drawn, so the circle is put back and stays
    // steadily shown.
    circleShown = true;
    repaint();
}
