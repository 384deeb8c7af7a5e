// Menus and hover need real windows: these tests put an editor on the (Xvfb) desktop and move the mouse through
// its peer, as the system does. The real pointer is moved along, because JUCE's menus also poll it.
#include "modules/QV_core/ui/LookAndFeels.h"
#include "product/PanknobLookAndFeel.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>
#include "common/WaitFor.h"
#include "common/Screen.h"

namespace
{
using MicLook = MicSelectorLookAndFeel<TonedialColors>;

void pump (int milliseconds) { testwait::pumpAndDrain (milliseconds); }

struct EditorOnDesktop
{
    EditorOnDesktop()
    {
        editor.setTopLeftPosition (50, 50);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        pump (100);
    }

    ~EditorOnDesktop()
    {
        // Whatever a failed check left open goes before the editor; the pointer goes out of the way.
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        juce::Desktop::setMousePosition ({ 2000, 2000 });
        editor.removeFromDesktop();
    }

    void mouseTo (juce::Point<int> screenPoint, juce::ModifierKeys buttons = {})
    {
        juce::Desktop::setMousePosition (screenPoint);
        juce::ModifierKeys::currentModifiers = buttons;
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPoint.toFloat()),
                                buttons, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void clickOn (juce::Component& target)
    {
        const auto at = target.getScreenBounds().getCentre();
        mouseTo (at);
        mouseTo (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        mouseTo (at);
    }

    /** The menu windows open inside the editor, first the outermost. */
    std::vector<juce::Component*> openMenus()
    {
        std::vector<juce::Component*> menus;
        for (auto* child : editor.getChildren())
            if (child->getName() == "menu" && child->isVisible())
                menus.push_back (child);
        return menus;
    }

    uitest::NullProcessor processor;
    uitest::NullEditor editor { processor, 800, 600 };
};

template <typename Found>
std::vector<Found*> findAll (juce::Component& root)
{
    std::vector<Found*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<Found*> (child))
            found.push_back (match);
        const auto deeper = findAll<Found> (*child);
        found.insert (found.end(), deeper.begin(), deeper.end());
    }
    return found;
}

qv::KeepOpenMenuItem* keepOpenItem (juce::Component& menu, int id)
{
    for (auto* item : findAll<qv::KeepOpenMenuItem> (menu))
        if (item->getItemId() == id)
            return item;
    return nullptr;
}

/** Waits for the menus to reach a count; JUCE opens sub-menus from its timer. */
bool waitForMenus (EditorOnDesktop& desktop, size_t count)
{
    for (int i = 0; i < 100 && desktop.openMenus().size() != count; ++i)
        pump (10);
    return desktop.openMenus().size() == count;
}
} // namespace

TEST (KeepOpenMenuWindow, ASubMenuEntryKeepsTheMenuOpenCallsBackAndMovesTheTick)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    MicLook look;
    EditorOnDesktop desktop;
    auto& editor = desktop.editor;
    look.getReferenceWidth = [&editor] { return editor.getWidth(); };
    look.getReferenceHeight = [&editor] { return editor.getHeight(); };

    qv::ComboBoxWithMenuExtras box;
    box.setBounds (420, 120, 240, 32);
    editor.addAndMakeVisible (box);
    box.setLookAndFeel (&look);
    box.addItem ("Cabinet A 4x12*", 1);
    box.addItem ("Cabinet B 2x12", 2);
    juce::PopupMenu microphones;
    microphones.addItem (11, "SM57 on the edge of the cone");
    microphones.addItem (12, "MD421");
    box.getRootMenu()->addSubMenu ("Microphones*", microphones);
    box.setSelectedId (1, juce::dontSendNotification);
    int changes = 0;
    box.onChange = [&changes] { ++changes; };

    box.showPopup();
    ASSERT_TRUE (waitForMenus (desktop, 1));
    auto* menu = desktop.openMenus().front();
    EXPECT_EQ (menu->getComponentEffect(), &look.getPopupFilter());
    auto* cabA = keepOpenItem (*menu, 1);
    ASSERT_NE (cabA, nullptr);
    EXPECT_TRUE (cabA->isTicked());

    // Hovering the sub-menu header opens the sub-menu, also drawn through the filter.
    juce::Component* header = nullptr;
    for (auto* row : menu->getChildren())
        if (row->getNumChildComponents() == 0)
            header = row;
    ASSERT_NE (header, nullptr);
    pump (300);
    desktop.mouseTo (header->getScreenBounds().getCentre());
    ASSERT_TRUE (waitForMenus (desktop, 2));
    auto* subMenu = desktop.openMenus().back();
    EXPECT_EQ (subMenu->getComponentEffect(), &look.getPopupFilter());

    auto* sm57 = keepOpenItem (*subMenu, 11);
    auto* md421 = keepOpenItem (*subMenu, 12);
    ASSERT_TRUE (sm57 != nullptr && md421 != nullptr);
    pump (300);
    desktop.clickOn (*sm57);
    pump (300);

    EXPECT_EQ (desktop.openMenus().size(), 2u) << "the menu and its sub-menu stay open";
    EXPECT_EQ (box.getSelectedId(), 11);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (sm57->isTicked());
    EXPECT_FALSE (md421->isTicked());
    EXPECT_FALSE (cabA->isTicked()) << "the tick moved out of the other menu";

    // Screen readers see a menu item with its text that they can press; JUCE's row would hide it.
    auto* handler = md421->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::menuItem);
    EXPECT_EQ (handler->getTitle(), "MD421");
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    pump (50);
    EXPECT_EQ (box.getSelectedId(), 12);
    EXPECT_TRUE (md421->isTicked());
    EXPECT_FALSE (sm57->isTicked());
    EXPECT_EQ (desktop.openMenus().size(), 2u);

    // The rendering: a 2-pixel border in entry 8 round each menu, with rounded corners.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    uitest::keepPicture (picture, "keep_open_menu");
    const TonedialColors scheme;
    for (auto* window : desktop.openMenus())
    {
        const auto b = window->getBounds();
        SCOPED_TRACE (b.toString());
        EXPECT_EQ (picture.getPixelAt (b.getCentreX(), b.getY()), scheme[8]);
        EXPECT_EQ (picture.getPixelAt (b.getCentreX(), b.getY() + 1), scheme[8]);
        EXPECT_NE (picture.getPixelAt (b.getCentreX(), b.getY() + 2), scheme[8]);
        EXPECT_EQ (picture.getPixelAt (b.getX(), b.getCentreY()), scheme[8]);
        EXPECT_EQ (picture.getPixelAt (b.getRight() - 2, b.getCentreY()), scheme[8]);
        EXPECT_LT (picture.getPixelAt (b.getX(), b.getY()).getAlpha(), 255) << "the corner is rounded off";
    }

    // Back in the outer menu JUCE closes the sub-menu; a pick there stays open too.
    desktop.mouseTo (cabA->getScreenBounds().getCentre());
    ASSERT_TRUE (waitForMenus (desktop, 1));
    desktop.clickOn (*cabA);
    pump (100);
    EXPECT_EQ (desktop.openMenus().size(), 1u);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_TRUE (cabA->isTicked());
    EXPECT_FALSE (md421->isTicked());

    box.hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitForMenus (desktop, 0));
    box.setLookAndFeel (nullptr);
}

TEST (KeepOpenMenuWindow, WithAutoHideOnAPickClosesTheMenu)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    MicLook look;
    EditorOnDesktop desktop;
    auto& editor = desktop.editor;
    juce::Component target;
    target.setBounds (100, 100, 200, 30);
    editor.addAndMakeVisible (target);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (1, "Cab A");
    menu.addItem (2, "Cab B");

    std::vector<int> picked, finished;
    qv::PopupMenuExtras extras;
    extras.onPick = [&picked] (int id) { picked.push_back (id); };
    qv::showMenuWithExtras (menu, juce::PopupMenu::Options().withTargetComponent (&target).withStandardItemHeight (30), extras,
                            [&finished] (int result) { finished.push_back (result); });

    ASSERT_TRUE (waitForMenus (desktop, 1));
    auto* window = desktop.openMenus().front();
    EXPECT_EQ (window->getComponentEffect(), &look.getPopupFilter());
    EXPECT_TRUE (findAll<qv::KeepOpenMenuItem> (*window).empty()) << "JUCE's own items";
    ASSERT_EQ (window->getNumChildComponents(), 2);

    // JUCE ignores releases in the first quarter second of a menu.
    pump (300);
    desktop.clickOn (*window->getChildComponent (1));
    EXPECT_TRUE (waitForMenus (desktop, 0));
    pump (50);
    EXPECT_EQ (finished, (std::vector<int> { 2 }));
    EXPECT_TRUE (picked.empty());
}

TEST (PanknobLookAndFeel, TheDotLightsUpUnderTheMouse)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    PanknobLookAndFeel look (TonedialColors {});
    EditorOnDesktop desktop;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    knob.setBounds (40, 40, 100, 100);
    knob.setLookAndFeel (&look);
    desktop.editor.addAndMakeVisible (knob);

    // R = 45: the dot (radius 11.25) sits 30.75 above the centre.
    const auto dotColour = [&knob] {
        const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        return picture.getPixelAt (50, 19);
    };

    desktop.mouseTo (desktop.editor.getScreenPosition() + juce::Point<int> (400, 400));
    pump (20);
    EXPECT_EQ (dotColour(), juce::Colour (180, 180, 180));

    desktop.mouseTo (knob.getScreenBounds().getCentre());
    pump (20);
    ASSERT_TRUE (knob.isMouseOver());
    uitest::keepPicture (knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f), "pan_hover");
    EXPECT_EQ (dotColour(), juce::Colour (238, 238, 238));

    knob.setValue (0.0);
    const auto picture = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    // The arc (radius 49, 1 wide) passes x = 1 at the left, anti-aliased.
    const auto arc = picture.getPixelAt (1, 50);
    EXPECT_GT (arc.getAlpha(), 0);
    EXPECT_GT (arc.getRed(), 200) << "the arc takes the dot's colour";

    desktop.editor.removeChildComponent (&knob);
    knob.setLookAndFeel (nullptr);
}

namespace
{
template <typename Found>
Found* findChild (juce::Component& root)
{
    if (auto* found = dynamic_cast<Found*> (&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = findChild<Found> (*child))
            return found;
    return nullptr;
}
} // namespace

// A text field's caret blinks from a timer that stops once the field loses the keyboard focus (JUCE ran it for
// the field's whole life); the focus coming back must start it again, or the caret would stay dark.
TEST (TextFieldCaret, BlinksWhileFocusedAndAgainWhenTheFocusComesBack)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    juce::Component window;
    juce::TextEditor field, other;
    window.setBounds (60, 60, 400, 200);
    field.setBounds (10, 10, 200, 30);
    other.setBounds (10, 60, 200, 30);
    window.addAndMakeVisible (field);
    window.addAndMakeVisible (other);
    field.setText ("take one", false);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    pump (100);

    auto* caret = findChild<juce::CaretComponent> (field);
    ASSERT_NE (caret, nullptr);
    // Waits until the caret has turned on and off (or off and on), at most a few blink periods.
    const auto blinks = [caret] {
        int flips = 0;
        bool last = caret->isVisible();
        for (int waited = 0; waited < 3000 && flips < 2; waited += 20)
        {
            pump (20);
            if (caret->isVisible() != last)
            {
                ++flips;
                last = ! last;
            }
        }
        return flips == 2;
    };

    field.grabKeyboardFocus();
    pump (20);
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (blinks()) << "focused, the caret blinks";

    other.grabKeyboardFocus();
    pump (20);
    ASSERT_TRUE (other.hasKeyboardFocus (false));
    for (int waited = 0; waited < 1000 && caret->isVisible(); waited += 20)
        pump (20);
    EXPECT_FALSE (caret->isVisible()) << "without the focus the caret is dark";

    field.grabKeyboardFocus();
    pump (20);
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    EXPECT_TRUE (blinks()) << "the caret blinks again once the focus is back";
    window.removeFromDesktop();
}
