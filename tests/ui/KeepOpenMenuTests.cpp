/*
 * Covers the conversion of an ordinary JUCE popup menu into one whose items handle their own
 * clicks, so that choosing one does not close it. makeKeepOpenMenu returns a converted menu in
 * which plain enabled items, those of sub-menus included, carry a KeepOpenMenuItem that reports
 * its id to a callback and moves the tick. The tests collect these items from the finished menu
 * and send them mouse events directly, without opening a menu window. The collected pointers do
 * not own anything, so the menu must stay alive while they are used.
 */
#include "modules/QV_core/ui/PopupMenuExtras.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Plays the part of a custom component that a menu already contains, which the conversion must
// leave alone.
struct HostedComponent : juce::PopupMenu::CustomComponent
{
    void getIdealSize (int& w, int& h) override { w = 100, h = 20; }
};

/** Cabinets, a heading, a sub-menu of microphones, a separator, a disabled entry and a hosted component. */
juce::PopupMenu cabinetMenu (juce::PopupMenu::CustomComponent*& hosted)
{
    juce::PopupMenu microphones;
    microphones.addItem (11, "SM57");
    // Enabled and ticked from the start, so the test can watch the tick leave it.
    microphones.addItem (12, "MD421", true, true);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Cabinets");
    menu.addItem (1, "Cab A");
    menu.addItem (2, "Cab B");
    menu.addSubMenu ("Microphones", microphones);
    menu.addSeparator();
    menu.addItem (3, "Unavailable", false);
    hosted = new HostedComponent();
    // The menu takes over ownership here. `hosted` remains a plain pointer for comparing, usable
    // as long as a menu holds the item.
    menu.addCustomItem (4, std::unique_ptr<juce::PopupMenu::CustomComponent> (hosted), nullptr, "Hosted");
    return menu;
}

std::vector<qv::KeepOpenMenuItem*> keepOpenItems (const juce::PopupMenu& menu)
{
    std::vector<qv::KeepOpenMenuItem*> items;
    // The `true` makes the iterator descend into sub-menus, so their items appear at the place of
    // the sub-menu entry. The cast gives null both for items without a component and for
    // components of another type, so both are passed over.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto* item = dynamic_cast<qv::KeepOpenMenuItem*> (it.getItem().customComponent.get()))
            items.push_back (item);
    return items;
}

// Gives null for an id that has no keep-open item.
qv::KeepOpenMenuItem* itemWithId (const std::vector<qv::KeepOpenMenuItem*>& items, int id)
{
    for (auto* item : items)
        if (item->getItemId() == id)
            return item;
    return nullptr;
}

void click (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (uitest::mouseEventOn (c, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), at));
    // The release carries no modifiers, since the button is up by then, and repeats the press
    // position as its origin.
    c.mouseUp (uitest::mouseEventOn (c, at, {}, at));
}
} // namespace

TEST (KeepOpenMenu, PlainItemsOfTheMenuAndItsSubMenusHandleTheirOwnClicks)
{
    juce::PopupMenu::CustomComponent* hosted = nullptr;
    const auto original = cabinetMenu (hosted);
    std::vector<int> picks;
    const auto menu = qv::makeKeepOpenMenu (original, 26, [&picks] (int id) { picks.push_back (id); });

    EXPECT_TRUE (keepOpenItems (original).empty()) << "the original menu is left as it was";

    const auto items = keepOpenItems (menu);
    std::vector<int> ids;
    for (auto* item : items)
    {
        ids.push_back (item->getItemId());
        // An item that triggers automatically would have JUCE end the menu on a click, which is
        // what these items exist to avoid.
        EXPECT_FALSE (item->isTriggeredAutomatically());
    }
    // Menu order with the sub-menu in place: 3 is missing because it is disabled, 4 because it has
    // a component of its own.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 11, 12 }));

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        // These entries get no component, so JUCE goes on drawing and handling them itself.
        if (item.isSectionHeader || item.isSeparator || item.subMenu != nullptr || ! item.isEnabled)
            EXPECT_EQ (item.customComponent, nullptr) << item.text;
        if (item.itemID == 4)
            EXPECT_EQ (item.customComponent.get(), hosted) << "a hosted component keeps its own trigger";
    }

    auto* sm57 = itemWithId (items, 11);
    auto* md421 = itemWithId (items, 12);
    auto* cabA = itemWithId (items, 1);
    ASSERT_TRUE (sm57 != nullptr && md421 != nullptr && cabA != nullptr);
    EXPECT_TRUE (md421->isTicked());

    // The menu was never shown, so nothing has laid out the item. It needs a size for the release
    // to fall inside it.
    sm57->setSize (200, 26);
    click (*sm57, { 20.0f, 10.0f });
    EXPECT_EQ (picks, (std::vector<int> { 11 }));
    EXPECT_TRUE (sm57->isTicked());
    EXPECT_FALSE (md421->isTicked()) << "the tick moves: one ticked item at a time";
    EXPECT_FALSE (cabA->isTicked());

    // A release away from the item picks nothing.
    cabA->setSize (200, 26);
    cabA->mouseDown (uitest::mouseEventOn (*cabA, { 20.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { 20.0f, 10.0f }));
    // y 60 is below the item's height of 26, so this counts as a release outside.
    cabA->mouseUp (uitest::mouseEventOn (*cabA, { 20.0f, 60.0f }, {}, { 20.0f, 10.0f }));
    EXPECT_EQ (picks.size(), 1u);
    click (*cabA, { 5.0f, 5.0f });
    EXPECT_EQ (picks, (std::vector<int> { 11, 1 }));
    // The tick has moved from a sub-menu item to one in the main menu: all levels share a single
    // tick.
    EXPECT_TRUE (cabA->isTicked());
    EXPECT_FALSE (sm57->isTicked());

}

TEST (KeepOpenMenu, ItemsAreSizedAndDrawnByTheLookAndFeelOfTheirMenu)
{
    // Measures with easily checked numbers and writes down each draw call as text in place of
    // drawing.
    struct RecordingLook : juce::LookAndFeel_V4
    {
        void getIdealPopupMenuItemSize (const juce::String& text, bool, int standardHeight, int& w, int& h) override
        {
            w = 10 * text.length();
            h = standardHeight + 1;
        }

        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool, bool, bool highlighted, bool ticked,
                                bool subMenu, const juce::String& text, const juce::String&, const juce::Drawable*,
                                const juce::Colour*) override
        {
            drawn.add (text + (ticked ? " ticked" : "") + (highlighted ? " lit" : "") + (subMenu ? " sub" : "") + " "
                       + area.toString());
        }

        juce::StringArray drawn;
    } look;

    juce::PopupMenu menu;
    menu.addItem (7, "Cab C", true, true);
    const auto keepOpen = qv::makeKeepOpenMenu (menu, 24, [] (int) {});
    // The item belongs to `keepOpen`, which therefore has to outlive its use here.
    auto* item = keepOpenItems (keepOpen).front();

    // In a menu JUCE puts the item into a row of its own, inset by the menu's border; the item fills it.
    juce::Component row;
    row.setLookAndFeel (&look);
    row.addAndMakeVisible (item);
    row.setSize (120, 25);
    // Asked for the inset 2 0 116 25, the item ends up with the row's full 0 0 120 25.
    item->setBounds (row.getLocalBounds().reduced (2, 0));
    EXPECT_EQ (item->getBounds(), row.getLocalBounds());

    int w = 0, h = 0;
    item->getIdealSize (w, h);
    // "Cab C" has five characters, at 10 each; the height is the 24 given to makeKeepOpenMenu plus
    // the 1 this look adds.
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 25);

    uitest::paintToImage (row);
    item->setHighlighted (true);
    uitest::paintToImage (row);
    EXPECT_EQ (look.drawn, juce::StringArray ({ "Cab C ticked 0 0 120 25", "Cab C ticked lit 0 0 120 25" }));

    // The row only borrows the item and the look, so both are detached before the locals are
    // destroyed.
    row.removeChildComponent (item);
    row.setLookAndFeel (nullptr);
}
