/*
 * Checks the widgets that can sit at fractional coordinates. Each class is both a juce::Component
 * and a FloatPrecisionPositioner: setBoundsFloat gives the component the smallest whole-pixel
 * rectangle around the request and keeps the exact rectangle, relative to that corner, for
 * painting. Other tests check that mouse events with ctrl and command held never reach the JUCE
 * widget underneath, and which picture an image component paints. The accessibility test reads the
 * controls through their handlers, for which they must be in a window on the desktop.
 */
#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>
#include "common/Screen.h"

namespace
{
// Counts the calls of resized(), including those made when the whole-pixel bounds don't change,
// which JUCE's own setBounds would not make.
struct CountingComponent : FloatPrecisionComponent
{
    void resized() override { ++resizedCalls; }
    int resizedCalls = 0;
};

// x, y, w and h are the request in the parent's coordinates; floatBounds is the same rectangle
// measured from the corner of integerBounds.
struct BoundsCase
{
    float x, y, w, h;
    juce::Rectangle<int> integerBounds;
    juce::Rectangle<float> floatBounds;
};

// On Windows and Linux JUCE's commandModifier is the same flag as ctrlModifier, so there this is
// just ctrl with the left button. On macOS they are two keys.
const juce::ModifierKeys ctrlAndCommand (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::commandModifier
                                         | juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys plainLeft (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST (FloatPrecision, SetBoundsFloatEnclosesTheRequestAndKeepsTheSubPixelRectangle)
{
    // In the first case x runs from 10.25 to 110.75, so the whole pixels go from 10 to 111: a
    // width of 101 with 0.25 left over as the offset. Negative positions are rounded down and not
    // towards zero: -0.5 becomes -1 with an offset of 0.5. In the last case a width of only 0.5
    // still needs two pixels, as 7.75 to 8.25 crosses a pixel edge.
    const BoundsCase cases[] = {
        { 10.25f, 5.5f, 100.5f, 20.0f, { 10, 5, 101, 21 }, { 0.25f, 0.5f, 100.5f, 20.0f } },
        { 3.0f, 4.0f, 50.0f, 60.0f, { 3, 4, 50, 60 }, { 0.0f, 0.0f, 50.0f, 60.0f } },
        { -0.5f, 2.0f, 10.0f, 10.0f, { -1, 2, 11, 10 }, { 0.5f, 0.0f, 10.0f, 10.0f } },
        { 7.75f, -3.25f, 0.5f, 1.0f, { 7, -4, 2, 2 }, { 0.75f, 0.75f, 0.5f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + ", " + juce::String (c.w) + ", " + juce::String (c.h));
        CountingComponent component;
        component.setBoundsFloat (c.x, c.y, c.w, c.h);
        EXPECT_EQ (component.getBounds(), c.integerBounds);
        EXPECT_EQ (component.floatBounds, c.floatBounds);
        // Both members hold the rectangle relative to the component's own corner, not to the
        // parent.
        EXPECT_EQ (component.localFloatBounds, c.floatBounds);
    }
}

TEST (FloatPrecision, ResizedRunsAlsoWhenTheIntegerBoundsStayTheSame)
{
    CountingComponent component;
    component.setBoundsFloat (10.25f, 5.5f, 100.5f, 20.0f);
    const auto afterFirst = component.resizedCalls;
    // Only a lower bound, because the first call also changes the whole-pixel size, for which JUCE
    // calls resized() by itself. The later calls are counted from here.
    EXPECT_GE (afterFirst, 1);

    component.setBoundsFloat (10.5f, 5.25f, 100.25f, 20.0f); // same enclosing rectangle, new offsets
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (10, 5, 101, 21));
    // The right edge is again 110.75 and the bottom 25.25, so the enclosing rectangle is unchanged
    // and JUCE alone would report nothing. Without the extra call a layout done in resized() would
    // keep the old offsets.
    EXPECT_EQ (component.resizedCalls, afterFirst + 1);
    EXPECT_EQ (component.floatBounds, juce::Rectangle<float> (0.5f, 0.25f, 100.25f, 20.0f));

    component.setBoundsFloat (10.5f, 5.25f, 100.25f, 20.0f);
    // Repeating the very same request counts too: there is no early return for equal bounds.
    EXPECT_EQ (component.resizedCalls, afterFirst + 2);
}

TEST (FloatPrecision, EveryClassStartsOnTheDesignCanvasAndPositionsItself)
{
    FloatPrecisionComponent component;
    FloatPrecisionLabel label;
    FloatPrecisionTextButton textButton;
    FloatPrecisionToggleButton toggle;
    FloatPrecisionHorizontalSlider horizontal;
    FloatPrecisionMinimalSlider minimal;
    FloatPrecisionRotarySlider rotary;
    FloatPrecisionVerticalSlider vertical;
    FloatPrecisionTextEditor editor;
    FloatPrecisionComboBox combo;

    // Each object is listed twice, once as positioner and once as component, because these are two
    // separate base classes. This lets one loop check all ten classes.
    const std::vector<std::pair<FloatPrecisionPositioner*, juce::Component*>> family = {
        { &component, &component }, { &label, &label }, { &textButton, &textButton }, { &toggle, &toggle },
        { &horizontal, &horizontal }, { &minimal, &minimal }, { &rotary, &rotary }, { &vertical, &vertical },
        { &editor, &editor }, { &combo, &combo },
    };
    for (auto [positioner, asComponent] : family)
    {
        // The owner must be the component part of the same object. Its address can differ from the
        // positioner's, which is why both pointers are kept in the list.
        EXPECT_EQ (positioner->owner, asComponent);
        EXPECT_EQ (positioner->designWidth, 2430);
        EXPECT_EQ (positioner->designHeight, 1733);
        positioner->setBoundsFloat (1.5f, 2.5f, 30.0f, 40.0f);
        // 1.5 + 30 = 31.5 rounds up to 32, so the width is 32 - 1 = 31; likewise the height is 43
        // - 2 = 41.
        EXPECT_EQ (asComponent->getBounds(), juce::Rectangle<int> (1, 2, 31, 41));
    }

    EXPECT_TRUE (textButton.getWantsKeyboardFocus());
    EXPECT_TRUE (horizontal.getWantsKeyboardFocus());
    EXPECT_TRUE (minimal.getWantsKeyboardFocus());
    EXPECT_TRUE (rotary.getWantsKeyboardFocus());
    EXPECT_TRUE (vertical.getWantsKeyboardFocus());
}

TEST (FloatPrecision, CtrlCommandPressDragAndReleaseLeaveAToggleAlone)
{
    FloatPrecisionToggleButton toggle;
    toggle.setBounds (0, 0, 40, 20);
    toggle.setVisible (true); // a hidden button ignores the mouse
    toggle.setTriggeredOnMouseDown (true); // a press toggles at once, so the press alone shows the effect
    const juce::Point<float> at (10.0f, 10.0f);

    // Since a press toggles at once here, both the state and the pressed look show that the event
    // was dropped.
    toggle.mouseDown (uitest::mouseEventOn (toggle, at, ctrlAndCommand, at));
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (toggle.isDown());

    toggle.mouseDown (uitest::mouseEventOn (toggle, at, plainLeft, at));
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggle.isDown());

    // A filtered drag or release does not reach the button: it stays pressed.
    toggle.mouseDrag (uitest::mouseEventOn (toggle, { 30.0f, 10.0f }, ctrlAndCommand, at));
    EXPECT_TRUE (toggle.isDown());
    toggle.mouseUp (uitest::mouseEventOn (toggle, at, ctrlAndCommand, at));
    EXPECT_TRUE (toggle.isDown());

    toggle.mouseUp (uitest::mouseEventOn (toggle, at, plainLeft, at));
    EXPECT_FALSE (toggle.isDown());
    // The press has already toggled the button, so the release must not do it a second time.
    EXPECT_TRUE (toggle.getToggleState());
}

TEST (FloatPrecision, CtrlCommandPressDragAndReleaseLeaveSlidersAlone)
{
    FloatPrecisionHorizontalSlider horizontal;
    FloatPrecisionMinimalSlider minimal;
    FloatPrecisionVerticalSlider vertical;
    FloatPrecisionRotarySlider rotary;
    minimal.setSliderStyle (juce::Slider::LinearHorizontal);

    for (juce::Slider* slider : std::initializer_list<juce::Slider*> { &horizontal, &minimal, &vertical, &rotary })
    {
        SCOPED_TRACE (slider->isHorizontal() ? "horizontal" : (slider->isVertical() ? "vertical" : "rotary"));
        slider->setBounds (0, 0, 200, 200);
        slider->setRange (0.0, 1.0);
        slider->setValue (0.5, juce::dontSendNotification);
        // The return value differs from the start value of 0.5, so a double click that gets
        // through can't go unnoticed.
        slider->setDoubleClickReturnValue (true, 0.25);

        // The pointer moves 90 to the right and 90 up, so the same path changes horizontal,
        // vertical and rotary sliders.
        const juce::Point<float> start (100.0f, 100.0f), end (190.0f, 10.0f);
        auto gesture = [&] (juce::ModifierKeys mods) {
            slider->mouseDown (uitest::mouseEventOn (*slider, start, mods, start));
            slider->mouseDrag (uitest::mouseEventOn (*slider, end, mods, start));
            slider->mouseUp (uitest::mouseEventOn (*slider, end, mods, start));
        };

        gesture (ctrlAndCommand);
        // Press, drag and release were all dropped; one of them getting through could have moved
        // the value.
        EXPECT_EQ (slider->getValue(), 0.5);
        // The final 2 is the number of clicks in the event.
        slider->mouseDoubleClick (uitest::mouseEventOn (*slider, start, ctrlAndCommand, start, 2));
        EXPECT_EQ (slider->getValue(), 0.5);

        gesture (plainLeft);
        // The same gesture without the extra keys does move the value, which shows that the check
        // above was not passed by an idle gesture.
        EXPECT_NE (slider->getValue(), 0.5);
        slider->mouseDoubleClick (uitest::mouseEventOn (*slider, start, plainLeft, start, 2));
        EXPECT_EQ (slider->getValue(), 0.25);
    }
}

namespace
{
// The picture is created without clearing its memory, which is fine only because the next step
// fills every pixel.
juce::Image flat (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (FloatPrecision, ImagePaintRule)
{
    const auto normalColour = juce::Colours::red, resampledColour = juce::Colours::blue;

    // The resampled picture is used only with retina off and resampling finished; otherwise the
    // decoded one is stretched over the bounds. There is no falling back: if the resampled picture
    // is due but absent, nothing is drawn, even when a decoded one is there.
    struct Case
    {
        const char* name;
        bool retina, finished, withResampled, withNormal;
        juce::Colour expectedInside;  // at (2, 2), inside the resampled picture's 5 x 5
        juce::Colour expectedOutside; // at (15, 8), outside it
    };
    const auto none = juce::Colours::transparentBlack;
    const Case cases[] = {
        { "retina: decoded picture stretched", true, true, true, true, normalColour, normalColour },
        { "not finished: decoded picture stretched", false, false, true, true, normalColour, normalColour },
        { "finished: resampled picture 1:1", false, true, true, true, resampledColour, none },
        { "finished without resampled: nothing", false, true, false, true, none, none },
        { "no decoded picture: nothing", true, false, false, false, none, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FloatPrecisionImage picture (c.withNormal ? flat (4, 4, normalColour) : juce::Image());
        // The 4 x 4 picture has to be stretched over 20 x 10 to reach the outer sample point at
        // (15, 8).
        picture.setBoundsFloat (0.0f, 0.0f, 20.0f, 10.0f);
        picture.setIsRetina (c.retina);
        picture.setResamplingFinished (c.finished);
        if (c.withResampled)
            picture.getResampledImages().add (new juce::Image (flat (5, 5, resampledColour)));

        const auto painted = uitest::paintToImage (picture);
        EXPECT_EQ (painted.getPixelAt (2, 2), c.expectedInside);
        EXPECT_EQ (painted.getPixelAt (15, 8), c.expectedOutside);
    }
}

TEST (FloatPrecision, ImageDrawsAtItsSubPixelRectangle)
{
    FloatPrecisionImage picture (flat (8, 8, juce::Colours::white));
    picture.setBoundsFloat (0.5f, 0.0f, 8.0f, 8.0f); // integer bounds 9 wide, picture from x = 0.5
    const auto painted = uitest::paintToImage (picture);

    EXPECT_EQ (picture.getWidth(), 9);
    // The picture covers x from 0.5 to 8.5, so columns 0 and 8 are half covered and get about half
    // the alpha, while the columns between are full. Rounding to whole pixels would give full or
    // empty edges.
    EXPECT_NEAR (painted.getPixelAt (0, 4).getFloatAlpha(), 0.5f, 0.1f);
    EXPECT_EQ (painted.getPixelAt (4, 4), juce::Colours::white);
    EXPECT_NEAR (painted.getPixelAt (8, 4).getFloatAlpha(), 0.5f, 0.1f);
}

// What a screen reader hears of the kit's controls: the help text as help (JUCE's own widgets answer with a
// tooltip, which the kit never sets), and otherwise what JUCE's handlers say: role, title, state and value.
TEST (FloatPrecisionAccessibility, ScreenReadersHearTheHelpTextOfTheKitsControls)
{
    // The test needs a real window, so it is skipped where there is no screen.
    TESSIK_SKIP_WITHOUT_SCREEN();
    FloatPrecisionComponent window;
    window.setSize (200, 200);
    // A screen reader reaches only the controls of a window on the desktop.
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    FloatPrecisionTextButton press ("Go");
    FloatPrecisionToggleButton toggle;
    FloatPrecisionHorizontalSlider slider;
    FloatPrecisionComboBox box;
    FloatPrecisionLabel label ("firstLabel", "12");
    FloatPrecisionTextEditor field;
    // The casts give the list a single element type, which the compiler could not deduce from six
    // different classes.
    for (juce::Component* c : { static_cast<juce::Component*> (&press), static_cast<juce::Component*> (&toggle),
                                static_cast<juce::Component*> (&slider), static_cast<juce::Component*> (&box),
                                static_cast<juce::Component*> (&label), static_cast<juce::Component*> (&field) })
    {
        window.addAndMakeVisible (c);
        // The controls lie on top of each other, which doesn't matter, as no mouse event is sent
        // to them.
        c->setBounds (0, 0, 50, 20);
    }
    toggle.setTitle ("Power");
    toggle.setHelpText ("Turns the amp on or off.");
    press.setHelpText ("Press to close the current window.");
    slider.setHelpText ("Set the level of your input signal.");
    slider.setRange (0.0, 10.0, 0.5);
    box.setTitle ("Cab Menu");
    box.setHelpText ("Open cab menu to pick from stock cab, no cab, or custom IR.");
    box.addItem ("Modern Cab", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    label.setHelpText ("Shows the jump value.");
    field.setTitle ("File name");
    field.setHelpText ("Name of the recording");
    field.setText ("riff_1");

    struct Case
    {
        juce::Component* control;
        juce::AccessibilityRole role;
        // Where no title is set, the button gives its text and the label its text "12", not its
        // component name; the slider's title stays empty.
        const char *title, *help;
    };
    for (const auto& c : { Case { &press, juce::AccessibilityRole::button, "Go", "Press to close the current window." },
                           Case { &toggle, juce::AccessibilityRole::toggleButton, "Power", "Turns the amp on or off." },
                           Case { &slider, juce::AccessibilityRole::slider, "", "Set the level of your input signal." },
                           Case { &box, juce::AccessibilityRole::comboBox, "Cab Menu",
                                  "Open cab menu to pick from stock cab, no cab, or custom IR." },
                           Case { &label, juce::AccessibilityRole::label, "12", "Shows the jump value." },
                           Case { &field, juce::AccessibilityRole::editableText, "File name", "Name of the recording" } })
    {
        SCOPED_TRACE (c.help);
        auto* handler = c.control->getAccessibilityHandler();
        // JUCE gives no handler for a component outside a desktop window, so a null here points to
        // the window setup above as much as to the control.
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), c.role);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getHelp(), c.help);
    }

    // A control without help text still speaks its tooltip.
    press.setHelpText ({});
    press.setTooltip ("A tip");
    EXPECT_EQ (press.getAccessibilityHandler()->getHelp(), "A tip");

    // Toggling through the screen reader, and the state and value it reads back.
    toggle.setClickingTogglesState (true);
    // The handler belongs to the toggle, so this reference must not be used after the toggle has
    // dropped or replaced it.
    auto& toggleHandler = *toggle.getAccessibilityHandler();
    // invoke() returns false when the control offers no such action, so a missing action is told
    // apart from one without effect.
    ASSERT_TRUE (toggleHandler.getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggleHandler.getCurrentState().isChecked());
    ASSERT_NE (toggleHandler.getValueInterface(), nullptr);
    EXPECT_EQ (toggleHandler.getValueInterface()->getCurrentValueAsString(), "On");

    // A slider's value set through the screen reader, and its range with the step.
    auto* value = slider.getAccessibilityHandler()->getValueInterface();
    ASSERT_NE (value, nullptr);
    value->setValue (3.5);
    // 3.5 is a whole number of 0.5 steps from 0, so the slider keeps it exactly; a value between
    // two steps would be moved to the nearest one.
    EXPECT_DOUBLE_EQ (slider.getValue(), 3.5);
    EXPECT_DOUBLE_EQ (value->getRange().getInterval(), 0.5);
    EXPECT_DOUBLE_EQ (value->getRange().getMaximumValue(), 10.0);

    // A text field's text, and its selection made through the screen reader.
    auto* text = field.getAccessibilityHandler()->getTextInterface();
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText ({ 0, text->getTotalNumCharacters() }), "riff_1");
    // The end of the range is not included: 0 to 4 selects characters 0 to 3.
    text->setSelection ({ 0, 4 });
    EXPECT_EQ (field.getHighlightedText(), "riff");

    // The combo box's current item is its value.
    EXPECT_EQ (box.getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "Modern Cab");
    // Expandable means that the box tells the reader it has a list to open.
    EXPECT_TRUE (box.getAccessibilityHandler()->getCurrentState().isExpandable());

    // The window was declared before its controls, so they are destroyed first and take themselves
    // out of it while it still exists.
    window.removeFromDesktop();
}
