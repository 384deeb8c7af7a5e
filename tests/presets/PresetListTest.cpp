/*
 * Checks the widgets around the preset drop-down: the list itself, the popup's buttons and close
 * cross, and the popup window that holds the cross. Menus are tested by copying their items into
 * plain records, first for the root and then for submenus reached by position. Looks are tested by
 * asking for the colours of a state and by painting into an image and reading pixels back.
 * Behaviour is driven by direct calls such as keyPressed, setState and onClick, with lambdas
 * counting the callbacks. Every test builds its own components, so none depends on the order of
 * the others.
 */
#include "modules/QV_core/presets/PresetList.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled;
    bool hasSubMenu;
};

// The iterator is told not to recurse, so a submenu shows up as one entry with hasSubMenu set and
// its contents are not counted. That is what lets a test compare the size of the result with the
// number of top-level items.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu != nullptr });
    }
    return entries;
}

// The iterator starts before the first item, so index 0 needs one next() and index 2 needs three.
// The index must name an existing item that has a submenu, because the pointer is dereferenced
// unchecked. The result refers into the list's root menu and must not be used after that menu is
// cleared or rebuilt.
const juce::PopupMenu& subMenuAt (PresetList& list, size_t index)
{
    juce::PopupMenu::MenuItemIterator it (*list.getRootMenu(), false);
    for (size_t i = 0; i <= index; ++i)
        it.next();
    return *it.getItem().subMenu;
}

TEST (PresetList, StartsAsTheBarsDropDown)
{
    PresetList list ("Preset List");
    EXPECT_EQ (list.getName(), "Preset List");
    EXPECT_EQ (list.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_EQ (list.getTextWhenNoChoicesAvailable(), "No Presets");
    EXPECT_EQ (list.getTextWhenNothingSelected(), "DEFAULT");
}

TEST (PresetList, UserPresetsCategoriesAndButtonsFillTheRootMenu)
{
    PresetList list ("Preset List");
    PresetManagerDropdownButton defaultButton ("Default Preset Button", "Default Preset");

    list.addButton (1, defaultButton, "Default Preset");
    // The first call has no presets and the second has two, both starting at id 3. The root keeps
    // a submenu from each call, which lets one list show the placeholder and the filled menu side
    // by side.
    list.addUserPresets ({}, 3, "My Presets");
    list.addUserPresets ({ "Clean", "Dirty" }, 3, "");
    list.addItemListForCategory ("Factory", { "Crunch", "Lead" }, 5);
    juce::PopupMenu extra;
    extra.addItem (9, "Nine");
    list.addCategory ("Extra", extra);

    const auto root = entriesOf (*list.getRootMenu());
    ASSERT_EQ (root.size(), 5u);
    EXPECT_EQ (root[0].id, 1);
    EXPECT_EQ (root[0].text, "Default Preset");
    EXPECT_NE (defaultButton.getParentComponent(), nullptr) << "wrapped as a custom item";
    EXPECT_TRUE (defaultButton.isVisible());
    EXPECT_EQ (root[1].text, "My Presets");
    EXPECT_EQ (root[2].text, "My Presets_category");
    EXPECT_EQ (root[3].text, "Factory");
    EXPECT_EQ (root[4].text, "Extra");
    // Starts at 1 because entry 0 is the button, which is an item of its own and not a category.
    for (size_t i = 1; i < root.size(); ++i)
        EXPECT_TRUE (root[i].enabled && root[i].hasSubMenu) << i;

    const auto none = entriesOf (subMenuAt (list, 1));
    ASSERT_EQ (none.size(), 1u);
    // The placeholder is disabled and has id -1, which lies outside the ids counted up from 3, so
    // it cannot be mistaken for a preset.
    EXPECT_EQ (none[0].id, -1);
    EXPECT_EQ (none[0].text, "No user presets yet");
    EXPECT_FALSE (none[0].enabled);

    const auto user = entriesOf (subMenuAt (list, 2));
    ASSERT_EQ (user.size(), 2u);
    // Ids count up from the first id passed in: "Clean" gets 3 and "Dirty" gets 4. The factory
    // category below follows the same rule from 5.
    EXPECT_EQ (user[1].id, 4);
    EXPECT_EQ (user[1].text, "Dirty");
    EXPECT_TRUE (user[1].enabled);
    // Two entries and not three: the placeholder of the first call is gone from the shared menu,
    // while the submenu already in the root still shows it.
    EXPECT_EQ (entriesOf (list.userPresetsMenu).size(), 2u) << "cleared before it is refilled";

    const auto factory = entriesOf (subMenuAt (list, 3));
    ASSERT_EQ (factory.size(), 2u);
    EXPECT_EQ (factory[0].id, 5);
    EXPECT_EQ (factory[1].id, 6);
    // A ready-made menu keeps the ids its items were given, here 9, with no renumbering.
    EXPECT_EQ (entriesOf (subMenuAt (list, 4))[0].id, 9);
}

TEST (PresetList, ArrowsStepThroughTheOwnersCallbacksReturnOpensAndLettersPass)
{
    struct Case
    {
        juce::KeyPress key;
        int left, right;
        bool consumed, opens;
    };

    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::upKey), 1, 0, true, false },
        { juce::KeyPress (juce::KeyPress::leftKey), 1, 0, true, false },
        { juce::KeyPress (juce::KeyPress::downKey), 0, 1, true, false },
        { juce::KeyPress (juce::KeyPress::rightKey), 0, 1, true, false },
        { juce::KeyPress (juce::KeyPress::returnKey), 0, 0, true, true },
        { juce::KeyPress ('a'), 0, 0, false, false },
        { juce::KeyPress (juce::KeyPress::spaceKey), 0, 0, false, false },
    };

    for (const auto& c : cases)
    {
        // A new list for each key keeps a popup opened by the return key from leaking into the
        // next case.
        PresetList list ("Preset List");
        list.addItemListForCategory ("Factory", { "Crunch", "Lead" }, 5);
        list.addItem ("Plain", 7);
        // Selected without notification, with the two factory items ahead of it in the menu. If
        // the base class also handled the up key, the selection would move back from 7 to an
        // earlier item.
        list.setSelectedId (7, juce::dontSendNotification);
        int left = 0, right = 0;
        list.onLeftKeyPress = [&] { ++left; };
        list.onRightKeyPress = [&] { ++right; };

        EXPECT_EQ (list.keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_EQ (left, c.left) << c.key.getTextDescription();
        EXPECT_EQ (right, c.right) << c.key.getTextDescription();
        EXPECT_EQ (list.isPopupActive(), c.opens) << c.key.getTextDescription();
        EXPECT_EQ (list.getSelectedId(), 7) << "the combo box's own stepping does not happen";
    }

    PresetList fresh ("Preset List");
    EXPECT_TRUE (fresh.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "no-op callbacks at start";
}

//==============================================================================
TEST (PresetManagerPopupWindowButton, UsesThePopupGreysOrItsColourSetByState)
{
    juce::SharedResourcePointer<PopupColors> popup;
    const auto& c = *popup;
    const auto custom = juce::Colour (200, 40, 40);
    // Dimming scales the brightness, so (200, 40, 40) becomes about (60, 12, 12), and the alpha is
    // then set to 0.7.
    const auto dimmed = custom.withMultipliedBrightness (0.3f).withAlpha (0.7f);

    struct Case
    {
        bool customColour, enabled, highlighted, down;
        juce::Colour fill, text;
    };

    // Disabled wins over highlighted and down, and highlighted or down alone gives the same look
    // as the other. With a custom colour, only the disabled fill is derived from that colour; the
    // enabled fills still come from the shared palette.
    const Case cases[] = {
        { false, false, false, false, c[12], c[14] }, { false, false, true, true, c[12], c[14] },
        { false, true, true, false, c[10], c[13] },   { false, true, false, true, c[10], c[13] },
        { false, true, false, false, c[11], c[13] },  { true, false, false, false, dimmed, c[19] },
        { true, false, true, true, dimmed, c[19] },   { true, true, true, false, c[15], c[18] },
        { true, true, false, true, c[15], c[18] },    { true, true, false, false, c[16], c[18] },
    };

    for (const auto& k : cases)
    {
        auto button = k.customColour ? std::make_unique<PresetManagerPopupWindowButton> ("SAVE", custom)
                                     : std::make_unique<PresetManagerPopupWindowButton> ("SAVE");
        button->setEnabled (k.enabled);
        const auto look = button->lookFor (k.highlighted, k.down);
        EXPECT_EQ (look.fill, k.fill) << k.customColour << k.enabled << k.highlighted << k.down;
        EXPECT_EQ (look.text, k.text) << k.customColour << k.enabled << k.highlighted << k.down;
    }

    PresetManagerPopupWindowButton button ("DELETE");
    EXPECT_EQ (button.getName(), "DELETE");
    EXPECT_TRUE (button.getWantsKeyboardFocus());
    button.setColor (custom);
    EXPECT_TRUE (button.useCustomColour);
    EXPECT_EQ (button.customColour, custom);
    button.resetNoColor();
    EXPECT_FALSE (button.useCustomColour);
}

TEST (PresetManagerPopupWindowButton, FillsItsFloatAreaWithTheColourOfItsState)
{
    PresetManagerPopupWindowButton button ("SAVE", juce::Colour (200, 40, 40));
    button.setBoundsFloat (0.5f, 0.25f, 120.0f, 40.0f);
    juce::SharedResourcePointer<PopupColors> popup;

    // The bounds are fractional, so the edge pixels may be blended. The pixel read lies well
    // inside the area, where the fill is solid.
    EXPECT_EQ (uitest::paintToImage (button).getPixelAt (10, 20), (*popup)[16]);

    button.setEnabled (false);
    const auto disabled = uitest::paintToImage (button).getPixelAt (10, 20);
    const auto dimmed = juce::Colour (200, 40, 40).withMultipliedBrightness (0.3f);
    // The tolerances allow for eight-bit rounding: 0.7 of 255 is 178.5, which no pixel can hold,
    // and colours stored multiplied by their alpha lose a little when they are divided back.
    EXPECT_NEAR (disabled.getFloatAlpha(), 0.7f, 0.01f);
    EXPECT_NEAR (disabled.getRed(), dimmed.getRed(), 2);
    EXPECT_NEAR (disabled.getGreen(), dimmed.getGreen(), 2);
}

//==============================================================================
// The brightest grey of a painting over black.
int brightest (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    {
        // The inner scope destroys the Graphics before the pixels are read, so that any drawing it
        // still holds back has reached the image.
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }

    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getRed());
    return result;
}

TEST (PresetManagerQuitButton, TheCrossIsBrightExactlyWhilePressedOrHovered)
{
    PresetManagerQuitButton quit;
    EXPECT_EQ (quit.getName(), "quit");
    EXPECT_TRUE (quit.getWantsKeyboardFocus());
    quit.setBoundsFloat (0.0f, 0.0f, 40.0f, 40.0f);

    struct Case
    {
        juce::Button::ButtonState state;
        bool bright;
    };

    // The two ranges leave a gap on purpose: a level of 160 fails in every state, so the bright
    // and the normal cross must differ clearly.
    for (const auto c : { Case { juce::Button::buttonNormal, false }, Case { juce::Button::buttonOver, true },
                          Case { juce::Button::buttonDown, true } })
    {
        quit.setState (c.state);
        const auto level = brightest (quit);
        if (c.bright)
            EXPECT_GT (level, 170) << (int) c.state;
        else
            EXPECT_TRUE (level > 100 && level <= 150) << level;
    }
}

TEST (PresetPopupWindow, OpensClosesAndPlacesItsCloseCross)
{
    juce::Component editor;
    editor.setSize (800, 500);
    PresetPopupWindow window;
    int opened = 0, closed = 0;

    window.close();
    window.open();
    EXPECT_TRUE (window.isVisible()) << "no-op callbacks at start";

    window.onWindowOpen = [&] { ++opened; };
    window.onWindowClose = [&] { ++closed; };

    // The window is already visible from the call above, yet the open callback is expected to run:
    // it follows the call, not a change of visibility.
    window.open();
    EXPECT_TRUE (window.isVisible());
    window.close();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (opened, 1);
    EXPECT_EQ (closed, 1);

    window.open();
    // Runs the cross's click handler directly. It must go through the same closing path as
    // close(), so the counter rises to 2.
    window.quitButton->onClick();
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (closed, 2);

    // Alone: 0.06 of its own height; in an editor: 0.04 of the editor's height.
    window.setBoundsFloat (10.5f, 20.25f, 300.0f, 200.0f);
    EXPECT_EQ (window.quitButton->floatBounds.getWidth(), 12.0f);
    // The 12 by 12 float square spans 4.1 to 16.1 across and 3.85 to 15.85 down. The whole pixels
    // that enclose it run from 4 to 17 and from 3 to 16, hence a size of 13 and not 12.
    EXPECT_EQ (window.quitButton->getBounds(), juce::Rectangle<int> (4, 3, 13, 13)) << "at (0.5 + 3.6, 0.25 + 3.6)";

    editor.addChildComponent (window);
    // The rectangle is the same as before and only the parent is new, so the cross must be placed
    // again even when the bounds do not change. Its side is now 20, which puts it at 6 in both
    // directions.
    window.setBoundsFloat (10.5f, 20.25f, 300.0f, 200.0f);
    const auto s = 0.04f * 500.0f;
    EXPECT_EQ (window.quitButton->floatBounds.getWidth(), s);
    EXPECT_EQ (window.quitButton->getX(), (int) std::floor (0.5f + 0.3f * s));
    EXPECT_EQ (window.quitButton->getY(), (int) std::floor (0.25f + 0.3f * s));
}
} // namespace
