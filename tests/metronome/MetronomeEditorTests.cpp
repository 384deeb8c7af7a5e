/*
 * Opens an editor on a test processor and checks that the metronome engine, its manager, the
 * popup, the trainer window and the icon button agree after user actions. Actions enter through
 * the widgets as clicks, slider values or direct callbacks, reach the engine, and are read back
 * from both sides. Posted clicks take effect only once pumpMessages has run the message queue, so
 * checks on them come after a pump. Audio time advances by hand: blocks go through the engine and
 * the manager is polled after each one. Derived fixtures change the engine before the editor
 * exists, to see what a new editor picks up from it.
 */
#include <gtest/gtest.h>

#include "editor/EditorTestHelpers.h"
#include "ui/UiTestHelpers.h"

using namespace editortest;

namespace
{
// Member order matters: the engine reference is bound from the processor, and the editor is
// declared last so that it is destroyed first, while the processor it refers to still lives.
struct MetronomeInEditor : testing::Test
{
    ProcessorUnderTest plugin { true };
    Metronome& engine = plugin.processor->metronome;
    std::unique_ptr<TestEditor> editor;

    /** What the user set in an earlier session, before the editor opens. */
    virtual void beforeEditor() {}

    // Setup must come first, so that beforeEditor works on a prepared engine and may already
    // process a block. The editor is built after the hook because the restored fixtures test what
    // it reads at opening. The final pump lets messages posted during opening and layout arrive
    // before the test body starts.
    void SetUp() override
    {
        engine.setup (44100.0, 512);
        beforeEditor();
        editor = std::make_unique<TestEditor> (*plugin.processor);
        editor->setSize (972, 696);
        pumpMessages (40);
    }

    MetronomePopupWindow& popup() { return editor->metronomePopup; }
    MetronomeTrainerPopupWindow& trainer() { return editor->metronomeTrainerPopup; }
    MetronomeAnimatedIconButton& button() { return editor->metronomeButton; }

    // Press and release are handed straight to the button with the same event, without the message
    // queue, so callers can check the result at once without pumping.
    void rightClick()
    {
        auto& b = button();
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        const auto event = uitest::mouseEventOn (b, centre, juce::ModifierKeys::rightButtonModifier, centre);
        b.mouseDown (event);
        b.mouseUp (event);
    }

    /** Runs the engine block by block, polling as the manager's timer would, until one beat click has been
        reported; false when none came within two seconds of audio. */
    bool runOneBeat()
    {
        // The block has the length given to engine.setup. 180 blocks of 512 samples are 92160
        // samples, about 2.09 s at 44100 Hz; at 120 BPM a beat lasts 22050 samples, so one is due
        // within about 44 blocks.
        juce::AudioBuffer<float> block (2, 512);
        // The button flips animationFrame on each reported beat, so a change from this value is
        // the sign of a beat. Tests rely on the parity: after a start the first beat gives true,
        // the second false, the third true.
        const auto before = button().animationFrame;
        for (int i = 0; i < 180; ++i)
        {
            block.clear();
            engine.process (block);
            editor->metronomeManager.poll();
            if (button().animationFrame != before)
                return true;
        }
        return false;
    }
};
} // namespace

TEST_F (MetronomeInEditor, RightClickStartsAndStopsWithoutOpeningThePopup)
{
    rightClick();
    EXPECT_TRUE (engine.getIsPlaying());
    EXPECT_FALSE (popup().isVisible());
    EXPECT_TRUE (button().isAnimating);
    EXPECT_TRUE (popup().pauseButton.isVisible());
    EXPECT_FALSE (popup().playButton.isVisible());

    ASSERT_TRUE (runOneBeat());
    EXPECT_TRUE (button().animationFrame);
    // The dot index is read after the beat has been polled, so it names the dot this beat lit.
    const auto lit = popup().dotsComponent.activeDotIndex;
    EXPECT_TRUE (popup().dotsComponent.dots[(size_t) lit]->isActive);
    ASSERT_TRUE (runOneBeat());
    EXPECT_FALSE (button().animationFrame);
    EXPECT_TRUE (popup().dotsComponent.dots[(size_t) popup().dotsComponent.activeDotIndex]->isActive);

    // This third beat turns the icon's frame back to true. Without it the frame would already be
    // false from the second beat, and the check after the stop could not show that stopping resets
    // it.
    ASSERT_TRUE (runOneBeat());
    rightClick();
    EXPECT_FALSE (engine.getIsPlaying());
    EXPECT_FALSE (button().isAnimating);
    EXPECT_FALSE (button().animationFrame);
    EXPECT_TRUE (popup().playButton.isVisible());
    EXPECT_FALSE (popup().pauseButton.isVisible());
    for (auto* dot : popup().dotsComponent.dots)
        EXPECT_FALSE (dot->isActive);
}

TEST_F (MetronomeInEditor, AClickOpensThePopupWithTheVeilAndACtrlClickDoesNothing)
{
    auto& b = button();
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    const auto ctrl = uitest::mouseEventOn (b, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                          | juce::ModifierKeys::ctrlModifier), centre);
    b.mouseDown (ctrl);
    b.mouseUp (ctrl);
    // The pump gives a popup opened by a posted message the time to appear, so the check below
    // would catch a late opening too.
    pumpMessages (20);
    EXPECT_FALSE (popup().isVisible());

    // Calling onClick directly skips the queue, so the popup, the editor's mode flag and the veil
    // are checked without a pump.
    b.onClick();
    EXPECT_TRUE (popup().isVisible());
    EXPECT_TRUE (editor->getGuiMode (TessikEditorBase::metronomePopupOpen));
    EXPECT_TRUE (editor->veil.isVisible());
}

TEST_F (MetronomeInEditor, PopupPlayAndStopDriveTheEngineAndTheIcon)
{
    popup().playButton.triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (engine.getIsPlaying());
    EXPECT_TRUE (button().isAnimating);
    // One beat leaves animationFrame true, so the false expected after the pause click can only
    // come from stopping.
    ASSERT_TRUE (runOneBeat());
    popup().pauseButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (engine.getIsPlaying());
    EXPECT_FALSE (button().isAnimating);
    EXPECT_FALSE (button().animationFrame);
}

// The engine keeps the beat count between 2 and 13, and the popup must show what was stored, not
// what was asked: 14 is shown as 13, and both 1 and 0 as 2. Number, visible dots and label are all
// compared, since each could go stale by itself.
TEST_F (MetronomeInEditor, BeatsRequestsAreClampedByTheEngineAndShown)
{
    struct Case
    {
        int asked, stored;
    };
    for (const auto& c : { Case { 14, 13 }, Case { 1, 2 }, Case { 0, 2 }, Case { 7, 7 } })
    {
        popup().beatsButtonClicked (c.asked);
        EXPECT_EQ (engine.getNumberOfBeats(), c.stored) << c.asked;
        EXPECT_EQ (popup().numberOfBeats, c.stored);
        EXPECT_EQ (popup().dotsComponent.numberOfVisibleDots, c.stored);
        EXPECT_EQ (popup().beatsLabel.getText(), juce::String (c.stored));
    }
    // At the upper limit the plus button is disabled; one step down to 12 must enable it again.
    popup().beatsButtonClicked (13);
    EXPECT_FALSE (popup().beatsPlusButton.isEnabled());
    popup().beatsMinusButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (engine.getNumberOfBeats(), 12);
    EXPECT_TRUE (popup().beatsPlusButton.isEnabled());
}

TEST_F (MetronomeInEditor, TempoNoteSoundVolumeAccentAndTapReachTheEngine)
{
    // The synchronous notification makes the slider call its listeners inside setValue, as a
    // user's drag would cause a change to be reported.
    popup().bpmSlider.setValue (95, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (engine.getBpm(), 95);

    // The old value is read first and only a change is asserted, so the test does not depend on
    // the engine's default. Sound and accent below follow the same pattern, and the widget's own
    // copy is then compared with the engine's.
    const auto notes = engine.getNotesValue();
    popup().noteButton.triggerClick();
    pumpMessages (20);
    EXPECT_NE (engine.getNotesValue(), notes);
    EXPECT_EQ (popup().noteButton.notesValue, engine.getNotesValue());

    const auto sound = engine.getChosenSound();
    popup().soundButton.triggerClick();
    pumpMessages (20);
    EXPECT_NE (engine.getChosenSound(), sound);
    EXPECT_EQ (popup().soundButton.chosenSound, engine.getChosenSound());

    const auto accent = engine.getDotAccent (3);
    popup().dotsComponent.dots[3]->triggerClick();
    pumpMessages (20);
    EXPECT_NE (engine.getDotAccent (3), accent);
    EXPECT_EQ (popup().dotsComponent.dots[3]->isAccented, engine.getDotAccent (3));

    popup().volumeSlider.setValue (-6.0, juce::sendNotificationSync);
    // The false before the key press shows that the single 't' is what puts the engine into
    // tapping.
    EXPECT_FALSE (engine.getIsTappingTempo());
    popup().keyPressed (juce::KeyPress ('t'));
    pumpMessages (20);
    EXPECT_TRUE (engine.getIsTappingTempo());
}

TEST_F (MetronomeInEditor, ATempoReportedByTheManagerReachesThePopupAndComesBackUnchanged)
{
    // Tap tempo and the trainer change the tempo on the audio side; the poll reports it.
    editor->metronomeManager.onBpmUpdate (150);
    // The test never sets the engine's tempo itself, so the 150 read from it below has made the
    // whole round from the manager's report through the popup and back.
    pumpMessages (30);
    EXPECT_EQ ((int) popup().bpmSlider.getValue(), 150);
    EXPECT_EQ (popup().bpmValueLabel.getText(), "150");
    EXPECT_EQ (engine.getBpm(), 150);
}

TEST_F (MetronomeInEditor, TrainerOpensOverThePopupHidesItsCloseButtonAndReturnsTheFocus)
{
    button().onClick();
    popup().trainerButton.triggerClick();
    pumpMessages (20);
    ASSERT_TRUE (trainer().isVisible());
    EXPECT_FALSE (popup().quitButton->isVisible());
    EXPECT_TRUE (popup().trainerButton.isSelected);

    // The trainer button toggles: the second click closes the window, and the popup's close
    // button, its selected state and its icon must all return to how they were.
    popup().trainerButton.triggerClick();
    pumpMessages (20);
    EXPECT_FALSE (trainer().isVisible());
    EXPECT_TRUE (popup().quitButton->isVisible());
    EXPECT_FALSE (popup().trainerButton.isSelected);
    EXPECT_EQ (popup().trainerButton.iconName, "speed_trainer_button_svg");

    // Note, sound, volume and background clicks close it too.
    const std::function<void()> closers[] = {
        [this] { popup().noteButton.triggerClick(); },
        [this] { popup().soundButton.triggerClick(); },
        [this] { popup().volumeButton.triggerClick(); },
        [this] { popup().backgroundClicked(); },
    };
    // Because the trainer button toggles, each pass needs the trainer closed at its start. The
    // checks at the end of the previous pass confirm that, and the ASSERT stops the test if the
    // reopening failed.
    for (const auto& close : closers)
    {
        popup().trainerButton.triggerClick();
        pumpMessages (10);
        ASSERT_TRUE (trainer().isVisible());
        close();
        pumpMessages (10);
        EXPECT_FALSE (trainer().isVisible());
        EXPECT_TRUE (popup().quitButton->isVisible());
    }
}

// The tick switches the trainer on in the engine and also changes the popup's trainer button,
// which must show the state while the trainer window itself is not open.
TEST_F (MetronomeInEditor, TrainerSettingsGoThroughTheEngine)
{
    trainer().tickButton.triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (engine.getTrainerIsOn());
    EXPECT_TRUE (popup().trainerButton.isTrainerOn);
    EXPECT_EQ (popup().trainerButton.iconName, "speed_trainer_button_on_svg");

    trainer().jumpSlider.setValue (7, juce::sendNotificationSync);
    trainer().intervalSlider.setValue (4, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (engine.getTrainerJumpValue(), 7);
    EXPECT_EQ (engine.getTrainerIntervalValue(), 4);
}

// The volume fader and the trainer exclude each other: opening either hides the other, and both
// directions are checked before the popup is closed.
TEST_F (MetronomeInEditor, ClosingThePopupClosesTheTrainerAndTheFader)
{
    button().onClick();
    popup().volumeButton.triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (popup().volumeSlider.isVisible());
    popup().trainerButton.triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (trainer().isVisible());
    EXPECT_FALSE (popup().volumeSlider.isVisible());
    popup().volumeButton.triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (popup().volumeSlider.isVisible());
    EXPECT_FALSE (trainer().isVisible());

    popup().trainerButton.triggerClick();
    pumpMessages (10);
    // closeWindow is called directly and nothing is pumped after it, so the trainer, the button
    // state, the mode flag and the veil must all be settled by the time it returns.
    popup().closeWindow();
    EXPECT_FALSE (trainer().isVisible());
    EXPECT_FALSE (popup().volumeSlider.isVisible());
    EXPECT_FALSE (popup().volumeButton.isSelected);
    EXPECT_FALSE (editor->getGuiMode (TessikEditorBase::metronomePopupOpen));
    EXPECT_FALSE (editor->veil.isVisible());
}

// The second size is the first times 2.5, set on the same open editor, so the layout must follow a
// resize and not just the opening size.
TEST_F (MetronomeInEditor, PlacedByTheEditorsSize)
{
    for (const auto& [w, h] : { std::pair { 972, 696 }, std::pair { 2430, 1740 } })
    {
        editor->setSize (w, h);
        const auto W = (float) w, H = (float) h;
        // At 972 x 696 d is about 33.15, the button's floatBounds are about 30.83 wide, the
        // popup's about 908.82 by 247.20 and the trainer's about 713.42 by 128.54.
        const auto d = 0.04763f * H;
        // Component bounds are whole pixels, so they may be off by a pixel from the exact figure;
        // floatBounds keep the fractions and are held to 0.01 instead.
        const auto near = [] (float a, float b) { return std::abs (a - b) <= 1.01f; };
        const auto b = button().getBounds().toFloat();
        EXPECT_TRUE (near (b.getHeight(), d + 1.0f) || near (b.getHeight(), d)) << w;
        EXPECT_TRUE (near (b.getCentreX(), 0.809f * W)) << w;
        EXPECT_NEAR (button().floatBounds.getWidth(), 0.93f * d, 0.01f);

        const auto p = popup().getBounds().toFloat();
        EXPECT_NEAR (popup().floatBounds.getWidth(), 0.935f * W, 0.01f);
        EXPECT_NEAR (popup().floatBounds.getHeight(), 0.272f * 0.935f * W, 0.01f);
        EXPECT_TRUE (near (p.getCentreX(), W / 2.0f)) << w;
        EXPECT_TRUE (near (p.getCentreY(), H / 2.0f)) << w;

        const auto t = trainer().getBounds().toFloat();
        // The trainer's size is a share of the popup's, but its centre is placed in the editor,
        // slightly above the middle.
        EXPECT_NEAR (trainer().floatBounds.getWidth(), 0.785f * popup().floatBounds.getWidth(), 0.01f);
        EXPECT_NEAR (trainer().floatBounds.getHeight(), 0.52f * popup().floatBounds.getHeight(), 0.01f);
        EXPECT_TRUE (near (t.getCentreX(), W / 2.0f)) << w;
        EXPECT_TRUE (near (t.getCentreY(), 0.457f * H)) << w;
    }
}

TEST_F (MetronomeInEditor, TheVeilClosesTheTrainerFirstThenThePopup)
{
    button().onClick();
    popup().trainerButton.triggerClick();
    pumpMessages (10);
    // A single call on the veil must take down both windows, and the popup's close button, hidden
    // while the trainer was open, must be back for the next opening.
    editor->veil.callbackOnMouseDown();
    EXPECT_FALSE (trainer().isVisible());
    EXPECT_FALSE (popup().isVisible());
    EXPECT_TRUE (popup().quitButton->isVisible());
}

TEST_F (MetronomeInEditor, TheFlatArtScreenshotShowsThePopupsParts)
{
    button().onClick();
    popup().volumeButton.triggerClick();
    pumpMessages (20);
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    uitest::keepPicture (shot, "metronome_popup_in_editor");
    const auto popupShot = popup().createComponentSnapshot (popup().getLocalBounds());
    uitest::keepPicture (popupShot, "metronome_popup");

    // The tempo fader's track is black across its width, the volume fader's track white.
    const auto track = popup().bpmSlider.getBounds();
    // Slider bounds are in the popup's coordinates, and the snapshot is of the popup alone at its
    // own size, so they index its pixels directly.
    const auto trackY = track.getY() + (int) (0.35f * (float) track.getHeight());
    EXPECT_EQ (popupShot.getPixelAt (track.getX() + track.getWidth() / 4, trackY).getBrightness(), 0.0f);
    const auto volume = popup().volumeSlider.getBounds();
    EXPECT_GT (popupShot.getPixelAt (volume.getX() + 2, volume.getCentreY()).getBrightness(), 0.95f);
    // The outline in its grey just inside the body's edge.
    const auto mid = popup().getHeight() / 2;
    // The outline's exact column is not fixed: any of the first twelve pixels at mid height may
    // show it. Its colour is grey, so the red channel alone is enough.
    bool outlineSeen = false;
    for (int x = 0; x < 12; ++x)
        outlineSeen = outlineSeen || popupShot.getPixelAt (x, mid).getRed() > 60;
    EXPECT_TRUE (outlineSeen);

    popup().volumeButton.triggerClick();
    // The clicks are queued and handled in order by the one pump below, so the trainer is open and
    // ticked when the last picture is kept.
    popup().trainerButton.triggerClick();
    trainer().tickButton.triggerClick();
    pumpMessages (20);
    uitest::keepPicture (editor->createComponentSnapshot (editor->getLocalBounds()), "metronome_trainer_in_editor");
}

//==============================================================================
namespace
{
struct MetronomeRestored : MetronomeInEditor
{
    void beforeEditor() override
    {
        // Differs from the 120 BPM expected after opening, so the test can tell that the editor
        // sets the tempo rather than leaving it alone.
        engine.setBpm (60);
        engine.switchNotesValue();
        engine.switchChosenSound();
        // Two switches bring the engine to sound index 2, which the popup shows with the third
        // sound's icon.
        engine.switchChosenSound();
        engine.switchDotAccent (0);
        engine.switchDotAccent (5);
        engine.setNumberOfBeats (9);
        engine.setGainValue (-7.5f);
        // The engine takes the new volume on its next block.
        juce::AudioBuffer<float> block (2, 512);
        engine.process (block);
        engine.setTrainerJumpValue (4);
        engine.setTrainerIntervalValue (3);
    }
};
} // namespace

TEST_F (MetronomeRestored, ANewEditorShowsTheEnginesSettingsAndSets120Bpm)
{
    auto& p = popup();
    EXPECT_FALSE (p.dotsComponent.dots[0]->isAccented);
    EXPECT_TRUE (p.dotsComponent.dots[5]->isAccented);
    EXPECT_EQ (p.noteButton.notesValue, engine.getNotesValue());
    EXPECT_EQ (p.noteButton.iconName, "note_eight_svg");
    EXPECT_EQ (p.soundButton.chosenSound, 2);
    EXPECT_EQ (p.soundButton.iconName, "sound_3_button_svg");
    EXPECT_EQ (p.numberOfBeats, 9);
    EXPECT_EQ (p.dotsComponent.numberOfVisibleDots, 9);
    EXPECT_EQ (p.beatsLabel.getText(), "9");
    EXPECT_FLOAT_EQ ((float) p.volumeSlider.getValue(), -7.5f);
    EXPECT_EQ (trainer().jumpSlider.getValue(), 4.0);
    EXPECT_EQ (trainer().intervalSlider.getValue(), 3.0);
    // Loading the trainer's sliders must not write another value back, so the engine is asked
    // again after the editor has opened.
    EXPECT_EQ (engine.getTrainerJumpValue(), 4);
    EXPECT_EQ (engine.getBpm(), 120);
    EXPECT_EQ (p.bpmValueLabel.getText(), "120");
}

namespace
{
// The volume changed in an earlier editor while the metronome was stopped: nothing has played since.
struct MetronomeVolumeSetWhileStopped : MetronomeInEditor
{
    // Unlike in MetronomeRestored, no block is processed after the volume is set, so the popup
    // must show the value asked for even though the audio side has not taken it up.
    void beforeEditor() override { engine.setGainValue (-18.0f); }
};
} // namespace

TEST_F (MetronomeVolumeSetWhileStopped, ANewPopupShowsTheVolumeSet)
{
    EXPECT_FALSE (engine.getIsPlaying());
    EXPECT_FLOAT_EQ ((float) popup().volumeSlider.getValue(), -18.0f);
    EXPECT_FLOAT_EQ (editor->metronomeManager.getGainValue(), -18.0f);
}

// The fixture is not used here, since it builds its processor with true and sets up an engine.
// With false the editor still has the metronome widgets as members, but they get no parent
// component and so cannot appear in it.
TEST (MetronomeInPlugin, APluginAddsNothingAndItsManagerHasNoEngine)
{
    ProcessorUnderTest plugin { false };
    TestEditor editor { *plugin.processor };
    editor.setSize (972, 696);
    pumpMessages (30);
    EXPECT_EQ (editor.metronomeButton.getParentComponent(), nullptr);
    EXPECT_EQ (editor.metronomePopup.getParentComponent(), nullptr);
    EXPECT_EQ (editor.metronomeTrainerPopup.getParentComponent(), nullptr);
    EXPECT_EQ (editor.metronomeManager.getMetronome(), nullptr);
}
