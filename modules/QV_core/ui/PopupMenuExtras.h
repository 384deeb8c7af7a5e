#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/FloatPrecision.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv
{
/** What a popup menu needs beyond JUCE's options, which have no switch for it. */
struct PopupMenuExtras
{
    /** Off: picking an item leaves the menu open, makes that item the only ticked one and calls onPick
        with its id. On (JUCE's behaviour): a pick closes the menu. */
    bool autoHide = true;
    std::function<void (int)> onPick = [] (int) {};
};

class KeepOpenMenuItem;

/** The items of one menu and its sub-menus that stay open when picked; they tick together. */
struct KeepOpenGroup
{
    std::function<void (int)> onPick;
    std::vector<KeepOpenMenuItem*> items;

    /** Ticks exactly the items with this id, repaints the open ones, then calls onPick. */
    void pick (int itemId);
};

/** A plain menu item that does not close its menu: JUCE triggers only items whose custom component asks to
    be triggered automatically, so this one handles its own click. Drawn and sized by the look-and-feel as
    JUCE draws its own items. JUCE's menu window gives such items no Return key. */
class KeepOpenMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    KeepOpenMenuItem (const juce::PopupMenu::Item& menuItem, int standardItemHeight, std::shared_ptr<KeepOpenGroup> group);
    ~KeepOpenMenuItem() override;

    int getItemId() const noexcept { return itemId; }
    bool isTicked() const noexcept { return ticked; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** JUCE's row hides items it cannot trigger from screen readers; this one speaks for itself. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    friend struct KeepOpenGroup;

    void pick();

    int itemId;
    juce::String text, shortcutKeyText;
    juce::Colour colour;
    std::unique_ptr<juce::Drawable> icon;
    int standardHeight;
    bool ticked;
    std::shared_ptr<KeepOpenGroup> group;
};

/** A copy of the menu in which every plain item, in sub-menus too, is a KeepOpenMenuItem. Sub-menu
    headers, headings, separators, disabled items and items that host a component stay as they are. */
juce::PopupMenu makeKeepOpenMenu (const juce::PopupMenu& menu, int standardItemHeight, std::function<void (int)> onPick);

/** Shows the menu with its options and the extras; onFinished gets JUCE's result when the menu closes
    (the id of a pick that closed it, else 0). */
void showMenuWithExtras (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                         const PopupMenuExtras& extras, std::function<void (int)> onFinished);

/** A look-and-feel that asks for extras on the menus of the combo boxes it draws. */
class ComboBoxMenuExtrasSource
{
public:
    virtual ~ComboBoxMenuExtrasSource() = default;
    virtual PopupMenuExtras getExtrasForComboBoxPopupMenu (juce::ComboBox&) = 0;
};

/** Opens a combo box's menu as juce::ComboBox::showPopup does, with the extras its look-and-feel asks for. */
void showComboBoxPopup (juce::ComboBox& box);

/** A combo box whose menu follows its look-and-feel's extras. */
class ComboBoxWithMenuExtras : public FloatPrecisionComboBox
{
public:
    using FloatPrecisionComboBox::FloatPrecisionComboBox;

    void showPopup() override { showComboBoxPopup (*this); }

    /** Called once the box's menu has gone, picked from or dismissed, after the box counts it as closed. */
    std::function<void()> onPopupClosed = [] {};
};
} // namespace qv
