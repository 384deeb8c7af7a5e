/*
 * Paints preset widgets into images and checks sizes and single pixels in them. The menu test
 * needs a real window, because the popup opens as a desktop window of its own and is found by
 * walking the desktop; the panel test paints an editor component that never goes on the desktop.
 * Both hand their picture to keepSnapshot() before the pixel checks, so a failing pixel check
 * still leaves a picture to look at.
 */
#include "modules/QV_core/presets/PresetList.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>
#include "common/Screen.h"

// Shows the preset list's menu and a preset panel frame as they appear on screen. With TONEDIAL_SNAPSHOT_DIR
// set, the pictures are written there as PNG files to be looked at.
namespace
{
void keepSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TONEDIAL_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;

    juce::File file (juce::File (folder).getChildFile (name + ".png"));
    // FileOutputStream appends to a file that already exists, so without this a second run would
    // put its PNG after the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Returns the first visible desktop component other than the given window, or null. It can't tell
// a menu from another window, so the test should have just its own window and the menu open.
juce::Component* menuWindowBeside (const juce::Component& window)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &window && c->isVisible())
            return c;
    return nullptr;
}

TEST (PresetListOnScreen, TheMenuShowsTheEmbeddedButtonAndTheCategories)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    juce::Component window;
    window.setBounds (100, 100, 400, 60);
    window.addToDesktop (0);
    window.setVisible (true);

    PresetList list ("Preset List");
    window.addAndMakeVisible (list);
    list.setBounds (50, 10, 300, 38);

    PresetManagerDropdownButton defaultButton ("Default Preset Button", "Default Preset");
    PresetManagerDropdownButton resetButton ("Reset All Button", "Reset Everything");
    list.addButton (1, defaultButton, "Default Preset");
    list.addButton (2, resetButton, "Reset Everything");
    list.addUserPresets ({}, 3, "My Presets");
    list.addItemListForCategory ("Factory", { "Crunch", "Lead" }, 5);

    list.showPopup();
    auto* menu = menuWindowBeside (window);
    ASSERT_NE (menu, nullptr);

    // Two items of "SAVE AS..." size at the list's height, then two category rows.
    int itemWidth = 0, itemHeight = 0;
    list.getLookAndFeel().getIdealPopupMenuItemSize ("SAVE AS...", false, 38, itemWidth, itemHeight);
    // A category row is counted as at least 10 pixels high: with items 38 high, the menu has to
    // reach 2 * 38 + 2 * 10 = 96.
    EXPECT_GE (menu->getHeight(), 2 * itemHeight + 2 * 10);
    EXPECT_EQ (defaultButton.getHeight(), itemHeight);
    EXPECT_TRUE (defaultButton.isShowing());

    const auto picture = menu->createComponentSnapshot (menu->getLocalBounds());
    keepSnapshot (picture, "preset_list_menu");

    // The embedded button draws its text like the menu's own rows: light pixels inside its row.
    const auto row = defaultButton.createComponentSnapshot (defaultButton.getLocalBounds());
    int light = 0;
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth(); ++x)
            light += row.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (light, 20);

    // The menu is still open after showPopup() has returned, so it is closed here while the
    // buttons embedded in it still exist.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (PresetPanelOnScreen, TheFrameDrawsItsBodyButtonsAndCross)
{
    juce::Component editor;
    editor.setSize (900, 500);

    PresetPopupWindow panel;
    editor.addAndMakeVisible (panel);
    panel.setBoundsFloat (200.5f, 120.25f, 500.0f, 260.0f);

    PresetManagerPopupWindowButton save ("SAVE");
    PresetManagerPopupWindowButton remove ("DELETE", juce::Colour (200, 40, 40));
    PresetManagerPopupWindowButton disabled ("CANCEL", juce::Colour (200, 40, 40));
    disabled.setEnabled (false);
    for (auto* b : { &save, &remove, &disabled })
        panel.addAndMakeVisible (b);
    // Button positions are relative to the panel: SAVE starts at x 200.5 + 40.5 = 241 and y 120.25
    // + 180 = 300.25 in the editor.
    save.setBoundsFloat (40.5f, 180.0f, 130.0f, 44.0f);
    remove.setBoundsFloat (185.5f, 180.0f, 130.0f, 44.0f);
    disabled.setBoundsFloat (330.5f, 180.0f, 130.0f, 44.0f);
    panel.quitButton->setState (juce::Button::buttonOver);

    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
    keepSnapshot (picture, "preset_panel");

    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> colours;
    juce::SharedResourcePointer<PopupColors> popup;
    EXPECT_EQ (picture.getPixelAt (450, 200), colours->windowBackground);
    // (251, 306) is 10 pixels inside the left edge of SAVE and about 6 below its top. The next
    // point, (396, 306), is as far inside DELETE, which starts at x 386.
    EXPECT_EQ (picture.getPixelAt (201 + 50, 121 + 185), (*popup)[11]);
    EXPECT_EQ (picture.getPixelAt (201 + 195, 121 + 185), (*popup)[16]);
    EXPECT_EQ (picture.getPixelAt (100, 100).getAlpha(), 0) << "nothing outside the panel";
}
} // namespace
