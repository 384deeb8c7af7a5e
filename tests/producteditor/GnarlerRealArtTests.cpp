#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"
#include "common/ScratchSpace.h"
#include "product/ToneDialEditor.h"
#include "state/StateTestHelpers.h"

using namespace producteditortest;

namespace
{
juce::Image snapshotOf (ToneDialEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** Mean absolute difference of neighbouring pixels' brightness inside an area: the ripple that drawing a
    large frame straight into a small box leaves on fine rings. */
double roughness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX() + 1; x < area.getRight(); ++x)
        {
            sum += std::abs (image.getPixelAt (x, y).getBrightness() - image.getPixelAt (x - 1, y).getBrightness());
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}
} // namespace

// The product window with the product's pictures, front and back, at the plug-in's start size, the app's
// start size and the full design size, written as build/gnarler_<side>_<width>.png for people to look at.
TEST (GnarlerRealArt, FrontAndBackAtThreeSizes)
{
    ProcessorUnderTest plugin;
    setChannelConfig (*plugin, 2);
    ToneDialEditor editor (*plugin);
    for (int width : { 810, 972, 2430 })
    {
        editor.setSizeWithW ((float) width);
        ASSERT_EQ (editor.getWidth(), width);
        pumpMessages (50);

        const auto front = snapshotOf (editor);
        EXPECT_NE (front.getPixelAt (width / 2, width / 24), juce::Colours::black);
        writePng (front, "gnarler_front_" + juce::String (width) + ".png");

        (*plugin).backPanelShown.setValue (true);
        pumpMessages (50);
        ASSERT_TRUE (editor.backPanel.isVisible());
        // The panel's knobs are scaled once it shows.
        for (auto* knob : editor.backPanel.knobs())
        {
            EXPECT_EQ (knob->getResampledImages().size(), 127);
            EXPECT_DOUBLE_EQ (knob->uiScale.load(), width / 2430.0);
        }
        // The delay label hovered: its glow under the text.
        auto& label = editor.backPanel.delayLabel;
        label.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label,
                                            &label, juce::Time(), {}, juce::Time(), 1, false));
        ASSERT_TRUE (label.isOver());
        writePng (snapshotOf (editor), "gnarler_back_" + juce::String (width) + ".png");
        label.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label,
                                           &label, juce::Time(), {}, juce::Time(), 1, false));
        (*plugin).backPanelShown.setValue (false);
        pumpMessages (50);
    }
}

// The standalone product window with the product's pictures before and during a take: the red dot over the
// record button is lit while idle, dark for the first half second of a take and lit again the next, drawn
// over the stop button. Written as build/gnarler_recording_idle_972.png, gnarler_recording_dark_972.png and
// gnarler_recording_972.png.
TEST (GnarlerRealArt, TheRecordingDotShowsOverTheRecordButtons)
{
    ProcessorUnderTest app { true };
    app.processor->recorder.setSampleRate (44100.0);
    ToneDialEditor editor (*app);
    editor.setSizeWithW (972.0f);
    ASSERT_EQ (editor.getWidth(), 972);
    pumpMessages (50);

    auto& dot = editor.recordingIndicator;
    ASSERT_EQ (dot.getParentComponent(), &editor);
    const auto centre = dot.getBounds().getCentre();
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 100; };
    const auto pixelAtDot = [&] (const juce::Image& shot) { return shot.getPixelAt (centre.x, centre.y); };

    const auto idle = snapshotOf (editor);
    writePng (idle, "gnarler_recording_idle_972.png");
    EXPECT_TRUE (isRed (pixelAtDot (idle))) << pixelAtDot (idle).toDisplayString (true);

    editor.startRecordingButton.onClick();
    ASSERT_TRUE (app.processor->recorder.isRecording());
    ASSERT_TRUE (dot.isTimerRunning());
    ASSERT_TRUE (editor.stopRecordingButton.isVisible());

    const auto dark = snapshotOf (editor);
    writePng (dark, "gnarler_recording_dark_972.png");
    EXPECT_FALSE (isRed (pixelAtDot (dark))) << pixelAtDot (dark).toDisplayString (true);

    dot.timerCallback(); // half a second into the take
    const auto lit = snapshotOf (editor);
    writePng (lit, "gnarler_recording_972.png");
    EXPECT_TRUE (isRed (pixelAtDot (lit))) << pixelAtDot (lit).toDisplayString (true);

    app.processor->recorder.stopRecording();
}

// The knob's brushed cap drawn from the Lanczos-scaled frame is no rougher than the same frame scaled by
// the resampler alone; drawn straight from the large frame it beats into rings.
TEST (GnarlerRealArt, TheMainKnobIsDrawnFromItsScaledFrames)
{
    ProcessorUnderTest plugin;
    ToneDialEditor editor (*plugin);
    ASSERT_EQ (editor.getWidth(), 810);
    ASSERT_FALSE (editor.mainKnob.isRetina);
    ASSERT_GT (editor.mainKnob.getResampledImages().size(), editor.mainKnob.currentFrame());

    const auto decoded = getKnobDialImageFromAssetsForNo (editor.mainKnob.currentFrame(), "DialWithRef0");
    const auto frame = editor.mainKnob.drawnFrame();
    const auto expected = qv::resampleImage (decoded, 810.0 / 2430.0);
    EXPECT_EQ (frame.getBounds(), expected.getBounds());
    EXPECT_EQ (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2), expected.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2));

    const auto snapshot = snapshotOf (editor);
    const auto knob = editor.mainKnob.getBounds().reduced (editor.mainKnob.getWidth() / 4);
    const auto scaled = roughness (snapshot, knob);
    writePng (snapshot.getClippedImage (editor.mainKnob.getBounds()), "gnarler_knob_810.png");

    juce::Image direct (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (direct);
        g.drawImage (decoded, editor.mainKnob.floatBounds.translated ((float) editor.mainKnob.getX(), (float) editor.mainKnob.getY()));
    }
    EXPECT_LT (scaled, roughness (direct, knob));
}

// The IN and OUT meters read at the plug-in's start size: where a bar is lit it is at least three pixels high
// and clearly brighter than the same place unlit; written as build/gnarler_meters_810.png.
TEST (GnarlerRealArt, TheMetersReadAtTheStartSize)
{
    ProcessorUnderTest plugin;
    setChannelConfig (*plugin, 1);
    ToneDialEditor editor (*plugin);
    ASSERT_EQ (editor.getWidth(), 810);
    auto& gui = plugin.processor->guiState;
    gui.setProperty (TessikProcessorBase::numInputChannelsId, 2, nullptr);
    gui.setProperty (TessikProcessorBase::monoInputModeId, false, nullptr);
    gui.setProperty (TessikProcessorBase::numOutputChannelsId, 2, nullptr);
    ASSERT_TRUE (editor.inputMeterR.isVisible() && editor.outputMeterR.isVisible());
    pumpMessages (20);

    const auto quiet = snapshotOf (editor);
    editor.setMeterLevels (0.5f, 0.5f, 0.5f, 0.5f, 0.0f); // -6 dB: 86 % of the track
    const auto loud = snapshotOf (editor);
    const juce::Rectangle<int> rail { 0, 520, 420, 60 };
    writePng (loud.getClippedImage (rail).rescaled (rail.getWidth() * 3, rail.getHeight() * 3, juce::Graphics::lowResamplingQuality),
              "gnarler_meters_810.png");

    for (auto* meter : { &editor.inputMeterL, &editor.inputMeterR, &editor.outputMeterL, &editor.outputMeterR })
    {
        // A column a fifth along the bar, clear of the fader's handle.
        const auto bounds = meter->getBoundsInParent();
        const int x = bounds.getX() + bounds.getWidth() / 5;
        int litRows = 0;
        float brightest = 0.0f;
        for (int y = bounds.getY() - 3; y < bounds.getBottom() + 3; ++y)
        {
            const auto rise = loud.getPixelAt (x, y).getBrightness() - quiet.getPixelAt (x, y).getBrightness();
            brightest = juce::jmax (brightest, rise);
            if (rise > 0.4f)
                ++litRows;
        }
        EXPECT_GE (litRows, 3) << meter->getName() << " at y " << bounds.getY();
        EXPECT_GT (brightest, 0.5f) << meter->getName();
    }
}

// The standalone window's "Save recording" popup and the question before a take is deleted, and the about
// window, on the product's pictures at the app's start size and at the full design size, written as
// build/gnarler_recording_popups_<width>.png and gnarler_about_<width>.png: the logo stands clear of the texts.
TEST (GnarlerRealArt, TheRecordingPopupsAtTwoSizes)
{
    ProcessorUnderTest app (true);
    ToneDialEditor editor (*app);
    for (int width : { 972, 2430 })
    {
        editor.setSizeWithW ((float) width);
        ASSERT_EQ (editor.getWidth(), width);
        TessikEditorBase::openPopupWindow (editor.recordingPopup);
        editor.recordingPopup.showProblem (RecorderTexts::stoppedWriteFailed);
        pumpMessages (20);
        const auto save = snapshotOf (editor);
        editor.recordingPopup.deleteRecordingClicked();
        pumpMessages (20);
        ASSERT_TRUE (editor.confirmDeletePopup.isVisible());
        const auto confirm = snapshotOf (editor);

        // Both pictures side by side, each cut to the save popup's area.
        const auto area = editor.recordingPopup.getBoundsInParent();
        juce::Image pair (juce::Image::RGB, 2 * area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (pair);
            g.drawImageAt (save.getClippedImage (area), 0, 0);
            g.drawImageAt (confirm.getClippedImage (area), area.getWidth(), 0);
        }
        writePng (pair, "gnarler_recording_popups_" + juce::String (width) + ".png");

        editor.confirmDeletePopup.cancelClicked();
        TessikEditorBase::closePopupWindow (editor.recordingPopup);
        pumpMessages (20);

        editor.burgerMenu.aboutButton.onClick();
        pumpMessages (20);
        ASSERT_TRUE (editor.aboutWindow.isVisible());
        writePng (snapshotOf (editor).getClippedImage (editor.aboutWindow.getBoundsInParent()), "gnarler_about_" + juce::String (width) + ".png");
        TessikEditorBase::closePopupWindow (editor.aboutWindow);
        pumpMessages (20);
    }
}

namespace
{
/** Groups of neighbouring columns with a light pixel in the rows from `top` to `bottom` of `area`: the letters
    of a light text on the dark popup body. */
int inkedColumnRuns (const juce::Image& image, juce::Rectangle<int> area, int top, int bottom)
{
    int runs = 0;
    bool inRun = false;
    for (int x = juce::jmax (0, area.getX()); x < juce::jmin (image.getWidth(), area.getRight()); ++x)
    {
        bool inked = false;
        for (int y = juce::jmax (0, top); y < juce::jmin (image.getHeight(), bottom) && ! inked; ++y)
            inked = image.getPixelAt (x, y).getBrightness() > 0.45f;
        runs += inked && ! inRun ? 1 : 0;
        inRun = inked;
    }
    return runs;
}
} // namespace

// The maker's name under the emblem of the recording popups and the about window ("TESSIK AUDIO", eleven
// letters apart from each other) is drawn with every letter or not at all. At the app's start size it was a
// few pixels high and lost its I's ("TESS K AUD O"). Each popup is placed at every window size as the editor
// places it and drawn alone.
TEST (GnarlerRealArt, ThePopupEmblemsNameHasAllItsLettersOrIsLeftOut)
{
    struct Shown
    {
        const char* name;
        QVPopupWindow* popup;
        float width, height; // shares of the editor's width and height
    };
    RecordingPopupWindow save;
    ConfirmDeleteRecordingPopupWindow confirm;
    QVAboutWindow about;
    const Shown popups[] = { { "save", &save, 0.68f, 0.55f }, { "confirm", &confirm, 0.85f * 0.68f, 0.85f * 0.55f },
                             { "about", &about, 0.69f, 0.67f } };

    int withName = 0, withoutName = 0;
    for (int width = 486; width <= 4860; width += 81)
    {
        const auto height = width * 58 / 81;
        juce::Component editorStandIn;
        editorStandIn.setSize (width, height);
        for (const auto& shown : popups)
        {
            auto popupWidth = shown.width * (float) width;
            if (shown.popup == &about) // the editors' popup width rule: at least 800 wide, when 90 % allows
                popupWidth = 0.9f * (float) width < 800.0f ? 0.9f * (float) width : juce::jmax (popupWidth, 800.0f);
            editorStandIn.addAndMakeVisible (*shown.popup);
            shown.popup->setBoundsFloat (0.0f, 0.0f, popupWidth, shown.height * (float) height);
            const auto picture = shown.popup->createComponentSnapshot (shown.popup->getLocalBounds(), true, 1.0f);
            editorStandIn.removeChildComponent (shown.popup);

            const auto logo = shown.popup->logoArea();
            const auto picturePart = [&logo] (int row) { return logo.getY() + logo.getHeight() * (float) row / 496.0f; };
            // The name's rows in the 456 x 496 picture are 457 to 485; the ring ends at row 401.
            const auto runs = inkedColumnRuns (picture, logo.getSmallestIntegerContainer(), (int) std::floor (picturePart (455)),
                                               (int) std::ceil (picturePart (488)));
            const auto ring = inkedColumnRuns (picture, logo.getSmallestIntegerContainer(), (int) picturePart (40),
                                               (int) picturePart (380));
            EXPECT_GT (ring, 0) << shown.name << " at " << width << ": the emblem itself is drawn";

            if (QVPopupWindow::logoCaptionFits (logo, 1.0f))
            {
                EXPECT_EQ (runs, 11) << shown.name << " at " << width << ": a letter of TESSIK AUDIO is missing";
                ++withName;
            }
            else
            {
                EXPECT_EQ (runs, 0) << shown.name << " at " << width << ": an illegible name is drawn";
                ++withoutName;
            }
        }
    }
    // Both ways are exercised: the small windows leave the name out, the large ones show it.
    EXPECT_GT (withName, 0);
    EXPECT_GT (withoutName, 0);
}

// The message that names a refused impulse response, after the drop-down's arrow stepped onto it, on the
// product's pictures at the app's start size and at the full design size: it stands alone, the drop-down
// closed, with its OK button whole. Written as build/gnarler_cabinet_error_<width>.png.
TEST (GnarlerRealArt, TheCabinetErrorIsNotCoveredByTheDropDown)
{
    scratch::Folder temp;
    const auto first = statetest::writeWav (temp.folder.getChildFile ("a.wav"), 8000.0, 1, 800);
    ASSERT_TRUE (temp.folder.getChildFile ("b.wav").replaceWithText ("not a wave file"));
    statetest::writeWav (temp.folder.getChildFile ("c.wav"), 8000.0, 1, 800);

    ProcessorUnderTest app (true);
    ASSERT_TRUE (app.processor->setCustomIRPath (first.getFullPathName()));
    ToneDialEditor editor (*app);
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (true); // JUCE closes the menus of a window without the focus

    for (int width : { 972, 2430 })
    {
        editor.setSizeWithW ((float) width);
        pumpMessages (50);
        editor.irComboBox.openPopup();
        for (int i = 0; i < 100 && ! editor.customIrItem.isShowing(); ++i)
            pumpMessages (10);
        ASSERT_TRUE (editor.customIrItem.isShowing());

        editor.customIrItem.nextButton.onClick(); // steps past b.wav to c.wav
        editor.timerCallback();
        pumpMessages (50);
        ASSERT_TRUE (editor.couldNotReadFilePopup.isVisible());
        EXPECT_FALSE (editor.irComboBox.isPopupActive()) << width;
        for (auto* child : editor.getChildren())
            EXPECT_FALSE (child->getName() == "menu" && child->isVisible()) << width << ": a menu over the message";

        writePng (snapshotOf (editor), "gnarler_cabinet_error_" + juce::String (width) + ".png");
        editor.couldNotReadFilePopup.okButton.onClick();
        editor.loadExternalIR (first.getFullPathName(), false);
        pumpMessages (20);
    }
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    editor.removeFromDesktop();
}
