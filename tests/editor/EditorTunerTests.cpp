/*
 * Checks the tuner from the toolbar button to the note on display, with no audio running. The
 * fixture writes a sine into the tuner's analysis buffer and raises the ready flag, in place of
 * the audio side. A test then calls the editor's poll by hand, so each call is one step, and reads
 * the flags and the display afterwards. The popup has to be opened first, because a poll with the
 * popup hidden leaves the window unread.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EditorTestHelpers.h"

using namespace editortest;

namespace
{
struct EditorTuner : testing::Test
{
    // Declaration order matters: the editor and the references below are made from this processor,
    // and members are destroyed in reverse, so the editor goes before it.
    ProcessorUnderTest plugin { false };
    TestEditor editor { *plugin.processor };
    Tuner& tuner = plugin.processor->tuner;
    TunerComponent& display = *editor.tunerPopup.tunerComponent;

    void SetUp() override { editor.setSize (972, 696); }

    /** A window as the audio side hands it over at 44.1 kHz: a sine at this many hertz, which the
        detector reports an octave higher, under the same name. */
    void handOver (float hertz)
    {
        auto* samples = tuner.analysisBuffer.getWritePointer (0);
        for (int i = 0; i < tuner.analysisBuffer.getNumSamples(); ++i)
            samples[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * hertz * (float) i / 44100.0f);
        tuner.analysisLength = tuner.analysisBuffer.getNumSamples();
        // Raised last, once samples and length are in place, since the flag is what offers the
        // window to the poll. The silence flag is left alone, so a test sets it separately.
        tuner.isDataReady.store (true);
    }
};
} // namespace

TEST_F (EditorTuner, OpeningShowsTheVeilSwitchesTheTunerOnAndShowsTheStoredMute)
{
    tuner.isMuted.store (true);
    editor.tunerButton.onClick();

    EXPECT_TRUE (editor.tunerPopup.isVisible());
    EXPECT_TRUE (editor.getGuiMode (TessikEditorBase::tunerOpen));
    EXPECT_EQ (editor.guiMode & 1, 1);
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_TRUE (tuner.isOn.load());
    EXPECT_TRUE (display.muteButton.getToggleState());

    // The synchronous notification runs the button's callbacks before returning, so the tuner's
    // flag can be checked on the next line.
    display.muteButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (tuner.isMuted.load());
}

TEST_F (EditorTuner, EveryWayOfClosingSwitchesTheTunerOff)
{
    // Three ways to close: the quit button, a click on the popup itself near its corner, and a
    // click on the veil behind it.
    const std::function<void()> closers[] = {
        [this] { editor.tunerPopup.quitButton->onClick(); },
        [this] {
            auto& popup = editor.tunerPopup;
            popup.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                               juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &popup, &popup,
                                               juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
        },
        [this] { editor.veil.callbackOnMouseDown(); },
    };
    for (const auto& close : closers)
    {
        // Reopened for each closer, so every pass starts with the tuner on and cannot succeed on
        // the state left by the one before.
        editor.tunerButton.onClick();
        ASSERT_TRUE (tuner.isOn.load());
        close();
        EXPECT_FALSE (editor.tunerPopup.isVisible());
        EXPECT_FALSE (tuner.isOn.load());
        EXPECT_FALSE (editor.getGuiMode (TessikEditorBase::tunerOpen));
        EXPECT_FALSE (editor.veil.isVisible());
    }
}

TEST_F (EditorTuner, AHiddenPopupsPollTouchesNothing)
{
    handOver (880.0f);
    // With sound present and a window ready, the hidden popup is the only reason left for the poll
    // to do nothing.
    tuner.isSilent.store (false);
    editor.getTunerPitch();
    EXPECT_TRUE (tuner.isDataReady.load());
    EXPECT_EQ (display.currentNote, "-");

    // The silence flag must survive a hidden poll too, not just the window.
    tuner.isSilent.store (true);
    editor.getTunerPitch();
    EXPECT_TRUE (tuner.isSilent.load());
    EXPECT_TRUE (tuner.isDataReady.load());
}

TEST_F (EditorTuner, APollNamesTheNoteOfAReadyWindowAndHandsTheBufferBack)
{
    editor.tunerButton.onClick();
    tuner.isSilent.store (false);
    handOver (880.0f);
    editor.getTunerPitch();
    EXPECT_FALSE (tuner.isDataReady.load());
    EXPECT_EQ (display.currentNote, "A");
    EXPECT_EQ (display.litDiode, 0);

    // Nothing new: nothing changes.
    editor.getTunerPitch();
    EXPECT_EQ (display.currentNote, "A");
    EXPECT_EQ (display.missCount, 0);
}

TEST_F (EditorTuner, SilenceCountsTowardsTheBlankButKeepsAReadyWindow)
{
    editor.tunerButton.onClick();
    tuner.isSilent.store (false);
    handOver (880.0f);
    editor.getTunerPitch();

    // A different note from the one shown, so the display tells whether this window has been read
    // yet.
    handOver (987.77f); // B
    tuner.isSilent.store (true);
    // One poll short of the 15 misses that blank the display in the next test, so the A must still
    // be there.
    for (int i = 0; i < 14; ++i)
        editor.getTunerPitch();
    EXPECT_EQ (display.currentNote, "A");
    EXPECT_EQ (display.missCount, 14);
    EXPECT_TRUE (tuner.isDataReady.load());

    // Once sound is back, a single poll reads the window kept through the silence, shows B and
    // sets the miss count back to 0.
    tuner.isSilent.store (false);
    editor.getTunerPitch();
    EXPECT_EQ (display.currentNote, "B");
    EXPECT_FALSE (tuner.isDataReady.load());
    EXPECT_EQ (display.missCount, 0);
}

TEST_F (EditorTuner, AWindowWithoutPitchCountsLikeSilence)
{
    editor.tunerButton.onClick();
    tuner.isSilent.store (false);
    handOver (880.0f);
    editor.getTunerPitch();
    for (int i = 0; i < 15; ++i)
    {
        // A cleared buffer is a ready window with no pitch in it. The flag is raised again on each
        // pass because a poll takes the window and lowers it.
        tuner.analysisBuffer.clear();
        tuner.isDataReady.store (true);
        editor.getTunerPitch();
    }
    EXPECT_EQ (display.currentNote, "-");
}

TEST_F (EditorTuner, ButtonAndPopupArePlacedByTheEditorsSize)
{
    // Two sizes of the same proportions, to show that the layout scales. At 972 by 696 the button
    // is 0.04328 * 696, about 30.1 across, and the popup 0.957 * 972, about 930.2 wide and 294.9
    // high.
    for (const auto& size : { juce::Point<int> (972, 696), juce::Point<int> (2430, 1740) })
    {
        editor.setSize (size.x, size.y);
        const auto W = (float) size.x, H = (float) size.y;
        const auto& button = editor.tunerButton;
        const auto d = 0.04328f * H;
        EXPECT_NEAR (button.floatBounds.getWidth(), d, 0.01f);
        EXPECT_NEAR (button.floatBounds.getHeight(), d, 0.01f);
        // A component sits at whole pixels while floatBounds holds the fractional place inside it,
        // so only their sum gives the exact centre.
        EXPECT_NEAR ((float) button.getX() + button.floatBounds.getCentreX(), 0.854f * W, 0.01f);
        EXPECT_NEAR ((float) button.getY() + button.floatBounds.getCentreY(), editor.getButtonCenterY(), 0.01f);

        const auto& popup = editor.tunerPopup;
        const auto w = 0.957f * W;
        EXPECT_NEAR (popup.floatBounds.getWidth(), w, 0.01f);
        EXPECT_NEAR (popup.floatBounds.getHeight(), 0.317f * w, 0.01f);
        EXPECT_NEAR ((float) popup.getX() + popup.floatBounds.getCentreX(), W / 2.0f, 0.01f);
        EXPECT_NEAR ((float) popup.getY() + popup.floatBounds.getCentreY(), H / 2.0f, 0.01f);
    }
}

TEST_F (EditorTuner, TheToolbarButtonSpeaksAsTheTuner)
{
    EXPECT_EQ (editor.tunerButton.getName(), "Tuner");
    EXPECT_EQ (editor.tunerButton.getDescription(), "Open tuner window");
    EXPECT_EQ (editor.tunerButton.getHelpText(), "Opens a floating tuner window.");
}
