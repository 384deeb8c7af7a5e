#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "common/FakeAudioDevice.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"

using namespace editortest;

// The standalone window's "Settings" button (in its input-muted banner) opens the editor's settings window.
TEST (EditorStandaloneWindow, TheHoldersSettingsButtonOpensTheSettingsWindow)
{
    tessiktest::ScopedFakeAudioDevices devices;
    juce::PropertySet settings;
    {
        juce::TessikStandaloneFilterWindow window ("Tonedial - RZT 450 Gnarler", juce::Colours::darkgrey, &settings, false, {},
                                                   nullptr, {}, false);
        window.setVisible (true);

        auto* holder = TessikEditorBase::findStandaloneHolder();
        ASSERT_EQ (holder, window.getPluginHolder());
        auto* processor = dynamic_cast<ToneDialProcessor*> (holder->processor.get());
        ASSERT_NE (processor, nullptr);

        {
            TestEditor editor (*processor);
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
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}
