/*
 * Checks the small widgets around the preset bar and menu: which drawing a button shows, how
 * blinking and click forwarding work, how a menu item gets its size and how ticks are set in
 * nested menus. Mouse events and timer ticks are delivered by calling the handlers directly, so no
 * test waits for a message loop or a real pointer. Looks are mostly compared by the name of the
 * drawing, and by painting into an image where it matters that something is really drawn.
 */
#include "modules/QV_core/presets/PresetWidgets.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Null becomes "none", so that a missing drawing shows up as a readable mismatch instead of a
// crash.
juce::String nameOf (const juce::Drawable* drawable)
{
    return drawable != nullptr ? drawable->getName() : juce::String ("none");
}

// A parent that shows its children, so buttons take mouse presses.
struct Stage : juce::Component
{
    Stage() { setBounds (0, 0, 300, 200); setVisible (true); }
};

void click (juce::Component& target, juce::Point<float> where)
{
    // The press carries the left button and the release carries none. Both use the same point in
    // the target's own coordinates, so it is a click and not a drag.
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (uitest::mouseEventOn (target, where, mods, where));
    target.mouseUp (uitest::mouseEventOn (target, where, {}, where));
}

juce::Colour centreColour (juce::Component& component)
{
    return uitest::paintToImage (component).getPixelAt (component.getWidth() / 2, component.getHeight() / 2);
}

TEST (SvgButton, ABaseWithPlainAndOnDrawingsShowsThePlainOneAndTheOnOneWhilePressedOrOn)
{
    SvgButton button ("Snapshot A", "a_button");
    button.setBoundsFloat (0.25f, 0.5f, 60.0f, 40.0f);

    // The drawings are looked up from the base name: "a_button" gives "a_button_svg" for plain and
    // "a_button_on_svg" for on. This base has no off or hover drawing, and those entries stay
    // null.
    EXPECT_EQ (nameOf (button.drawables[SvgButton::plainImage].get()), "a_button_svg");
    EXPECT_EQ (button.drawables[SvgButton::offImage], nullptr);
    EXPECT_EQ (button.drawables[SvgButton::hoverImage], nullptr);
    EXPECT_EQ (nameOf (button.drawables[SvgButton::onImage].get()), "a_button_on_svg");

    struct Case
    {
        juce::Button::ButtonState state;
        bool on;
        const char* shown;
    };

    // Being pressed or being toggled on is each enough for the on drawing. Hovering alone falls
    // back to the plain one, since there is no hover drawing.
    for (const auto c : { Case { juce::Button::buttonNormal, false, "a_button_svg" },
                          Case { juce::Button::buttonOver, false, "a_button_svg" },
                          Case { juce::Button::buttonDown, false, "a_button_on_svg" },
                          Case { juce::Button::buttonNormal, true, "a_button_on_svg" },
                          Case { juce::Button::buttonOver, true, "a_button_on_svg" } })
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setState (c.state);
        EXPECT_EQ (nameOf (button.getCurrentImage()), c.shown) << (int) c.state << " " << c.on;
    }

    // And it is what gets drawn: the two stand-ins have different colours.
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (false, juce::dontSendNotification);
    const auto plain = centreColour (button);
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = centreColour (button);
    EXPECT_NE (plain, on);
    // A blank plain picture would differ from the on picture as well, so this makes sure that the
    // plain one was drawn at all.
    EXPECT_GT (plain.getAlpha(), 0);
}

TEST (SvgButton, EveryDrawingOfThePresetBarIsThereAndFillsItsButton)
{
    for (const auto* base : { "preset_arrow_icon_l", "preset_arrow_icon_r", "undo_icon", "redo_icon", "a_button",
                              "b_button", "copy_button", "copy_button2" })
    {
        SvgButton button (base, base);
        EXPECT_NE (button.drawables[SvgButton::plainImage], nullptr) << base;
        EXPECT_NE (button.drawables[SvgButton::onImage], nullptr) << base;

        // Placed at its drawing's aspect, the drawing covers the float area up to its edges.
        const auto aspect = button.drawables[SvgButton::plainImage]->getDrawableBounds().getAspectRatio();
        // The width follows from the drawing: one twice as wide as it is high would get 80 by 40.
        // With another aspect the drawing could leave empty bands, and the corner checks would
        // fail.
        button.setBoundsFloat (0.5f, 0.5f, 40.0f * aspect, 40.0f);
        const auto image = uitest::paintToImage (button);
        // Both points lie a little inside the corners, because the half-pixel offset can leave the
        // outermost pixels only partly covered.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 255) << base;
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 3, image.getHeight() - 3).getAlpha(), 255) << base;
    }
}

TEST (SvgButton, EveryClickTogglesItAndItsLookFollows)
{
    Stage stage;
    SvgButton undo ("Undo", "undo_icon");
    stage.addAndMakeVisible (undo);
    undo.setBounds (10, 10, 42, 38);
    int clicks = 0;
    undo.onClick = [&] { ++clicks; };

    click (undo, { 20.0f, 20.0f });
    EXPECT_TRUE (undo.getToggleState());
    // The normal image is what the button shows when it is neither hovered nor pressed, so the
    // changed look has to outlast the click itself.
    EXPECT_EQ (nameOf (undo.getNormalImage()), "undo_icon_on_svg");

    click (undo, { 20.0f, 20.0f });
    EXPECT_FALSE (undo.getToggleState());
    EXPECT_EQ (nameOf (undo.getNormalImage()), "undo_icon_svg");
    EXPECT_EQ (clicks, 2);
}

TEST (SvgButton, ABaseWithoutDrawingsDrawsNothingButStillWorks)
{
    Stage stage;
    SvgButton button ("Nothing", "no_such_drawing");
    stage.addAndMakeVisible (button);
    button.setBounds (0, 0, 30, 30);

    // Null entries are a valid state: an unknown base must not stop the button from being built,
    // clicked or painted.
    for (const auto& drawable : button.drawables)
        EXPECT_EQ (drawable, nullptr);

    click (button, { 5.0f, 5.0f });
    EXPECT_TRUE (button.getToggleState());
    // The click above has toggled the button on, so this also covers painting with the on drawing
    // missing.
    EXPECT_EQ (uitest::paintToImage (button).getPixelAt (15, 15).getAlpha(), 0);
}

TEST (SvgButtonWithBlinking, ABlinkOfFourShowsOnOffOnOffAndStops)
{
    SvgButtonWithBlinking button ("Snapshot B", "b_button");
    // The count is in timer ticks, not in full blinks: 4 gives two flashes. It is set before the
    // timer starts, since the ticks depend on it.
    button.blinkCount = 4;
    button.startTimerHz (6);

    juce::StringArray looks;
    for (int tick = 0; tick < 4; ++tick)
    {
        // Odd ticks show the on drawing and even ticks the plain one, so an even count ends on the
        // plain look.
        button.timerCallback();
        looks.add (nameOf (button.getNormalImage()));
    }

    EXPECT_EQ (looks, (juce::StringArray { "b_button_on_svg", "b_button_svg", "b_button_on_svg", "b_button_svg" }));
    // The fourth tick itself stops the timer; no fifth one is needed. The toggle state is
    // untouched, because blinking changes only the look.
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FALSE (button.getToggleState());

    // Toggled on, it shows its on drawing whatever the blink left as its normal look.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (nameOf (button.getCurrentImage()), "b_button_on_svg");

    // A timer started without a count stops on its first tick in the normal look.
    button.setToggleState (false, juce::dontSendNotification);
    // The count is not set again after the four ticks above, so this run starts with none left.
    button.startTimerHz (6);
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (nameOf (button.getNormalImage()), "b_button_svg");
}

TEST (ExpandedButtonOverlay, AClickOutsideTheTargetClicksTheTarget)
{
    Stage stage;
    SvgButton arrow ("Next Preset", "preset_arrow_icon_r");
    // The overlay passes its mouse events on to the arrow, so the arrow has to outlive it;
    // declaring the arrow first ensures that.
    ExpandedButtonOverlay overlay (arrow);
    stage.addAndMakeVisible (arrow);
    stage.addAndMakeVisible (overlay);
    arrow.setBounds (100, 50, 18, 40);
    // The arrow at (100, 50), 18 by 40, gives an overlay at (90, 40), 38 by 60: a margin of 10 on
    // each side.
    overlay.setBounds (arrow.getBounds().expanded (10));
    int clicks = 0;
    arrow.onClick = [&] { ++clicks; };

    EXPECT_EQ (overlay.getName(), "Next Preset");
    EXPECT_EQ (overlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    const juce::Point<float> outsideTheArrow { 3.0f, 3.0f };
    // Checks the setup: (3, 3) in the overlay is (93, 43) in the stage, left of and above the
    // arrow. If the point were on the arrow, the test would prove nothing about the margin.
    ASSERT_FALSE (arrow.getBounds().contains (overlay.getBounds().getTopLeft() + outsideTheArrow.toInt()));

    overlay.mouseEnter (uitest::mouseEventOn (overlay, outsideTheArrow, {}, outsideTheArrow));
    EXPECT_TRUE (arrow.isOver());
    click (overlay, outsideTheArrow);

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (arrow.getToggleState()) << "arrows toggle like every SvgButton";
}

TEST (PresetButtonComponentWrapper, TakesTheSizeOfASaveAsItemAndFillsItWithItsContent)
{
    // One content component serves both cases. The wrapper becomes its parent but does not own it,
    // so it survives the first wrapper.
    juce::TextButton content ("content");
    juce::LookAndFeel_V4 lookAndFeel;

    struct Case
    {
        int comboHeight; // 0: no combo box
        int standardHeight;
    };

    // Without a combo box the standard height is 38; with one, it is the height of the box, here
    // 25.
    for (const auto c : { Case { 0, 38 }, Case { 25, 25 } })
    {
        juce::ComboBox combo;
        combo.setSize (200, c.comboHeight);
        QV_Core::PresetButtonComponentWrapper wrapper (content, c.comboHeight > 0 ? &combo : nullptr);
        // The wrapper gets the same look and feel that computes the expected size; with a
        // different one the two sizes need not agree.
        wrapper.setLookAndFeel (&lookAndFeel);

        int expectedWidth = 0, expectedHeight = 0;
        lookAndFeel.getIdealPopupMenuItemSize ("SAVE AS...", false, c.standardHeight, expectedWidth, expectedHeight);
        // Starting at -1 makes a size that getIdealSize() never wrote fail the comparison.
        int width = -1, height = -1;
        wrapper.getIdealSize (width, height);

        EXPECT_EQ (width, expectedWidth) << c.comboHeight;
        EXPECT_EQ (height, expectedHeight) << c.comboHeight;
        EXPECT_EQ (content.getParentComponent(), &wrapper);
        EXPECT_TRUE (content.isVisible());
        EXPECT_TRUE (wrapper.getWantsKeyboardFocus());

        wrapper.setSize (150, 30);
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 150, 30));
        wrapper.setLookAndFeel (nullptr);
    }
}

//==============================================================================
// Root item "Presets" holding: 10, a sub-menu "Rock" (20, 21, and a sub-menu "Heavy" with 30), and 40.
struct TickFixture
{
    // The menus are filled from the inside out, because a sub-menu is copied when it is added and
    // later additions would not reach the copy. Items 10, 20 and 30 start ticked, so the tests
    // also see whether old ticks are removed.
    TickFixture()
    {
        juce::PopupMenu heavy, rock, presets;
        heavy.addItem (30, "Thirty", true, true);
        rock.addItem (20, "Twenty", true, true);
        rock.addItem (21, "Twenty-one");
        rock.addSubMenu ("Heavy", heavy);
        presets.addItem (10, "Ten", true, true);
        presets.addSubMenu ("Rock", rock);
        presets.addItem (40, "Forty");
        root.text = "Presets";
        root.subMenu = std::make_unique<juce::PopupMenu> (presets);
    }

    // "text:ticked" for every entry below the root, depth first.
    juce::StringArray ticks() const
    {
        juce::StringArray result;
        std::function<void (const juce::PopupMenu&)> walk = [&] (const juce::PopupMenu& menu)
        {
            // With false the iterator stays on one level. The lambda goes into sub-menus itself,
            // which puts a sub-menu's own entry directly before its contents.
            for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            {
                const auto& item = it.getItem();
                result.add (item.text + ":" + (item.isTicked ? "1" : "0"));
                if (item.subMenu != nullptr)
                    walk (*item.subMenu);
            }
        };
        walk (*root.subMenu);
        return result;
    }

    juce::PopupMenu::Item root;
};

TEST (TickSelectedItemPath, TicksTheItemAndThePathToItAndNothingElse)
{
    struct Case
    {
        int id;
        bool found;
        juce::StringArray ticks;
    };

    // For 30 the path is Rock, Heavy, Thirty, so both sub-menu entries are ticked while the old
    // ticks on Ten and Twenty go. For 21, Heavy is off the path and loses Thirty's tick. An id
    // that is not found gives false and still clears all ticks.
    const Case cases[] = {
        { 30, true, { "Ten:0", "Rock:1", "Twenty:0", "Twenty-one:0", "Heavy:1", "Thirty:1", "Forty:0" } },
        { 21, true, { "Ten:0", "Rock:1", "Twenty:0", "Twenty-one:1", "Heavy:0", "Thirty:0", "Forty:0" } },
        { 40, true, { "Ten:0", "Rock:0", "Twenty:0", "Twenty-one:0", "Heavy:0", "Thirty:0", "Forty:1" } },
        { 999, false, { "Ten:0", "Rock:0", "Twenty:0", "Twenty-one:0", "Heavy:0", "Thirty:0", "Forty:0" } },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case, since the call changes the ticks and the next case must
        // start from the three initial ones.
        TickFixture fixture;
        EXPECT_EQ (TickSelectedItemPath (c.id, &fixture.root), c.found) << c.id;
        EXPECT_EQ (fixture.ticks(), c.ticks) << c.id;
    }

    juce::PopupMenu::Item single;
    // An item without a sub-menu is matched by its own id, and a null item counts as not found.
    single.itemID = 7;
    EXPECT_TRUE (TickSelectedItemPath (7, &single));
    EXPECT_FALSE (TickSelectedItemPath (8, &single));
    EXPECT_FALSE (TickSelectedItemPath (7, nullptr));
}

TEST (PresetManagerTables, AreSharedWhileHeldAndCarryTheirValues)
{
    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colours, sameColours;
    // Both pointers must lead to one object, which exists as long as at least one of them does.
    EXPECT_EQ (&colours.get(), &sameColours.get());
    EXPECT_EQ (colours->windowBackground, juce::Colour (40, 40, 44));
    EXPECT_EQ (colours->dimText, juce::Colour (150, 150, 150));

    juce::SharedResourcePointer<QV_Core::PresetManager::Fonts> fonts;
    EXPECT_TRUE (fonts->mediumFont.getTypefaceName().containsIgnoreCase ("Montserrat"));
    EXPECT_TRUE (fonts->regularFont.getTypefaceName().containsIgnoreCase ("Montserrat"));
    // Both fonts come from the same family, so only the style tells medium from regular.
    EXPECT_NE (fonts->mediumFont.getTypefaceStyle(), fonts->regularFont.getTypefaceStyle());
}
} // namespace
