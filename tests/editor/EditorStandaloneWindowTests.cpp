#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "StandaloneWindowUnderTest.h"
#include "common/Screen.h"

using namespace editortest;

// The standalone window's "Settings" button (in its input-muted banner) opens the editor's settings window.
TEST (EditorStandaloneWindow, TheHoldersSettingsButtonOpensTheSettingsWindow)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    {
        StandaloneWindow app;
        auto* holder = TessikEditorBase::findStandaloneHolder();
        ASSERT_EQ (holder, &app.holder());

        {
            TestEditor editor (app.processor());
            editor.setSize (972, 696);
            ASSERT_TRUE (editor.isStandalone);
            ASSERT_TRUE ((bool) holder->audioSettingsClicked);

            holder->audioSettingsClicked();
            EXPECT_TRUE (editor.standaloneSettingsWindow.isVisible());
            EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::standaloneSettingsOpen));
            EXPECT_TRUE (editor.veil.isVisible());
        }

        // A press after that editor closed finds nobody to open.
        holder->audioSettingsClicked();
    }
    EXPECT_EQ (TessikEditorBase::findStandaloneHolder(), nullptr);
}

// The "Input"/"Output" page gets the host's device manager, as limits the most channels the processor accepts
// (not the ones it carries now), and the host's input mute, once.
TEST (EditorStandaloneWindow, TheSettingsWindowIsSetUpOnceWithTheHostsDevicesAndMute)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    StandaloneWindow app (juce::Array<juce::TessikStandalonePluginHolder::PluginInOuts> { { 1, 1 } });
    auto& holder = app.holder();
    TestEditor editor (app.processor());
    auto& page = *editor.standaloneSettingsWindow.inOutSettings;
    ASSERT_EQ (page.deviceSelector, nullptr);

    // The player has narrowed the buses to a mono device's channels.
    app.processor().setPlayConfigDetails (1, 1, 48000.0, 256);
    editor.setUpStandaloneSettingsOnce();
    ASSERT_NE (page.deviceSelector, nullptr);
    EXPECT_EQ (&page.deviceSelector->deviceManager, &holder.deviceManager);
    EXPECT_EQ (page.deviceSelector->getMaxInputChannels(), 2);
    EXPECT_EQ (page.deviceSelector->getMaxOutputChannels(), 2);
    EXPECT_TRUE (editor.standaloneSettingsSetUp);

    holder.shouldMuteInput = true;
    EXPECT_TRUE (page.muteButton.getToggleState());
    page.muteButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) holder.shouldMuteInput.getValue()) << "the page's mute button is the host's";

    // A new page may well be made where the old one was: only a watch on the old one tells them apart.
    juce::Component::SafePointer<juce::Component> first (page.deviceSelector.get());
    editor.setUpStandaloneSettingsOnce();
    EXPECT_NE (first, nullptr) << "a second set-up built the device page again";
    EXPECT_EQ (page.deviceSelector.get(), first.getComponent());
}

TEST (EditorStandaloneWindow, WithoutAStandaloneWindowNothingIsSetUp)
{
    ProcessorUnderTest standalone (true);
    TestEditor editor (*standalone.processor);
    editor.setupStandaloneSettingWindow();
    EXPECT_EQ (editor.standaloneSettingsWindow.inOutSettings->deviceSelector, nullptr);

    ProcessorUnderTest plugin (false);
    TestEditor pluginEditor (*plugin.processor);
    pluginEditor.setUpStandaloneSettingsOnce();
    EXPECT_FALSE (pluginEditor.standaloneSettingsSetUp);
}
