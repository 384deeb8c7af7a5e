/*
 * Shows popup menus whose items can be picked without closing the menu, and opens combo box menus
 * through the same path. makeKeepOpenMenu swaps the plain items of a menu copy for
 * KeepOpenMenuItem components that share one KeepOpenGroup. A click or an accessibility press goes
 * from the item to the group, which moves the tick and then calls onPick. showComboBoxPopup
 * prepares a box's menu, asks the look-and-feel for extras and hands both to showMenuWithExtras.
 */
#include "modules/QV_core/ui/PopupMenuExtras.h"

#include <algorithm>

namespace qv
{
// Compares each item's tick with the wanted state, so an item whose state stays the same is not
// repainted. Picking the ticked item again repaints nothing but still calls the callback.
void KeepOpenGroup::pick (int itemId)
{
    for (auto* item : items)
    {
        const auto tick = item->itemId == itemId;
        if (item->ticked != tick)
        {
            item->ticked = tick;
            item->repaint();
        }
    }

    // The callback may close the menu and with it the items and this group.
    const auto callback = onPick;
    callback (itemId);
}

KeepOpenMenuItem::KeepOpenMenuItem (const juce::PopupMenu::Item& menuItem, int standardItemHeight,
                                    std::shared_ptr<KeepOpenGroup> groupToJoin)
    : juce::PopupMenu::CustomComponent (false),
      itemId (menuItem.itemID),
      text (menuItem.text),
      shortcutKeyText (menuItem.shortcutKeyDescription),
      colour (menuItem.colour),
      icon (menuItem.image != nullptr ? menuItem.image->createCopy() : nullptr),
      standardHeight (standardItemHeight),
      ticked (menuItem.isTicked),
      group (std::move (groupToJoin))
{
    setName (text);
    setTitle (text);
    // The group holds plain pointers, so each item enters itself here and must leave in its
    // destructor; otherwise a later pick would reach a deleted component.
    group->items.push_back (this);
}

KeepOpenMenuItem::~KeepOpenMenuItem()
{
    auto& items = group->items;
    items.erase (std::remove (items.begin(), items.end(), this), items.end());
}

void KeepOpenMenuItem::paint (juce::Graphics& g)
{
    // A default colour stands for no colour of its own and is passed as null, leaving the choice
    // to the look-and-feel.
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, isItemHighlighted(), ticked, false, text,
                                        shortcutKeyText, icon.get(), colour != juce::Colour() ? &colour : nullptr);
}

// setBounds calls this method again; the comparison with the row's bounds ends that recursion.
void KeepOpenMenuItem::resized()
{
    // JUCE insets custom items by the menu's border; this one fills its row, so that it draws exactly where
    // the look-and-feel draws the menu's own items.
    if (auto* row = getParentComponent())
        if (getBounds() != row->getLocalBounds())
            setBounds (row->getLocalBounds());
}

void KeepOpenMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, standardHeight, idealWidth, idealHeight);
}

void KeepOpenMenuItem::mouseUp (const juce::MouseEvent& e)
{
    // Letting go of the mouse outside the item cancels the pick.
    if (isEnabled() && getLocalBounds().contains (e.getPosition()))
        pick();
}

void KeepOpenMenuItem::pick()
{
    // The group outlives this item if the pick closes the menu.
    const auto keepGroup = group;
    keepGroup->pick (itemId);
}

std::unique_ptr<juce::AccessibilityHandler> KeepOpenMenuItem::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::menuItem,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { pick(); }));
}

namespace
{
// Id 0 is excluded because JUCE uses it as the result of a menu closed without a choice.
bool staysOpenWhenPicked (const juce::PopupMenu::Item& item)
{
    return item.isEnabled && item.itemID != 0 && ! item.isSeparator && ! item.isSectionHeader
           && item.subMenu == nullptr && item.customComponent == nullptr;
}

} // namespace

juce::PopupMenu makeKeepOpenMenu (const juce::PopupMenu& menu, int standardItemHeight, std::function<void (int)> onPick)
{
    // Each new item takes a share of the group, so it lives on after this function returns, until
    // the last item has gone.
    auto group = std::make_shared<KeepOpenGroup>();
    group->onPick = std::move (onPick);

    auto copy = menu;
    // The iterator also enters sub-menus, so a pick in one can clear a tick in another. The items
    // replaced belong to the copy, and the caller's menu stays unchanged.
    for (juce::PopupMenu::MenuItemIterator it (copy, true); it.next();)
        if (auto& item = it.getItem(); staysOpenWhenPicked (item))
            item.customComponent = new KeepOpenMenuItem (item, standardItemHeight, group);

    return copy;
}

void showMenuWithExtras (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                         const PopupMenuExtras& extras, std::function<void (int)> onFinished)
{
    auto shown = extras.autoHide ? menu : makeKeepOpenMenu (menu, options.getStandardItemHeight(), extras.onPick);
    shown.showMenuAsync (options, std::move (onFinished));
}

void showComboBoxPopup (juce::ComboBox& box)
{
    // Ticks are set on a copy, leaving the box's own menu as it was.
    auto menu = *box.getRootMenu();

    if (menu.getNumItems() > 0)
    {
        const auto selectedId = box.getSelectedId();

        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
        }
    }
    else
    {
        // The placeholder's id of 1 can't come back as a result, because the item is disabled.
        menu.addItem (1, box.getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = box.getLookAndFeel();
    menu.setLookAndFeel (&lf);

    // The box's text label is its child; the options are sized from it as JUCE's own popup does.
    juce::Label standIn;
    standIn.setBounds (box.getLocalBounds());
    auto* label = &standIn;
    for (auto* child : box.getChildren())
        if (auto* childLabel = dynamic_cast<juce::Label*> (child))
            label = childLabel;

    const auto options = lf.getOptionsForComboBoxPopupMenu (box, *label);

    PopupMenuExtras extras;
    if (auto* source = dynamic_cast<ComboBoxMenuExtrasSource*> (&lf))
        extras = source->getExtrasForComboBoxPopupMenu (box);

    // The menu is asynchronous, so the box may be deleted before it closes; the SafePointer is
    // then null. Otherwise the box is marked closed first, a nonzero result is selected next, and
    // onPopupClosed runs last.
    showMenuWithExtras (menu, options, extras, [safeBox = juce::Component::SafePointer<juce::ComboBox> (&box)] (int result) {
        if (safeBox == nullptr)
            return;
        safeBox->hidePopup();
        if (result != 0)
            safeBox->setSelectedId (result);
        if (auto* withExtras = dynamic_cast<ComboBoxWithMenuExtras*> (safeBox.getComponent()))
            withExtras->onPopupClosed();
    });
}
} // namespace qv
