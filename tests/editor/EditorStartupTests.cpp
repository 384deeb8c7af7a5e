/*
 * Checks how an editor is put together when it is built on a processor, what remains once it is
 * destroyed, and how settings travel between its pages, the settings store and the processor. Each
 * test makes a ProcessorUnderTest first and its TestEditor after it, so the editor goes away
 * before the processor it refers to. The tests then act through the editor's own buttons, sliders
 * and callbacks, and read the result from the component tree, the processor or the store. Where
 * state has to outlive an editor, an inner scope closes that editor while the processor lives on.
 */
#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "common/HostAnnouncements.h"
#include "modules/QV_core/settings/SettingsManager.h"

using namespace editortest;

TEST (EditorStartup, HooksRunInTheirOrderBetweenTheBaseSteps)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);

    // The whole list is compared, so an extra, missing or reordered hook fails. The values after
    // the names count too: showValues turns from 0 to 1 between connectComponents and setLambdas,
    // and tuner from 0 to 1 between addAlwaysVisibleComponentsOnTop and addPopupComponents.
    const std::vector<std::string> expected {
        "setBitmapSizeAndOffset",
        "connectComponents showValues=0",
        "setLambdas showValues=1 menu=1",
        "addAlwaysVisibleComponents veil=1",
        "addHiddenComponents",
        "addAlwaysVisibleComponentsOnTop tuner=0",
        "addPopupComponents tuner=1 menu=1",
        "getUIState tunerPopup=0",
    };
    EXPECT_EQ (editor.hooks, expected);
    EXPECT_EQ (editor.tunerPopup.getParentComponent(), &editor);

    // Until a derived editor restacks, the veil lies below the controls added after it.
    EXPECT_LT (editor.getIndexOfChildComponent (&editor.veil), editor.getIndexOfChildComponent (&editor.tunerButton));
    // Having a place in the child order does not mean being shown: the veil stays hidden until a
    // window opens.
    EXPECT_FALSE (editor.veil.isVisible());
}

TEST (EditorStartup, WrapperDecidesWhichControlsAndWindowsExist)
{
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        ProcessorUnderTest instance (standalone);
        TestEditor editor (*instance.processor);

        EXPECT_EQ (editor.isStandalone, standalone);
        // Comparing "is a child of the editor" with the flag covers both directions: present in
        // the standalone, absent in the plug-in. The list type is spelled out because pointers to
        // different classes give a braced list no common type to deduce.
        for (juce::Component* control : std::initializer_list<juce::Component*> {
                 &editor.startRecordingButton, &editor.stopRecordingButton, &editor.recordingFolderButton,
                 &editor.recordingIndicator, &editor.metronomeButton, &editor.recordingPopup,
                 &editor.confirmDeletePopup, &editor.metronomePopup, &editor.metronomeTrainerPopup })
            EXPECT_EQ (control->getParentComponent() == &editor, standalone) << control->getName();

        EXPECT_EQ (editor.standaloneSettingsWindow.getParentComponent() == &editor, standalone);
        EXPECT_EQ (editor.preferencesWindow.getParentComponent() == &editor, ! standalone);
        EXPECT_EQ (editor.tunerButton.getParentComponent(), &editor);

        // The engines are the processor's; only the standalone's editor drives them.
        EXPECT_EQ (editor.recordingManager.getRecorder(), standalone ? &instance.processor->recorder : nullptr);
        EXPECT_EQ (editor.metronomeManager.getMetronome(), standalone ? &instance.processor->metronome : nullptr);

        // The menu's "Settings" opens the window of this wrapper.
        editor.setSize (972, 696);
        // Calling the handler directly runs it at once, without a mouse event, so the modes can be
        // read on the next line.
        editor.burgerMenu.settingsButton.onClick();
        EXPECT_EQ (editor.getGuiMode (TessikEditorBase::standaloneSettingsOpen), standalone);
        EXPECT_EQ (editor.getGuiMode (TessikEditorBase::preferencesOpen), ! standalone);
        EXPECT_TRUE (standalone ? editor.standaloneSettingsWindow.isVisible() : editor.preferencesWindow.isVisible());
        EXPECT_TRUE (editor.veil.isVisible());
    }
}

TEST (EditorStartup, WithoutGateSettingsTheGateWindowIsNeverReached)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor, { .gateSettings = false });

    EXPECT_EQ (editor.gateSettingsWindow.getParentComponent(), nullptr);
    for (auto* entry : editor.burgerMenu.getButtons())
        EXPECT_NE (entry, &editor.burgerMenu.gateButton);
    EXPECT_EQ (editor.burgerMenu.gateButton.getParentComponent(), nullptr);

    // A veil click does not close (nor tell about) a gate window it does not own.
    bool gateClosed = false;
    // Shown and given a handler by hand, so that a veil click which did reach this window would
    // have something to close and report.
    editor.gateSettingsWindow.setVisible (true);
    editor.gateSettingsWindow.onWindowClose = [&] { gateClosed = true; };
    editor.onVeilClicked();
    EXPECT_FALSE (gateClosed);
}

TEST (EditorStartup, ClosingTheEditorSwitchesTheTunerOff)
{
    ProcessorUnderTest plugin (false);
    auto& tuner = plugin.processor->tuner;
    {
        TestEditor editor (*plugin.processor);
        editor.setSize (972, 696);
        editor.tunerButton.onClick();
        EXPECT_TRUE (editor.tunerPopup.isVisible());
        EXPECT_TRUE (tuner.isOn.load());
        EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::tunerOpen));
    }
    // Nothing has clicked the tuner off, so the flag can only have been cleared by the editor
    // closing at the end of the scope above.
    EXPECT_FALSE (tuner.isOn.load());
}

TEST (EditorStartup, TwoEditorsShareTheTextTableAndTheFonts)
{
    ProcessorUnderTest first (false), second (false);
    TestEditor a (*first.processor), b (*second.processor);
    // These compare addresses, not contents: two equal copies would fail. The editors sit on
    // different processors, so the sharing does not depend on a common processor.
    EXPECT_EQ (&*a.componentNames, &*b.componentNames);
    EXPECT_EQ (&*a.fonts, &*b.fonts);
    EXPECT_EQ (&*a.tunerComponentNames, &*b.tunerComponentNames);
}

TEST (EditorStartup, TheReferencePitchOfOneEditorPresetsTheNext)
{
    ProcessorUnderTest plugin (false);
    {
        TestEditor editor (*plugin.processor);
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // pitch is passed on before the scope closes the editor.
        editor.tunerPopup.tunerComponent->fineTuneSlider.setValue (452.0, juce::sendNotificationSync);
    }
    EXPECT_FLOAT_EQ (plugin.processor->tuner.referencePitch, 452.0f);

    TestEditor next (*plugin.processor);
    EXPECT_FLOAT_EQ (next.tunerPopup.tunerComponent->referencePitch, 452.0f);
    EXPECT_EQ (next.tunerPopup.tunerComponent->fineTuneSlider.valueLabel.getText(), "452 Hz");
}

TEST (EditorSettings, TheRecordingManagerReadsTheSettingsStore)
{
    ProcessorUnderTest app (true);
    TestEditor editor (*app.processor);
    auto& store = *SettingsManager::getInstance();

    // Trying both values on one living editor shows that the manager follows each write, whatever
    // the store held before.
    for (const bool ogg : { true, false })
    {
        store.setBoolSetting ("rec-ogg-format", ogg);
        EXPECT_EQ (editor.recordingManager.getSaveAsOgg(), ogg);
    }
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("riffs");
    store.setStringSetting ("rec-folder-dir", folder.getFullPathName());
    EXPECT_EQ (editor.recordingManager.getRecordingFolder(), folder);
}

TEST (EditorSettings, SettingsCallbacksReachTheProcessorAndChannelChangesRefreshThePage)
{
    ProcessorUnderTest plugin (false);
    auto& processor = *plugin.processor;
    auto layout = processor.getBusesLayout();
    // This changes only a local copy; the processor takes it over in setBusesLayout. It happens
    // before the editor is built, so the page starts out with a mono input.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (processor.setBusesLayout (layout));

    TestEditor editor (processor);
    editor.setSize (972, 696);
    editor.openPreferencesWindow();
    auto& page = editor.preferencesWindow.preferencesComponent->settingsComponent;
    EXPECT_FALSE (page.findSection ("Audio")->hasRow ("Input mode:"));
    const auto heightWithoutInputMode = editor.preferencesWindow.floatBounds.getHeight();

    // The host gives the plug-in a second input: the page offers stereo and the window grows by the row.
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));
    pumpMessages();
    EXPECT_TRUE (page.findSection ("Audio")->hasRow ("Input mode:"));
    EXPECT_GT (editor.preferencesWindow.floatBounds.getHeight(), heightWithoutInputMode);

    // Choosing stereo reaches the processor's channel configuration at once; choosing a quality, the parameter.
    page.setMonoStatus (false);
    EXPECT_FALSE ((bool) processor.guiState.getProperty (TessikProcessorBase::monoInputModeId));
    EXPECT_EQ (processor.getChannelConfig(), TessikProcessorBase::Stereo);
    page.setMonoStatus (true);
    EXPECT_NE (processor.getChannelConfig(), TessikProcessorBase::Stereo);

    // The quality choice reaches the host as one whole edit.
    tessiktest::HostAnnouncements host (processor);
    page.setUltraQualityStatus (true);
    EXPECT_EQ (processor.dspQualityParam->getIndex(), 1);
    page.setUltraQualityStatus (false);
    EXPECT_EQ (processor.dspQualityParam->getIndex(), 0);
    const juce::StringArray expected { "begin DSP-Quality", "change DSP-Quality", "end DSP-Quality",
                                       "begin DSP-Quality", "change DSP-Quality", "end DSP-Quality" };
    EXPECT_EQ (host.lines(), expected) << host.lines().joinIntoString ("\n");
}
