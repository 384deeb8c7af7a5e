/*
 * Checks where the tuner popup puts its display and close button, what closes it, and how it
 * looks, then tests two of its button types on their own. The fixture adds the popup hidden to an
 * editor-sized parent, hooks up a close counter, sets its bounds and only then shows it. Closing
 * hides the popup and runs the callback, so a test has to show it again before closing it a second
 * time.
 */
#include <gtest/gtest.h>

#include "modules/QV_core/practice/ui/TunerControls.h"
#include "ui/UiTestHelpers.h"

namespace
{
struct TunerPopup : testing::Test
{
    uitest::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr };
    // Declared before the popup, so the popup is destroyed first, while its parent still exists.
    juce::Component editor;
    TunerPopupWindow popup { parameters };
    int closes = 0;

    void SetUp() override
    {
        editor.setSize (2430, 1740);
        editor.addChildComponent (popup);
        popup.onWindowClose = [this] { ++closes; };
        // About 2325.5 by 737.2, centred on (1215, 870), the middle of the editor.
        const auto w = 0.957f * 2430.0f, h = 0.317f * w;
        popup.setBoundsFloat (1215.0f - w / 2.0f, 870.0f - h / 2.0f, w, h);
        popup.setVisible (true);
    }
};
} // namespace

TEST_F (TunerPopup, TheDisplayFillsTheBottomAndTheCloseButtonStraddlesTheRightEdge)
{
    ASSERT_NE (popup.tunerComponent, nullptr);
    EXPECT_EQ (popup.tunerComponent, popup.content.get());

    const auto w = popup.localFloatBounds.getWidth();
    const auto& display = *popup.tunerComponent;
    EXPECT_NEAR (display.getBoundsInParent().toFloat().getBottom(), (float) popup.getHeight(), 1.0f);
    EXPECT_NEAR (display.floatBounds.getHeight(), 0.301693f * w, 0.01f);
    EXPECT_NEAR (display.floatBounds.getWidth(), w, 0.01f);

    // About 88.4 here, so some 44.2 pixels of the button stick out past the popup's right edge.
    const auto s = 0.038f * w;
    const auto& quit = *popup.quitButton;
    EXPECT_NEAR (quit.floatBounds.getWidth(), s, 0.01f);
    // The whole-pixel component position plus the fractional offset in floatBounds gives the exact
    // edge.
    EXPECT_NEAR ((float) quit.getX() + quit.floatBounds.getX(), popup.localFloatBounds.getRight() - 0.5f * s, 0.01f);
    EXPECT_NEAR ((float) quit.getY() + quit.floatBounds.getY(), popup.localFloatBounds.getY() + 0.018f * s, 0.01f);
    EXPECT_FALSE (popup.drawFrame);
}

TEST_F (TunerPopup, TheCloseButtonAndAClickOnEmptyAreaCloseIt)
{
    popup.quitButton->onClick();
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (closes, 1);

    popup.setVisible (true);
    // The display takes the lower 701.6 of 737.2 pixels, so y = 10 falls in the empty strip above
    // it.
    popup.mouseDown (uitest::mouseEventOn (popup, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 10.0f }));
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (closes, 2);

    // A press on the display is no press on empty area.
    popup.setVisible (true);
    auto& display = *popup.tunerComponent;
    // Same coordinates as the press that closed the popup, but the event comes from the display:
    // its source decides, not its position.
    popup.mouseDown (uitest::mouseEventOn (display, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, { 10.0f, 10.0f }));
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (closes, 2);
}

TEST_F (TunerPopup, APictureOfThePopup)
{
    auto& display = *popup.tunerComponent;
    display.setNote (881.0f);
    // Takes in 40 pixels around the popup and draws at half scale; the lookup below undoes both.
    const auto shot = editor.createComponentSnapshot (popup.getBounds().expanded (40), true, 0.5f);
    uitest::keepPicture (shot, "tuner_popup");
    // The body picture is drawn: the middle of the display shows it, not the editor behind.
    const auto body = getTunerImageFromAssets ("TunerBackground").getPixelAt (0, 0);
    // Subtracting the corner of the enlarged area turns editor coordinates into snapshot
    // coordinates, which are then halved for the scale.
    const auto atBody = popup.getBounds().getRelativePoint (0.3f, 0.4f) - popup.getBounds().expanded (40).getPosition();
    EXPECT_EQ (shot.getPixelAt (atBody.x / 2, atBody.y / 2), body);
}

TEST (TunerButtonPresses, CtrlHeldRunsTheExtraActionButNeitherTogglesNorClicks)
{
    TunerButton button;
    EXPECT_EQ (button.getName(), "TunerButton");
    button.setClickingTogglesState (true);
    juce::Component parent;
    parent.setSize (200, 200);
    parent.addAndMakeVisible (button);
    button.setBoundsFloat (0.0f, 0.0f, 40.0f, 40.0f);
    int extra = 0, clicks = 0;
    button.additionalOnMouseDown = [&extra] { ++extra; };
    button.onClick = [&clicks] { ++clicks; };

    const auto press = [&button] (juce::ModifierKeys mods) {
        const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        button.mouseDown (uitest::mouseEventOn (button, { 20.0f, 20.0f }, down, { 20.0f, 20.0f }));
        button.mouseUp (uitest::mouseEventOn (button, { 20.0f, 20.0f }, down, { 20.0f, 20.0f }));
    };

    // The extra action runs on the press, whatever the modifiers; ctrl holds back only the toggle
    // and the click.
    press (juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (extra, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.getToggleState());

    press ({});
    // The counter carries on from the ctrl press, so 2 means one call for each press.
    EXPECT_EQ (extra, 2);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());
}

TEST (TunerQuitButtonLook, ThePictureInsetByATenthWhateverTheMouseDoes)
{
    TunerQuitButton button;
    button.setBoundsFloat (0.0f, 0.0f, 50.0f, 50.0f);
    const auto picture = getTunerImageFromAssets ("TunerDelete");
    ASSERT_TRUE (picture.isValid());
    // Passes the hover and pressed flags straight to paintButton, so no real mouse is needed.
    const auto look = [&button] (bool over, bool down) {
        return uitest::draw (50, 50, [&] (juce::Graphics& g) { button.paintButton (g, over, down); });
    };
    const auto plain = look (false, false);
    EXPECT_EQ (plain.getPixelAt (25, 25), picture.getPixelAt (25, 25));
    EXPECT_EQ (plain.getPixelAt (2, 25).getAlpha(), 0); // inside the 5-pixel inset
    for (const auto& other : { look (true, false), look (true, true) })
        EXPECT_EQ (other.getPixelAt (25, 25), plain.getPixelAt (25, 25));
}
