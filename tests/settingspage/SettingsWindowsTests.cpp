/*
 * Checks the two windows that carry the settings page: the tabbed one, which puts an input/output
 * page beside it, and the preferences one, which gives it a header. Bounds are set with
 * setBoundsFloat and the parts compared with exact fractions of them, then page switching, closing
 * and stacking order follow. The last test paints the windows with a fake device, samples single
 * pixels whose places follow from that layout, and keeps the pictures.
 */
#include "SettingsPageTestSupport.h"

#include "devices/DeviceSelectorTestSupport.h"
#include "modules/QV_core/editor/RecordingSettingsRows.h"
#include "modules/QV_core/editor/SettingsWindows.h"
#include "ui/UiTestHelpers.h"
#include "common/WaitFor.h"

using namespace settingstest;

namespace
{
// floatBounds holds only the part of the position that the whole-pixel position leaves over, so
// the two are added to get the exact place in the parent, such as the 28.8 checked below.
juce::Rectangle<float> placeOf (const FloatPrecisionPositioner& c)
{
    return c.floatBounds + c.owner->getPosition().toFloat();
}
} // namespace

TEST (TabbedSettingsWindow, LaysOutTabsAndPages)
{
    QVTabbedSettingsWindow window (true, true);
    window.setBoundsFloat (0.0f, 0.0f, 1000.0f, 720.0f);
    auto& tabbed = window.tabbedComponent;

    // The strip on top takes 4% of the height, 720 x 0.04 = 28.8, and the tabbed part gets the
    // other 691.2. Its width leaves 1000 - 975 = 25, the width of the quit button.
    const auto area = placeOf (tabbed);
    EXPECT_NEAR (area.getY(), 28.8f, 1e-3f);
    EXPECT_NEAR (area.getWidth(), 975.0f, 1e-3f);
    EXPECT_NEAR (area.getHeight(), 691.2f, 1e-3f);
    // 0.25% of the tabbed part's height: 691.2 x 0.0025 = 1.728.
    EXPECT_NEAR (tabbed.outlineThickness, 1.728f, 1e-4f);

    // Each tab is 19% of 975 wide and 13% of 691.2 high. The casts give both pointers one type,
    // which the braced list needs.
    for (auto* tab : { static_cast<QVSettingsTabButton*> (&tabbed.inOutTab), static_cast<QVSettingsTabButton*> (&tabbed.settingsTab) })
    {
        EXPECT_NEAR (tab->floatBounds.getWidth(), 185.25f, 1e-3f);
        EXPECT_NEAR (tab->floatBounds.getHeight(), 89.856f, 1e-3f);
    }
    EXPECT_NEAR (placeOf (tabbed.settingsTab).getY() - placeOf (tabbed.inOutTab).getY(), 89.856f, 1e-3f);

    for (auto* page : { static_cast<FloatPrecisionComponent*> (&tabbed.inOutComponent), static_cast<FloatPrecisionComponent*> (&window.settingsComponent) })
    {
        // What the tab column and an outline on either side leave: 975 - 185.25 - 2 x 1.728 =
        // 786.294, and in height 691.2 - 2 x 1.728 = 687.744.
        EXPECT_NEAR (page->floatBounds.getWidth(), 786.294f, 1e-3f);
        EXPECT_NEAR (page->floatBounds.getHeight(), 687.744f, 1e-3f);
        EXPECT_NEAR (placeOf (*page).getX(), 1.728f + 185.25f, 1e-3f);
    }
    EXPECT_EQ (window.inOutSettings, &tabbed.inOutComponent);
    EXPECT_NEAR (window.quitButton->floatBounds.getWidth(), 25.0f, 1e-3f);
    EXPECT_EQ (window.quitButton->getRight(), 1000);
}

TEST (TabbedSettingsWindow, OpensOnInputOutputAndRemembersTheChosenPage)
{
    QVTabbedSettingsWindow window (true, true);
    window.setBoundsFloat (0.0f, 0.0f, 1000.0f, 720.0f);
    auto& tabbed = window.tabbedComponent;
    // The input/output page comes first in the pair, the settings page second. isVisible reports a
    // component's own flag, so this works whether or not the window is on screen.
    const auto showing = [&] { return std::pair { tabbed.inOutComponent.isVisible(), window.settingsComponent.isVisible() }; };

    EXPECT_EQ (showing(), std::pair (true, false));
    EXPECT_EQ (tabbed.inOutTab.getName(), "Input / Output");
    EXPECT_EQ (tabbed.settingsTab.getHelpText(), "Adjust general audio settings");

    click (tabbed.settingsTab);
    EXPECT_EQ (showing(), std::pair (false, true));
    click (tabbed.settingsTab);
    EXPECT_EQ (showing(), std::pair (false, true)) << "the ticked tab keeps its page";

    // The same window object is hidden and shown again, so the choice lives in its components; a
    // newly built window starts on Input / Output, as checked above.
    window.closeWindow();
    window.setVisible (true);
    EXPECT_EQ (showing(), std::pair (false, true));
    click (tabbed.inOutTab);
    EXPECT_EQ (showing(), std::pair (true, false));
}

TEST (TabbedSettingsWindow, APressOnItsOwnStripClosesIt)
{
    QVTabbedSettingsWindow window (true, true);
    window.setBoundsFloat (0.0f, 0.0f, 1000.0f, 720.0f);
    int closed = 0;
    window.onWindowClose = [&] { ++closed; };
    window.setVisible (true);

    const juce::Point<float> onTabs (100.0f, 100.0f);
    // The window receives an event that began on its child, and must stay open. The message loop
    // runs before the check, so a close posted for later would show too.
    window.mouseDown (uitest::mouseEventOn (window.tabbedComponent, onTabs, {}, onTabs));
    testwait::pumpAndDrain (20);
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (closed, 0);

    // y = 10 lies above the tabbed part, which starts at 28.8, and x = 500 is well left of the
    // quit button at 975. The next line confirms that no child takes the point.
    const juce::Point<float> onStrip (500.0f, 10.0f);
    EXPECT_EQ (window.getComponentAt (onStrip.toInt()), &window);
    window.mouseDown (uitest::mouseEventOn (window, onStrip, {}, onStrip));
    testwait::pumpAndDrain (20);
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (closed, 1);
}

TEST (PreferencesWindow, FrameFactorsFollowTheSectionsAtConstruction)
{
    struct Case
    {
        bool recording;
        int sections;
        float contentHeight, quitY;
    };
    // Both cases have the Audio section, and recording adds the second one. The content height and
    // the quit button's y depend on that; its size and x stay the same.
    for (const auto& c : { Case { false, 1, 0.2f, -1.1f }, Case { true, 2, 0.33f, -0.7f } })
    {
        QVPreferencesWindow window (c.recording, true);
        EXPECT_EQ (window.preferencesComponent->settingsComponent.sections.size(), c.sections);
        EXPECT_FLOAT_EQ (window.contentHeightFactor, c.contentHeight);
        EXPECT_FLOAT_EQ (window.quitYFactor, c.quitY);
        EXPECT_FLOAT_EQ (window.quitSizeFactor, 3.0f / 70.0f);
        EXPECT_FLOAT_EQ (window.quitXFactor, -0.2f);
    }
}

TEST (PreferencesWindow, ThePageCoversItsHeader)
{
    QVPreferencesComponent preferences (false, true);
    preferences.setBoundsFloat (0.0f, 0.0f, 800.0f, 200.0f);
    auto& page = preferences.settingsComponent;
    // The page starts above the component's top edge and reaches its bottom, so it is 212 high
    // inside a height of 200.
    EXPECT_NEAR (placeOf (page).getY(), -12.0f, 1e-3f);
    EXPECT_NEAR (placeOf (page).getBottom(), 200.0f, 1e-3f);
    // In JUCE a higher child index is drawn later, so the page lies in front of the header label.
    EXPECT_GT (preferences.getIndexOfChildComponent (&page), preferences.getIndexOfChildComponent (&preferences.headerLabel));
    EXPECT_EQ (preferences.headerLabel.getText(), "Audio Settings");
}

// Draws the settings page, the tabbed window on each page and the preferences window, to be looked at.
TEST (SettingsPictures, PageTabbedWindowAndPreferencesWindow)
{
    // Declared before the window, so the devices and the mute value are destroyed after the window
    // that is set up with them.
    devicetest::FakeDevices devices;
    juce::Value mute (true);

    QVTabbedSettingsWindow window (true, true);
    window.settingsComponent.addShowValuePopupsSettingsOption();
    window.settingsComponent.setIsStereoAvailable (true);
    window.settingsComponent.refreshMonoStereoButtons (true);
    window.settingsComponent.setLastQualityState (true);
    window.inOutSettings->setup (devices.manager, 2, 2, mute);
    window.setBoundsFloat (0.0f, 0.0f, 1000.0f, 720.0f);

    const auto inOut = uitest::paintToImage (window);
    EXPECT_EQ (inOut.getPixelAt (900, 650), juce::Colour (0xFF27282B)) << "the page's body";
    uitest::keepPicture (inOut, "settings_window_inout");

    // Nothing comes in from the fake device: the input meter's segments are all dark (the first one was lit red).
    const auto* meter = window.inOutSettings->deviceSelector->getSettingsPanel()->getInputLevelMeter();
    ASSERT_NE (meter, nullptr);
    // The picture is of the whole window, so the meter's own bounds are converted to window
    // coordinates before sampling.
    const auto meterArea = window.getLocalArea (meter, meter->getLocalBounds());
    ASSERT_GT (meterArea.getWidth(), 20);
    int lit = 0, dark = 0;
    // Walks the meter's middle row pixel by pixel. Gaps between segments match neither colour, so
    // only more than half the width has to be dark; that check also shows the meter was painted at
    // all.
    for (int x = meterArea.getX(); x < meterArea.getRight(); ++x)
    {
        const auto pixel = inOut.getPixelAt (x, meterArea.getCentreY());
        lit += pixel == juce::Colour (0xFFA22D28) ? 1 : 0;
        dark += pixel == juce::Colour (0xFF141414) ? 1 : 0;
    }
    EXPECT_EQ (lit, 0) << "segments lit at silence";
    EXPECT_GT (dark, meterArea.getWidth() / 2) << "the dark segments are drawn";

    // A folder chosen whose name mixes capitals and small letters: the row shows its path as it is.
    auto& folderRow = *dynamic_cast<QVLocationSelectorComponent*> (window.settingsComponent.getRecordingSection()->findSetting ("Save to:"));
    // The folder is handed to the row directly, so the test needs no file chooser.
    folderRow.folderChosen (juce::URL (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("My Takes")));

    click (window.tabbedComponent.settingsTab);
    const auto settings = uitest::paintToImage (window);
    uitest::keepPicture (settings, "settings_window_settings");
    // The second tab starts near 28.8 + 89.9 = 118.7, so y = 137 is inside it, as is x = 20 in a
    // tab 185.25 wide.
    const auto tabColour = settings.getPixelAt (20, 28 + 89 + 20);
    EXPECT_EQ (tabColour, juce::Colour (0xFF343434)) << "the chosen tab is lighter";

    // The page with the format hint shown, as while the pointer is over the info icon.
    auto& format = *dynamic_cast<QVFormatToggleSettingsComponent*> (window.settingsComponent.getRecordingSection()->findSetting ("Format:"));
    // Calls the icon's handler itself, since no real pointer enters it.
    format.infoIcon.onMouseEnter();
    const auto pagePicture = uitest::paintToImage (window.settingsComponent);
    // The label's bounds are relative to its parent but are used on the page's picture, which
    // relies on that parent sharing the page's origin.
    const auto hintCentre = format.hintLabel.getBounds().getCentre();
    EXPECT_EQ (pagePicture.getPixelAt (format.hintLabel.getX() + 2, hintCentre.y), juce::Colour (0xFFC8C8C8)) << "the hint's light box";
    uitest::keepPicture (pagePicture, "settings_page");

    QVPreferencesWindow preferences (false, true);
    auto& page = preferences.preferencesComponent->settingsComponent;
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    // The constructor chose 0.2 for a lone Audio section. The page now has two sections with three
    // rows, so it gets more height, set before the bounds so that the layout uses it.
    preferences.contentHeightFactor = 0.45f;
    preferences.setBoundsFloat (0.0f, 0.0f, 800.0f, 400.0f);
    uitest::keepPicture (uitest::paintToImage (preferences), "settings_preferences_window");
}
