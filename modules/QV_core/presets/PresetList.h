#pragma once

#include "modules/QV_core/presets/PresetWidgets.h"
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"

#include <functional>

class HalcyraLabel;

// The preset drop-down: category sub-menus of presets and buttons embedded as menu items. The arrow keys
// step through presets through the owner's callbacks instead of the combo box's own stepping.
class PresetList : public FloatPrecisionComboBox
{
public:
    explicit PresetList (juce::String name);

    // content becomes a menu item of the root menu; it must outlive the list's menu.
    void addButton (int id, juce::Component& content, const juce::String& name);
    void addItemListForCategory (juce::String category, juce::StringArray names, int firstId);
    void addCategory (juce::String name, juce::PopupMenu& menu);
    // No names give one disabled "No user presets yet" item (id -1); an empty category is "My Presets_category".
    void addUserPresets (juce::StringArray names, int firstId, juce::String category);
    void resetCategories();
    void attachTooltipLabel (HalcyraLabel* label, int index);

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    std::function<void()> onLeftKeyPress = [] {};
    std::function<void()> onRightKeyPress = [] {};
    HalcyraLabel* tooltipLabel = nullptr;
    int tooltipIndex = 0;
    juce::Array<juce::PopupMenu> categoryMenus;
    juce::PopupMenu userPresetsMenu;
};

// A button shown as an ordinary item of the preset list's menu.
class PresetManagerDropdownButton : public juce::TextButton
{
public:
    PresetManagerDropdownButton (juce::String name, juce::String txt);
    explicit PresetManagerDropdownButton (juce::String name);

    void setTxt (juce::String newText);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colors;
    juce::SharedResourcePointer<QV_Core::PresetManager::Fonts> fonts;
    juce::String txt;
};

// The rounded text button of the preset panels, in the popup grey or in a colour of its own.
class PresetManagerPopupWindowButton : public FloatPrecisionTextButton
{
public:
    explicit PresetManagerPopupWindowButton (juce::String name);
    PresetManagerPopupWindowButton (juce::String name, juce::Colour colour);

    void setColor (juce::Colour colour);
    void resetNoColor();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The fill and text colours paintButton uses in a state.
    struct Look
    {
        juce::Colour fill, text;
    };
    Look lookFor (bool highlighted, bool down) const;

    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colors;
    juce::SharedResourcePointer<PopupColors> popupColors;
    juce::SharedResourcePointer<QV_Core::PresetManager::Fonts> fonts;
    juce::SharedResourcePointer<PopupFonts> popupFonts;
    bool useCustomColour = false;
    juce::Colour customColour;
};

// The cross that closes a preset panel.
class PresetManagerQuitButton : public FloatPrecisionTextButton
{
public:
    PresetManagerQuitButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colors;
    juce::SharedResourcePointer<QV_Core::PresetManager::Fonts> fonts;
};

// The frame of the preset panels: a rounded body and a close cross in its top-left corner.
class PresetPopupWindow : public FloatPrecisionComponent
{
public:
    PresetPopupWindow();

    virtual void addComponents() {}
    virtual void placeComponents() {}
    virtual void placeVeil() {}

    void open();
    void close();

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};
    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colors;
    juce::SharedResourcePointer<QV_Core::PresetManager::Fonts> fonts;
    std::unique_ptr<PresetManagerQuitButton> quitButton;
};
