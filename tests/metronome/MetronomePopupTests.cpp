/*
 * Drives the metronome's tempo popup, its row of beat dots, the speed trainer popup and the
 * animated toolbar button through their public members, with no editor around them. Fixtures build
 * a component at a fixed size, hook its callbacks to counters or vectors, and let the tests send
 * keys, clicks and typed text. Slider changes and triggered clicks arrive through the message
 * loop, so a test has to call pump() between an action and the check of its effect. State that an
 * owner would write, such as the beat count or the active dot, is set as a plain field and takes
 * effect when the matching refresh or reset method runs.
 */
#include <gtest/gtest.h>

#include "modules/QV_core/practice/ui/MetronomeControls.h"
#include "ui/UiTestHelpers.h"
#include "common/WaitFor.h"

namespace
{
/** Lets the sliders' asynchronous notifications arrive. */
void pump()
{
    testwait::pumpAndDrain (30);
}

juce::MouseEvent clickOn (juce::Component& c, juce::ModifierKeys mods)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return uitest::mouseEventOn (c, centre, mods, centre);
}

/** The popup at the editor's size for a 972-wide editor, in a parent, as the editor places it. */
struct Popup : testing::Test
{
    // Declared before the popup because members are destroyed in reverse order: the popup goes
    // first, while its parent still exists.
    juce::Component parent;
    MetronomePopupWindow popup;
    // Collects every reported tempo. The pump in SetUp already delivers the starting 120, so the
    // vector is not empty when a test body begins; compare its last entry, not its size.
    std::vector<int> tempos;

    void SetUp() override
    {
        parent.setSize (972, 696);
        parent.addAndMakeVisible (popup);
        // Width 0.935 * 972 = 908.82 and height 0.272 * 908.82 = about 247.2, which centres the
        // popup at about (31.6, 224.4).
        const auto w = 0.935f * 972.0f;
        popup.setBoundsFloat ((972.0f - w) / 2.0f, (696.0f - 0.272f * w) / 2.0f, w, 0.272f * w);
        popup.bpmSliderValueChanged = [this] (int bpm) { tempos.push_back (bpm); };
        pump();
    }

    int tempo() const { return (int) popup.bpmSlider.getValue(); }

    // Sets the slider as a user's change would, with a notification, then pumps so that the label,
    // the value slider and the enabled state of the step buttons have caught up before the caller
    // looks at them.
    void setTempo (int bpm)
    {
        popup.bpmSlider.setValue (bpm, juce::sendNotificationSync);
        pump();
    }
};
} // namespace

TEST_F (Popup, StartsAt120AndReportsItOnTheFirstTurnOfTheLoop)
{
    // The fixture's popup has already sent its first report in SetUp, so this test needs one whose
    // message loop has not yet turned.
    MetronomePopupWindow fresh;
    std::vector<int> reported;
    // Hooked up after construction and still in time, since the starting value is not reported
    // until the loop runs.
    fresh.bpmSliderValueChanged = [&] (int bpm) { reported.push_back (bpm); };
    EXPECT_EQ (fresh.bpmValueLabel.getText(), "120");
    pump();
    ASSERT_FALSE (reported.empty());
    // Only the values are fixed. How often the starting tempo is reported is left open, as long as
    // it is at least once.
    for (auto bpm : reported)
        EXPECT_EQ (bpm, 120);
    EXPECT_EQ (fresh.bpmValueSlider.getValue(), 120.0);
}

// The plain keys move by ten and the command key reduces that to one; the result is held within 40
// to 300. The step button at an end is disabled there, and becomes enabled again as soon as the
// tempo leaves that end.
TEST_F (Popup, TempoKeysStepByTenOrOneWithCommandAndStopAtTheEnds)
{
    const auto minus = juce::KeyPress ('-');
    const auto equals = juce::KeyPress ('=');
    const auto commandEquals = juce::KeyPress ('=', juce::ModifierKeys::commandModifier, 0);

    setTempo (40);
    EXPECT_FALSE (popup.bpmMinusButton.isEnabled());
    // At the minimum the key is still consumed although nothing changes, so it does not travel on
    // to another key handler.
    EXPECT_TRUE (popup.keyPressed (minus));
    pump();
    EXPECT_EQ (tempo(), 40);

    setTempo (45);
    EXPECT_TRUE (popup.bpmMinusButton.isEnabled());
    // 45 - 10 would be 35, so the result stops at 40 instead of the step being refused.
    popup.keyPressed (minus);
    pump();
    EXPECT_EQ (tempo(), 40);

    setTempo (100);
    popup.keyPressed (equals);
    pump();
    EXPECT_EQ (tempo(), 110);
    EXPECT_EQ (popup.bpmValueLabel.getText(), "110");

    // One below the maximum: the plus button is still enabled, and 299 + 1 reaches 300, where it
    // goes dark.
    setTempo (299);
    EXPECT_TRUE (popup.bpmPlusButton.isEnabled());
    EXPECT_TRUE (popup.keyPressed (commandEquals));
    pump();
    EXPECT_EQ (tempo(), 300);
    EXPECT_FALSE (popup.bpmPlusButton.isEnabled());
    EXPECT_EQ (tempos.back(), 300);
}

TEST_F (Popup, TheTKeyTapsWithOrWithoutCommandAndTheArrowKeysDoNot)
{
    int taps = 0;
    // The popup does not work out a tempo here, it only passes each tap on; two key presses must
    // give two calls.
    popup.tapTempoButtonClicked = [&] { ++taps; };
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('t')));
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('T', juce::ModifierKeys::commandModifier, 0)));
    pump();
    EXPECT_EQ (taps, 2);

    // The cast on 'x' gives the list a single element type, int, like the JUCE key codes. A false
    // return leaves these keys free for other handlers.
    for (const auto code : { juce::KeyPress::leftKey, juce::KeyPress::rightKey, juce::KeyPress::insertKey,
                             juce::KeyPress::upKey, (int) 'x' })
        EXPECT_FALSE (popup.keyPressed (juce::KeyPress (code))) << juce::KeyPress (code).getTextDescription();
    pump();
    EXPECT_EQ (taps, 2);
}

TEST_F (Popup, TheMinusAndPlusButtonsStepTheTempoByOne)
{
    setTempo (120);
    popup.bpmPlusButton.triggerClick();
    pump();
    EXPECT_EQ (tempo(), 121);
    // Two clicks are requested before a single pump and neither may be lost: 121 - 1 - 1 = 119.
    popup.bpmMinusButton.triggerClick();
    popup.bpmMinusButton.triggerClick();
    pump();
    EXPECT_EQ (tempo(), 119);
    EXPECT_EQ (popup.bpmValueSlider.getValue(), 119.0);
}

// Text is committed by closing the editor with hideEditor (false), and the value is clamped at
// that moment. "999" becomes 300, the empty text counts as below the range and becomes 40, and
// "85" passes unchanged. The label must then show the clamped number, not what was typed.
TEST_F (Popup, TypedTempoIsClampedAndTheEditorTakesThreeDigitsOnly)
{
    struct Case
    {
        const char* typed;
        int expected;
    };
    for (const auto& c : { Case { "999", 300 }, Case { "", 40 }, Case { "85", 85 } })
    {
        // Calls the slider's double-click hook directly, which is what opens the label's editor;
        // before that there is no current editor to fetch.
        popup.bpmValueSlider.onDoubleClick();
        auto* editor = popup.bpmValueLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // TextEditor::setText does not go through the input filter, so this part tests the
        // clamping on its own.
        editor->setText (c.typed, false);
        popup.bpmValueLabel.hideEditor (false);
        pump();
        EXPECT_EQ (tempo(), c.expected) << c.typed;
        EXPECT_EQ (popup.bpmValueLabel.getText(), juce::String (c.expected)) << c.typed;
    }

    popup.bpmValueSlider.onDoubleClick();
    auto* editor = popup.bpmValueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Selecting everything first makes the insertion replace the old text, so its digits do not
    // use up the three allowed. insertTextAtCaret does apply the filter: "1234" is cut to "123",
    // and the letter is dropped from "9a".
    editor->selectAll();
    editor->insertTextAtCaret ("1234");
    EXPECT_EQ (editor->getText(), "123");
    editor->selectAll();
    editor->insertTextAtCaret ("9a");
    EXPECT_EQ (editor->getText(), "9");
    // Passing true discards the text, so the leftover "9" is not committed as a tempo.
    popup.bpmValueLabel.hideEditor (true);
}

// Five ways to fold the fader away: a click on the popup's own background, the three neighbouring
// buttons, and the volume button again. Visibility, selected flag and icon name have to change
// together each time.
TEST_F (Popup, VolumeButtonTogglesTheFaderAndOtherClicksFoldItAway)
{
    // Stored as std::function because each lambda has its own type and they must share one array.
    const std::function<void()> closers[] = {
        [this] { popup.mouseUp (clickOn (popup, juce::ModifierKeys::leftButtonModifier)); },
        [this] { popup.noteButton.triggerClick(); },
        [this] { popup.trainerButton.triggerClick(); },
        [this] { popup.soundButton.triggerClick(); },
        [this] { popup.volumeButton.triggerClick(); },
    };
    int backgroundClicks = 0;
    popup.backgroundClicked = [&] { ++backgroundClicks; };
    for (const auto& close : closers)
    {
        // Each round relies on the previous one having left the fader closed; otherwise this click
        // would close it instead of opening it.
        popup.volumeButton.triggerClick();
        pump();
        ASSERT_TRUE (popup.volumeSlider.isVisible());
        EXPECT_TRUE (popup.volumeButton.isSelected);
        EXPECT_EQ (popup.volumeButton.iconName, "volume_button_on_svg");
        close();
        pump();
        EXPECT_FALSE (popup.volumeSlider.isVisible());
        EXPECT_FALSE (popup.volumeButton.isSelected);
        EXPECT_EQ (popup.volumeButton.iconName, "volume_button_svg");
    }
    // Only the first closer clicks the background. The four button clicks must not count as
    // background clicks as well.
    EXPECT_EQ (backgroundClicks, 1);
}

// The popup does not change the count itself: a click asks the owner for a new number, and the
// owner writes numberOfBeats and calls refreshBeatsButtons(). The allowed range is 2 to 13, with
// the button that would leave it disabled at each end.
TEST_F (Popup, BeatsButtonsAskForOneMoreOrLessAndFollowTheCountTheOwnerWrites)
{
    std::vector<int> asked;
    popup.beatsButtonClicked = [&] (int n) { asked.push_back (n); };
    struct Case
    {
        int beats;
        bool minusEnabled, plusEnabled;
    };
    for (const auto& c : { Case { 2, false, true }, Case { 3, true, true }, Case { 12, true, true }, Case { 13, true, false } })
    {
        popup.numberOfBeats = c.beats;
        popup.refreshBeatsButtons();
        EXPECT_EQ (popup.beatsMinusButton.isEnabled(), c.minusEnabled) << c.beats;
        EXPECT_EQ (popup.beatsPlusButton.isEnabled(), c.plusEnabled) << c.beats;
        EXPECT_EQ (popup.beatsLabel.getText(), juce::String (c.beats));
    }
    // With 5 beats, plus asks for 6. Minus then asks for 4 and not 5, because nobody has written
    // the 6 back, and the label still says 5.
    popup.numberOfBeats = 5;
    popup.refreshBeatsButtons();
    popup.beatsPlusButton.triggerClick();
    popup.beatsMinusButton.triggerClick();
    pump();
    EXPECT_EQ (asked, (std::vector<int> { 6, 4 }));
    EXPECT_EQ (popup.beatsLabel.getText(), "5");
}

// Play and stop are two buttons with the same bounds, of which one is visible at a time. Clicking
// one reports to its callback and shows the other.
TEST_F (Popup, PlayAndStopSwapInPlaceAndStopClearsTheLitDot)
{
    int plays = 0, stops = 0;
    popup.playButtonClicked = [&] { ++plays; };
    popup.pauseButtonClicked = [&] { ++stops; };
    popup.playButton.triggerClick();
    pump();
    EXPECT_FALSE (popup.playButton.isVisible());
    EXPECT_TRUE (popup.pauseButton.isVisible());
    EXPECT_EQ (popup.pauseButton.getBounds(), popup.playButton.getBounds());

    // Lights a dot by hand, as if playback had reached the third beat, so that stopping has
    // something to clear.
    popup.dotsComponent.activeDotIndex = 2;
    popup.dotsComponent.resetActiveDots();
    popup.pauseButton.triggerClick();
    pump();
    EXPECT_TRUE (popup.playButton.isVisible());
    for (auto* dot : popup.dotsComponent.dots)
        EXPECT_FALSE (dot->isActive);
    EXPECT_EQ (plays, 1);
    EXPECT_EQ (stops, 1);
}

// The two minus buttons look alike, so their titles have to tell them apart for a screen reader.
TEST_F (Popup, TheBeatsMinusButtonHasANameOfItsOwn)
{
    EXPECT_EQ (popup.beatsMinusButton.getTitle(), "Decrease beats");
    EXPECT_EQ (popup.beatsMinusButton.getDescription(), "Decrease the number of beats");
    EXPECT_EQ (popup.bpmMinusButton.getTitle(), "Decrease BPM");
    EXPECT_EQ (popup.quitButton->getName(), "Close");
}

// The value is written into the button's field and resetIcon() then picks the icon. Values past
// the last known one fall back to the last icon: 7 gives the triplet and the third sound, and 3 is
// already past the end for the sound button.
TEST_F (Popup, CircleButtonsDrawTheIconOfTheirField)
{
    struct Case
    {
        int value;
        const char* note;
        const char* sound;
    };
    for (const auto& c : { Case { 0, "note_quarter_svg", "sound_1_button_svg" }, Case { 1, "note_eight_svg", "sound_2_button_svg" },
                           Case { 2, "note_sixteenth_svg", "sound_3_button_svg" }, Case { 3, "note_triplet_svg", "sound_3_button_svg" },
                           Case { 7, "note_triplet_svg", "sound_3_button_svg" } })
    {
        popup.noteButton.notesValue = c.value;
        popup.noteButton.resetIcon();
        popup.soundButton.chosenSound = c.value;
        popup.soundButton.resetIcon();
        EXPECT_EQ (popup.noteButton.iconName, c.note);
        EXPECT_EQ (popup.soundButton.iconName, c.sound);
        EXPECT_NE (popup.noteButton.icon, nullptr);
    }
    // The trainer button stays lit while the trainer runs, also with its popup closed.
    popup.trainerButton.isTrainerOn = true;
    popup.trainerButton.isSelected = false;
    popup.trainerButton.resetIcon();
    EXPECT_EQ (popup.trainerButton.iconName, "speed_trainer_button_on_svg");
}

TEST_F (Popup, LayoutFollowsThePopupsSize)
{
    for (const auto width : { 908.82f, 2272.05f })
    {
        parent.setSize ((int) (width / 0.935f) + 1, 2000);
        const auto h = 0.272f * width;
        popup.setBoundsFloat (10.0f, 20.0f, width, h);
        // Component bounds are whole pixels, so an edge may be one pixel off its exact fraction;
        // the extra 0.01 absorbs float error.
        const auto near = [] (float a, float b) { return std::abs (a - b) <= 1.01f; };
        const auto at = [&popup = popup] (juce::Component& c) { return c.getBounds().toFloat(); };
        // The slider runs from 0.145 W for 0.71 W, so it ends at 0.855 W, the same right edge that
        // is expected of the tap button below. At W = 908.82 its left edge is about 131.8.
        EXPECT_TRUE (near (at (popup.bpmSlider).getX(), 0.145f * width)) << width;
        EXPECT_TRUE (near (at (popup.bpmSlider).getWidth(), 0.71f * width + 1.0f)) << at (popup.bpmSlider).getWidth();
        EXPECT_TRUE (near (at (popup.dotsComponent).getY(), 0.47f * h)) << width;
        EXPECT_TRUE (near (at (popup.volumeButton).getX(), 0.5225f * width + 0.195f * h)) << width;
        EXPECT_TRUE (near (at (popup.tapTempoButton).getRight(), 0.855f * width + 1.0f)) << width;
        // The close button hangs over the top-right corner.
        const auto b = 0.039f * width;
        EXPECT_TRUE (near (at (*popup.quitButton).getX(), width - 0.26f * b)) << width;
        EXPECT_LT (popup.quitButton->getY(), 0);

        // The four square buttons in a flat-colour screenshot: each table place is drawn over, and the gaps
        // of 0.015 W between them show the body.
        const auto shot = popup.createComponentSnapshot (popup.getLocalBounds());
        // A spot in the middle near the bottom edge, below the buttons, gives the reference colour
        // for the bare body.
        const auto body = shot.getPixelAt ((int) (0.5f * width), (int) (0.97f * h));
        const auto rowY = (int) (0.82f * h);
        // Each square is 0.195 h wide and the row is centred on 0.5 W. At W = 908.82 and h = 247.2
        // the first starts at about 337.6 and ends at 385.8; adding the gap of 13.6 gives 399.4,
        // the start of the second.
        const float lefts[] = { 0.4775f * width - 0.39f * h, 0.4925f * width - 0.195f * h, 0.5075f * width,
                                0.5225f * width + 0.195f * h };
        for (const auto left : lefts)
        {
            // 0.0975 h is half a square, so this probes the centre of the button; the next check
            // steps back half a gap, 0.0075 W, to land between two buttons.
            EXPECT_NE (shot.getPixelAt ((int) (left + 0.0975f * h), rowY), body) << width << " " << left;
            EXPECT_EQ (shot.getPixelAt ((int) (left - 0.0075f * width), rowY), body) << width << " " << left;
        }
    }
}

//==============================================================================
namespace
{
// The dot row on its own at 700 by 100, so the expected positions are plain: the row ends at 700
// and its middle is 350.
struct Dots : testing::Test
{
    MetronomePopupDotsComponent dots;

    void SetUp() override { dots.setBoundsFloat (0.0f, 0.0f, 700.0f, 100.0f); }

    // The field alone changes nothing on screen; refreshDotsVisibility() shows and places the dots
    // for the new count.
    void showCount (int n)
    {
        dots.numberOfVisibleDots = n;
        dots.refreshDotsVisibility();
    }
};
} // namespace

TEST_F (Dots, FewerDotsKeepTheSpacingOfThirteenAndSitCentred)
{
    // Thirteen dots fill the whole width, which makes this layout the reference for size and
    // pitch, the distance between two left edges.
    showCount (13);
    const auto first13 = dots.dots[0]->getBounds();
    const auto pitch13 = dots.dots[1]->getX() - dots.dots[0]->getX();
    EXPECT_NEAR (first13.getX(), 0, 1);
    EXPECT_NEAR (dots.dots[12]->getRight(), 700, 1);

    showCount (2);
    EXPECT_TRUE (dots.dots[0]->isVisible());
    EXPECT_TRUE (dots.dots[1]->isVisible());
    for (int i = 2; i < 13; ++i)
        EXPECT_FALSE (dots.dots[(size_t) i]->isVisible());
    // The remaining dots must not grow or spread out to fill the row; only their starting point
    // moves, so that the pair is centred.
    EXPECT_EQ (dots.dots[0]->getWidth(), first13.getWidth());
    EXPECT_NEAR (dots.dots[1]->getX() - dots.dots[0]->getX(), pitch13, 1);
    const auto middle = (dots.dots[0]->getX() + dots.dots[1]->getRight()) / 2.0;
    EXPECT_NEAR (middle, 350.0, 1.0);
}

// With four dots the valid indices are 0 to 3. An active index of 6 is written back as 0 and
// lights the first dot, while 3 is still accepted and puts the first dot out again.
TEST_F (Dots, AnIndexBeyondTheCountLightsDotZero)
{
    showCount (4);
    dots.activeDotIndex = 6;
    dots.resetActiveDots();
    EXPECT_EQ (dots.activeDotIndex, 0);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (dots.dots[(size_t) i]->isActive, i == 0);

    dots.activeDotIndex = 3;
    dots.resetActiveDots();
    EXPECT_TRUE (dots.dots[3]->isActive);
    EXPECT_FALSE (dots.dots[0]->isActive);
    dots.setNoActiveDot();
    for (auto* dot : dots.dots)
        EXPECT_FALSE (dot->isActive);
}

// The accent is stored in the dot itself and hiding does not touch it. With 5 dots, index 9 is
// hidden; with 12 it is back, still accented.
TEST_F (Dots, DotZeroStartsAccentedAndAHiddenDotKeepsItsAccent)
{
    EXPECT_TRUE (dots.dots[0]->isAccented);
    for (int i = 1; i < 13; ++i)
        EXPECT_FALSE (dots.dots[(size_t) i]->isAccented);

    dots.dots[9]->isAccented = true;
    showCount (5);
    EXPECT_FALSE (dots.dots[9]->isVisible());
    showCount (12);
    EXPECT_TRUE (dots.dots[9]->isVisible());
    EXPECT_TRUE (dots.dots[9]->isAccented);
}

// The reported index counts from zero, and the accessible texts use that same number, so the
// thirteenth dot is "Accent 12".
TEST_F (Dots, EachDotReportsItsIndexAndCarriesItsNumberedTexts)
{
    std::vector<int> clicked;
    dots.accentDotClicked = [&] (int i) { clicked.push_back (i); };
    showCount (13);
    dots.dots[0]->triggerClick();
    dots.dots[12]->triggerClick();
    pump();
    EXPECT_EQ (clicked, (std::vector<int> { 0, 12 }));
    EXPECT_EQ (dots.dots[12]->getTitle(), "Accent 12");
    EXPECT_EQ (dots.dots[12]->getHelpText(), "Toggle between accented and normal beat 12");
}

TEST_F (Dots, AnAccentedDotDrawsItsMarkAndAPlainOneDoesNot)
{
    showCount (2);
    // Counts clearly opaque pixels in the band where the mark is drawn. The alpha limit of 100
    // leaves out faint edge pixels.
    const auto markPixels = [] (MetronomeClickIndicator& dot) {
        const auto image = uitest::paintToImage (dot);
        int lit = 0;
        // The accent mark lives in the top fifth of the dot.
        for (int y = 0; y < image.getHeight() / 5; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
        return lit;
    };
    EXPECT_GT (markPixels (*dots.dots[0]), 0);
    EXPECT_EQ (markPixels (*dots.dots[1]), 0);
    // The flag is read while painting: changing it is enough for the next picture, with no refresh
    // call in between.
    dots.dots[0]->isAccented = false;
    EXPECT_EQ (markPixels (*dots.dots[0]), 0);
}

//==============================================================================
namespace
{
// The trainer popup in a parent, with its callbacks attached before the first pump, so that
// reports of starting values are recorded too.
struct Trainer : testing::Test
{
    juce::Component parent;
    MetronomeTrainerPopupWindow trainer;
    std::vector<int> jumps, intervals;

    void SetUp() override
    {
        parent.setSize (972, 696);
        parent.addAndMakeVisible (trainer);
        trainer.setBoundsFloat (100.0f, 250.0f, 713.0f, 128.0f);
        trainer.jumpValueChanged = [this] (int n) { jumps.push_back (n); };
        trainer.intervalValueChanged = [this] (int n) { intervals.push_back (n); };
        pump();
    }

    // Types as a user would: opens the editor by double click, replaces the text through the input
    // filter and commits it. A failed ASSERT here leaves only this helper, not the calling test.
    void type (MetronomeVerticalTextSlider& slider, HalcyraLabel& label, const juce::String& text)
    {
        slider.onDoubleClick();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->selectAll();
        editor->insertTextAtCaret (text);
        label.hideEditor (false);
        pump();
    }

    // The tick button toggles, so this switches the trainer on only when it is off, as it is after
    // SetUp.
    void switchOn()
    {
        trainer.tickButton.triggerClick();
        pump();
    }
};
} // namespace

// While the trainer is off both fields show their defaults but are disabled, and a double click
// opens no editor. Of the two defaults only the jump of 10 is reported at the start.
TEST_F (Trainer, StartsOffWithItsDefaultsAndFieldsThatNeitherDragNorEdit)
{
    EXPECT_EQ (jumps, (std::vector<int> { 10 }));
    EXPECT_TRUE (intervals.empty());
    EXPECT_EQ (trainer.jumpValueLabel.getText(), "10");
    EXPECT_EQ (trainer.intervalValueLabel.getText(), "1");
    EXPECT_FALSE (trainer.jumpSlider.isEnabled());
    EXPECT_FALSE (trainer.intervalSlider.isEnabled());
    trainer.jumpSlider.onDoubleClick();
    EXPECT_EQ (trainer.jumpValueLabel.getCurrentTextEditor(), nullptr);

    MetronomeColors colours;
    // Switching on moves the text to other palette entries: sentence labels go from 38 to 37,
    // value labels from 40 to 39.
    EXPECT_EQ (trainer.firstLabel.findColour (juce::Label::textColourId), colours[38]);
    EXPECT_EQ (trainer.jumpValueLabel.findColour (juce::Label::textColourId), colours[40]);
    EXPECT_FALSE (trainer.quitButton->isVisible());

    bool reported = false;
    trainer.isOnValueChanged = [&] (bool on) { reported = on; };
    switchOn();
    EXPECT_TRUE (reported);
    EXPECT_TRUE (trainer.jumpSlider.isEnabled());
    EXPECT_EQ (trainer.firstLabel.findColour (juce::Label::textColourId), colours[37]);
    EXPECT_EQ (trainer.jumpValueLabel.findColour (juce::Label::textColourId), colours[39]);
}

// "0" is raised to 1 and "75" lowered to 50 by the ranges. "120" never reaches a range as such:
// the editor keeps two digits, so it becomes 12.
TEST_F (Trainer, TypedValuesAreClampedAndTheEditorsTakeTwoDigits)
{
    // Needed first, since the fields of a switched-off trainer open no editor and type() would
    // fail.
    switchOn();
    type (trainer.jumpSlider, trainer.jumpValueLabel, "0");
    EXPECT_EQ (trainer.jumpSlider.getValue(), 1.0);
    EXPECT_EQ (trainer.jumpValueLabel.getText(), "1");
    type (trainer.jumpSlider, trainer.jumpValueLabel, "120");
    EXPECT_EQ (trainer.jumpSlider.getValue(), 12.0);
    type (trainer.intervalSlider, trainer.intervalValueLabel, "75");
    EXPECT_EQ (trainer.intervalSlider.getValue(), 50.0);
    EXPECT_EQ (intervals.back(), 50);
    EXPECT_EQ (jumps.back(), 12);
}

// Each element may overlap the one before by at most a pixel of rounding. The slider lies exactly
// over its value label, so dragging and double-clicking happen on the number itself.
TEST_F (Trainer, TheRowSitsAcrossThePanelInSentenceOrder)
{
    const juce::Component* order[] = { &trainer.tickButton, &trainer.firstLabel, &trainer.jumpValueLabel, &trainer.secondLabel,
                                       &trainer.intervalValueLabel, &trainer.thirdLabel };
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_GE (order[i]->getX(), order[i - 1]->getRight() - 1) << i;
    EXPECT_EQ (trainer.jumpSlider.getBounds(), trainer.jumpValueLabel.getBounds());
    EXPECT_LE (trainer.thirdLabel.getRight(), trainer.getWidth());
    // The component names do not follow the member names: the value labels carry "firstLabel" and
    // "secondLabel", which are also members of their own. Take care when looking a child up by
    // name.
    EXPECT_EQ (trainer.jumpValueLabel.getName(), "firstLabel");
    EXPECT_EQ (trainer.intervalValueLabel.getName(), "secondLabel");
}

//==============================================================================
namespace
{
// Counts the three hooks separately: completed clicks, right clicks and raw mouse presses.
struct MetronomeToolbarButton : testing::Test
{
    MetronomeAnimatedIconButton button;
    int clicks = 0, rightClicks = 0, presses = 0;

    void SetUp() override
    {
        button.setBoundsFloat (0.0f, 0.0f, 77.0f, 83.0f);
        button.setVisible (true);
        button.onClick = [this] { ++clicks; };
        button.onRightClick = [this] { ++rightClicks; };
        button.additionalOnMouseDown = [this] { ++presses; };
    }

    // Calls the handlers directly with the same modifiers for press and release, then pumps in
    // case a click is delivered later.
    void click (juce::ModifierKeys mods)
    {
        button.mouseDown (clickOn (button, mods));
        button.mouseUp (clickOn (button, mods));
        pump();
    }
};
} // namespace

// Every press reaches additionalOnMouseDown, whichever button it is. A right click then calls only
// onRightClick, a control-click with the left button calls neither handler, and a plain left click
// calls only onClick.
TEST_F (MetronomeToolbarButton, RightClickReportsWithoutPressingAndCtrlClickDoesNothing)
{
    click (juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (presses, 1);

    click (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (presses, 2);

    click (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);
}

// isAnimating switches from the idle picture to the frames, and animationFrame chooses the frame:
// false is the left one, true the right. With both flags cleared the idle picture must return
// pixel for pixel.
TEST_F (MetronomeToolbarButton, TheAnimationFramesDifferFromEachOtherAndTheIdlePicture)
{
    const auto picture = [this] { return uitest::paintToImage (button); };
    // Takes its loop limits from the first image only, so both must be the same size, as they are
    // when painted from one button.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto idle = picture();
    button.isAnimating = true;
    const auto left = picture();
    button.animationFrame = true;
    const auto right = picture();
    EXPECT_FALSE (same (left, right));
    EXPECT_FALSE (same (idle, left));
    button.isAnimating = false;
    button.animationFrame = false;
    EXPECT_TRUE (same (idle, picture()));
}

// An unknown name, a resource-style name or a null pointer gives an invalid image, so callers can
// test isValid() instead of guarding the argument.
TEST (MetronomePictures, TheLookupServesItsSixNamesAndNothingElse)
{
    EXPECT_TRUE (getMetronomeImageFromAssets ("FaderHandle").isValid());
    EXPECT_TRUE (getMetronomeImageFromAssets ("FaderHoverHandle").isValid());
    // The toolbar's PNG twins are not in the table; the lookup then gives nothing.
    EXPECT_FALSE (getMetronomeImageFromAssets ("metronome").isValid());
    EXPECT_FALSE (getMetronomeImageFromAssets ("FaderHandle_metronome_png").isValid());
    EXPECT_FALSE (getMetronomeImageFromAssets ("background_jpg").isValid());
    EXPECT_FALSE (getMetronomeImageFromAssets (nullptr).isValid());
}
