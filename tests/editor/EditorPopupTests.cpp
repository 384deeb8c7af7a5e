/*
 * Checks how the editor's popups share one veil and one guiMode number, in which an open popup
 * holds a bit of its own. Windows are opened through the same button handlers a player would
 * reach, and closed by their quit button, by a click on the veil or by a lost keyboard focus.
 * Other tests cover the sizes windows take from the editor's width, the "r" key in the standalone
 * and in a plugin, and a parameter changed from another thread, whose effect shows once messages
 * are pumped.
 */
#include <gtest/gtest.h>

#include <thread>

#include "EditorTestHelpers.h"
#include "common/Screen.h"

using namespace editortest;

namespace
{
// The processor is declared before the editor that refers to it, and so is destroyed after it.
struct EditorPopups : testing::Test
{
    ProcessorUnderTest plugin { false };
    TestEditor editor { *plugin.processor };

    void SetUp() override { editor.setSize (972, 696); }
};
} // namespace

// The bits add up: gate 8 and about 32 make 40. Closing the about window leaves 8, so the veil has
// to stay; closing the gate leaves 0, and with the last bit gone the veil goes too.
TEST_F (EditorPopups, TheVeilStaysUntilTheLastPopupCloses)
{
    editor.burgerMenu.gateButton.onClick();
    editor.burgerMenu.aboutButton.onClick();
    EXPECT_EQ (editor.guiMode, 8 + 32);
    EXPECT_TRUE (editor.gateSettingsWindow.isVisible());
    EXPECT_TRUE (editor.aboutWindow.isVisible());
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_EQ (editor.veil.getBounds(), editor.getLocalBounds());

    editor.aboutWindow.quitButton->onClick();
    EXPECT_FALSE (editor.aboutWindow.isVisible());
    EXPECT_EQ (editor.guiMode, 8);
    EXPECT_TRUE (editor.veil.isVisible());

    editor.gateSettingsWindow.quitButton->onClick();
    EXPECT_EQ (editor.guiMode, 0);
    EXPECT_FALSE (editor.veil.isVisible());

    // The veil was shown once and hidden once, whatever opened over it.
    EXPECT_EQ (editor.popupOpenOrClose, (std::vector<bool> { true, false }));
}

// One click on the veil closes both windows, and the tuner has to come first. Closing the tuner
// popup must also switch the tuner itself off, which the last line checks.
TEST_F (EditorPopups, AVeilClickClosesTheTunerBeforeTheAboutWindow)
{
    std::vector<std::string> closed;
    editor.tunerButton.onClick();
    editor.burgerMenu.aboutButton.onClick();
    ASSERT_EQ (editor.guiMode, 1 + 32);

    for (auto* popup : std::initializer_list<QVPopupWindow*> { &editor.tunerPopup, &editor.aboutWindow })
        popup->onWindowClose = [&closed, popup, previous = popup->onWindowClose] {
            closed.push_back (popup->getName().toStdString());
            previous();
        };

    editor.veil.callbackOnMouseDown();
    EXPECT_EQ (closed, (std::vector<std::string> { editor.tunerPopup.getName().toStdString(), "About" }));
    EXPECT_EQ (editor.guiMode, 0);
    EXPECT_FALSE (editor.veil.isVisible());
    EXPECT_FALSE (plugin.processor->tuner.isOn.load());
}

// The three widths fall under three rules: 656.1 is 0.9 x 729, 972 lands on a flat 800, and
// 1397.25 is 0.69 x 2025. The height is compared with whatever height the editor reports and not
// with the 100 passed to setSize.
TEST_F (EditorPopups, AboutWindowWidthFollowsTheEditorWithinItsLimits)
{
    struct Case
    {
        int editorWidth;
        float aboutWidth;
    };
    for (const auto& c : { Case { 729, 656.1f }, Case { 972, 800.0f }, Case { 2025, 1397.25f } })
    {
        editor.setSize (c.editorWidth, 100);
        ASSERT_EQ (editor.getWidth(), c.editorWidth);
        editor.burgerMenu.aboutButton.onClick();
        EXPECT_NEAR (editor.aboutWindow.floatBounds.getWidth(), c.aboutWidth, 0.01f) << c.editorWidth;
        EXPECT_NEAR (editor.aboutWindow.floatBounds.getHeight(), 0.67f * (float) editor.getHeight(), 0.01f);
        EXPECT_NEAR ((float) editor.aboutWindow.getX() + editor.aboutWindow.floatBounds.getCentreX(), (float) c.editorWidth / 2.0f, 0.01f);
        // Closes the window, so that the next size opens and lays it out again.
        editor.onVeilClicked();
    }
}

// Without the quality row there is one section and the quit button sits at -1.1; with it there are
// two, and the button sits at -0.85.
TEST (EditorPreferences, CloseButtonSitsHigherOverASingleSection)
{
    struct Case
    {
        bool qualitySetting;
        float yFactor;
        int sections;
    };
    for (const auto& c : { Case { false, -1.1f, 1 }, Case { true, -0.85f, 2 } })
    {
        ProcessorUnderTest plugin (false);
        // A mono input: no input-mode row, so the quality row alone decides the "Audio" section.
        auto layout = plugin.processor->getBusesLayout();
        // Has to happen before the editor is built, so that its preferences page sees a mono input
        // from the start. A stereo input would add a row of its own and change the number of
        // sections.
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        ASSERT_TRUE (plugin.processor->setBusesLayout (layout));

        TestEditor editor (*plugin.processor, { .qualitySetting = c.qualitySetting });
        editor.setSize (972, 696);
        editor.openPreferencesWindow();

        auto& window = editor.preferencesWindow;
        EXPECT_EQ (window.preferencesComponent->settingsComponent.sections.size(), c.sections);
        EXPECT_FLOAT_EQ (window.quitYFactor, c.yFactor);
        EXPECT_FLOAT_EQ (window.quitXFactor, -0.2f);
        const float width = window.floatBounds.getWidth();
        EXPECT_FLOAT_EQ (width, 800.0f); // 0.6 x 972 is below the minimum
        // The factor is relative to the window's width, so multiplying the two has to give the
        // window's actual height.
        EXPECT_NEAR (window.contentHeightFactor * width, window.floatBounds.getHeight(), 0.01f);
        EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::preferencesOpen));
    }
}

// The quit button's factors have to be set before the frame lays itself out. If they came later,
// the numbers would look right but the content would still have been placed with the old ones,
// which the last check would notice.
TEST_F (EditorPopups, GateWindowGetsItsFrameFactorsWhenPlaced)
{
    editor.openGateSettingsWindow();
    const auto& gate = editor.gateSettingsWindow;
    EXPECT_NEAR (gate.floatBounds.getWidth(), 816.48f, 0.01f); // 0.84 x 972
    EXPECT_NEAR (gate.floatBounds.getHeight(), 0.28f * 816.48f, 0.01f);
    EXPECT_FLOAT_EQ (gate.quitXFactor, -0.25f);
    EXPECT_FLOAT_EQ (gate.quitYFactor, -0.7f);
    // The frame's own layout already used them: the content fills the window.
    EXPECT_NEAR (gate.content->floatBounds.getHeight(), gate.floatBounds.getHeight(), 1.0f);
}

// Walks the key through a whole take. Shift + R is not handled and returns false, so others may
// use it; a plain "r" returns true and clicks whichever of the two buttons is visible. The click
// itself is posted, hence a pump after each key.
TEST (EditorKeys, RClicksTheVisibleRecordButtonInTheStandalone)
{
    ProcessorUnderTest app (true);
    // As a running audio device gives it: without a rate a take does not start.
    app.processor->recorder.setSampleRate (44100.0);
    TestEditor editor (*app.processor);
    editor.setSize (972, 696);

    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 'R')));
    pumpMessages();
    EXPECT_TRUE (editor.startRecordingButton.isVisible());

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    EXPECT_FALSE (editor.startRecordingButton.isVisible());
    EXPECT_TRUE (editor.stopRecordingButton.isVisible());

    // Again: the stop button is the visible one; the take ends and asks for a name.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    EXPECT_TRUE (editor.startRecordingButton.isVisible());
    EXPECT_TRUE (editor.recordingPopup.isVisible());
    EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::recordingPopupOpen));

    // The recording popup survives a veil click, and keeps the veil.
    editor.onVeilClicked();
    EXPECT_TRUE (editor.recordingPopup.isVisible());
    EXPECT_TRUE (editor.veil.isVisible());
}

// The key is still reported as handled in a plugin, although nothing happens: the record button
// was never added to the editor, so it has no parent.
TEST (EditorKeys, RDoesNothingInAPlugin)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (972, 696);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('r')));
    pumpMessages();
    EXPECT_EQ (editor.startRecordingButton.getParentComponent(), nullptr);
    EXPECT_EQ (editor.guiMode, 0);
    EXPECT_FALSE (editor.veil.isVisible());
}

// The parameter may change on the audio or automation thread, and the page must be refreshed on
// the message thread. The second half covers a refresh still waiting in the queue when its editor
// is destroyed.
TEST (EditorQuality, AChangeFromAnotherThreadRefreshesOnTheMessageThread)
{
    ProcessorUnderTest plugin (false);
    auto* quality = plugin.processor->parameters.getParameter ("DSP-Quality");
    ASSERT_NE (quality, nullptr);
    // Sets the starting value before the editor exists, so the page is built with high quality
    // unticked.
    quality->setValueNotifyingHost (0.0f);

    // Held by pointer so the test can destroy the editor early. The settings reference below
    // points into it and must not be used after the reset.
    auto editor = std::make_unique<TestEditor> (*plugin.processor);
    auto& settings = editor->preferencesWindow.preferencesComponent->settingsComponent;
    editor->openPreferencesWindow();
    ASSERT_FALSE (settings.isHighQualityTicked());

    std::thread automation ([quality] { quality->setValueNotifyingHost (1.0f); });
    automation.join();
    EXPECT_FALSE (settings.isHighQualityTicked()); // not from the other thread
    pumpMessages();
    EXPECT_TRUE (settings.isHighQualityTicked());

    // A change whose refresh arrives after the editor is gone does nothing.
    std::thread late ([quality] { quality->setValueNotifyingHost (0.0f); });
    late.join();
    // The order is the point of this part: the change is queued, the editor goes, and only then is
    // the queue run.
    editor.reset();
    pumpMessages();
}

TEST_F (EditorPopups, SnapshotWithAPopupOverTheVeil)
{
    editor.setSize (1215, 870);
    editor.burgerMenu.gateButton.onClick();
    // As a derived editor restacks: the veil over the controls, the popups over the veil.
    editor.veil.toFront (false);
    editor.gateSettingsWindow.toFront (false);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("editor_shell_snapshot.png");
    // A FileOutputStream continues at the end of an existing file, so a picture from an earlier
    // run has to be removed first or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // The veil dims the whole editor: a corner, outside every popup, is darker than the background.
    const auto background = editor.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The veil has to take away at least half of the brightness; the 0.01 allows for rounding to
    // 8-bit colours.
    EXPECT_LT (image.getPixelAt (2, 2).getBrightness(), background.getBrightness() * 0.5f + 0.01f);
}

// The focus check acts on one call in five: four calls leave the metronome popup and the menu
// open, the fifth closes both, clears hadKeyboardFocus and calls the derived editor's own hiding
// once.
TEST (EditorFocus, LosingTheFocusWithTheMouseAwayClosesTheMetronomeOnEveryFifthCheck)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    ProcessorUnderTest app (true);
    TestEditor editor (*app.processor);
    editor.setSize (972, 696);
    // The pointer far away from the editor, which is on no window and so holds no focus.
    juce::Desktop::setMousePosition ({ 2500, 2000 });
    pumpMessages();

    // Sets up the state to be lost: the editor had the focus, and a popup and the menu are open.
    // It is used twice, because the first closing undoes it.
    const auto loseFocus = [&] {
        editor.hadKeyboardFocus = true;
        editor.burgerMenu.setVisible (true);
        editor.metronomeButton.onClick();
        ASSERT_TRUE (editor.getGuiMode (TessikEditorBase::metronomePopupOpen));
    };

    loseFocus();
    for (int check = 1; check <= 4; ++check)
        editor.checkFocusCallbackForPopups();
    EXPECT_TRUE (editor.metronomePopup.isVisible());
    EXPECT_EQ (editor.extraPopupHides, 0);

    editor.checkFocusCallbackForPopups();
    EXPECT_FALSE (editor.metronomePopup.isVisible());
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_EQ (editor.extraPopupHides, 1);
    EXPECT_EQ (editor.guiMode, 0);
    EXPECT_FALSE (editor.veil.isVisible());
    EXPECT_FALSE (editor.hadKeyboardFocus);

    // Still unfocused at the next check: nothing new was lost, nothing closes.
    loseFocus();
    // With the flag already false no focus was lost since the last look. closePopupsIfFocusLost is
    // called directly here, past the counting of five, so an open popup can be explained only by
    // the flag.
    editor.hadKeyboardFocus = false;
    editor.closePopupsIfFocusLost();
    EXPECT_TRUE (editor.metronomePopup.isVisible());
}
