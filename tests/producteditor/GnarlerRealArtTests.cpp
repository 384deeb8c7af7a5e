#include <gtest/gtest.h>

#include <map>

#include "ProductEditorTestHelpers.h"
#include "common/ScratchSpace.h"
#include "common/Screen.h"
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

// The product window with the product's pictures, front and back, at the smallest size, the plug-in's start
// size, the app's start size and the full design size, written as build/gnarler_<side>_<width>.png for
// people to look at.
TEST (GnarlerRealArt, FrontAndBackAtFourSizes)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ProcessorUnderTest plugin;
    setChannelConfig (*plugin, 2);
    ToneDialEditor editor (*plugin);
    for (int width : { 486, 810, 972, 2430 })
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
    TESSIK_SKIP_WITHOUT_SCREEN();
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

namespace
{
/** The smallest rectangle holding every pixel of `area` that stands out from `background` (a channel apart by
    more than a quarter): a text's or a picture's ink on a flat face. Empty when nothing stands out. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    area = area.getIntersection (image.getBounds());
    int left = area.getRight(), right = area.getX() - 1, top = area.getBottom(), bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto apart = juce::jmax (std::abs (c.getRed() - background.getRed()),
                                           std::abs (c.getGreen() - background.getGreen()),
                                           std::abs (c.getBlue() - background.getBlue()));
            if (apart > 64)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        }
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** A text a popup shows: the area it is drawn in (in the editor's coordinates), a point of its face, and the
    width the whole text takes in its font (0 where the part does not say). */
struct ShownText
{
    juce::String name;
    juce::Rectangle<int> area;
    juce::Point<int> facePoint;
    float fullWidth = 0.0f;
};

/** A label's, a field's or a button's text, with the face it is drawn on: a label's line (its font's height,
    centred) on the popup body, which its own left edge shows; a button's face inside its rounded corners and
    above its black lower edge. */
ShownText shownText (const juce::Component& part, const juce::Component& editor)
{
    auto area = editor.getLocalArea (&part, part.getLocalBounds());
    float fullWidth = 0.0f;
    if (const auto* button = dynamic_cast<const QVPopupButton*> (&part))
    {
        const auto corner = juce::jmax (2, juce::roundToInt (0.1f * (float) area.getHeight()));
        area = area.withTrimmedBottom (juce::roundToInt (0.15f * (float) area.getHeight())).reduced (corner);
        const juce::SharedResourcePointer<PopupFonts> fonts; // the buttons' own, as they draw their words
        const auto font = (*fonts)[0].withHeight (0.45f * button->localFloatBounds.getHeight());
        fullWidth = font.getStringWidthFloat (button->buttonText.toUpperCase());
    }
    else if (const auto* label = dynamic_cast<const juce::Label*> (&part))
    {
        const auto line = juce::roundToInt (std::ceil (label->getFont().getHeight()));
        area = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), line + 2));
        fullWidth = label->getFont().getStringWidthFloat (label->getText());
    }
    return { part.getName(), area, { area.getX() + 1, area.getCentreY() }, fullWidth };
}

/** What a reader of the pictures checks of one popup in one snapshot: it lies inside the window, each of its
    texts is drawn whole (its ink keeps clear of the edges of the area it is drawn in) and at its full width
    (neither squeezed nor shortened), and the texts keep clear of the logo. Returns each text's ink, relative to
    the popup's top-left corner. */
std::map<juce::String, juce::Rectangle<int>> checkPopup (const juce::Image& shot, ToneDialEditor& editor, QVPopupWindow& popup,
                                                         std::initializer_list<const juce::Component*> parts)
{
    std::map<juce::String, juce::Rectangle<int>> inks;
    const auto bounds = popup.getBoundsInParent();
    EXPECT_TRUE (editor.getLocalBounds().contains (bounds)) << bounds.toString() << " leaves the window";
    const auto logo = editor.getLocalArea (&popup, popup.logoArea().getSmallestIntegerContainer());

    for (const auto* part : parts)
    {
        EXPECT_TRUE (part->isVisible()) << part->getName();
        const auto text = shownText (*part, editor);
        const auto ink = inkBounds (shot, text.area, shot.getPixelAt (text.facePoint.x, text.facePoint.y));
        SCOPED_TRACE ((text.name + " drawn in " + text.area.toString() + ", ink " + ink.toString()).toStdString());
        EXPECT_FALSE (ink.isEmpty()) << "no text drawn";
        EXPECT_GE (ink.getX(), text.area.getX() + 2) << "the text is cut on the left";
        EXPECT_LE (ink.getRight(), text.area.getRight() - 2) << "the text is cut on the right";
        EXPECT_GE (ink.getY(), text.area.getY()) << "the text is cut at the top";
        EXPECT_LE (ink.getBottom(), text.area.getBottom()) << "the text is cut at the bottom";
        EXPECT_FALSE (ink.intersects (logo)) << "the text runs into the logo at " << logo.toString();
        // A text too long for its place is squeezed (a label) or cut short with an ellipsis (a button).
        EXPECT_GE ((float) ink.getWidth(), 0.9f * text.fullWidth) << "the text is squeezed or shortened";
        inks[text.name] = ink - bounds.getPosition();
    }
    return inks;
}
} // namespace

// The standalone window's "Save recording" popup (with a problem line) and the question before a take is
// deleted, and the about window, on the product's pictures at the app's start size and at the full design size,
// written as build/gnarler_recording_popups_<width>.png (both popups side by side, each cut to the save popup's
// area) and gnarler_about_<width>.png. What a reader checks there is asserted: each popup lies inside the window
// and the question inside the save popup's area, every text and button word is drawn whole and clear of the
// logo, and the full size shows the same popups 2.5 times as large.
TEST (GnarlerRealArt, TheRecordingPopupsAndTheAboutWindowAtTwoSizes)
{
    ProcessorUnderTest app (true);
    ToneDialEditor editor (*app);
    std::map<int, std::map<juce::String, juce::Rectangle<int>>> inksAt;  // per width, per popup and text
    std::map<int, std::map<juce::String, juce::Rectangle<int>>> boundsAt; // per width, per popup

    for (int width : { 972, 2430 })
    {
        SCOPED_TRACE (width);
        editor.setSizeWithW ((float) width);
        ASSERT_EQ (editor.getWidth(), width);
        auto& save = editor.recordingPopup;
        auto& confirm = editor.confirmDeletePopup;
        auto& about = editor.aboutWindow;

        TessikEditorBase::openPopupWindow (save);
        save.showProblem (RecorderTexts::stoppedWriteFailed);
        pumpMessages (20);
        const auto saveShot = snapshotOf (editor);
        for (const auto& [name, ink] : checkPopup (saveShot, editor, save,
                                                   { &save.titleLabel, &save.problemLabel, &save.fileNameEditor, &save.saveButton,
                                                     &save.dontSaveButton }))
            inksAt[width]["save " + name] = ink;

        save.deleteRecordingClicked();
        pumpMessages (20);
        ASSERT_TRUE (confirm.isVisible());
        const auto confirmShot = snapshotOf (editor);
        for (const auto& [name, ink] :
             checkPopup (confirmShot, editor, confirm, { &confirm.titleLabel, &confirm.confirmButton, &confirm.cancelButton }))
            inksAt[width]["confirm " + name] = ink;
        // The picture shows the question within the save popup's area.
        EXPECT_TRUE (save.getBoundsInParent().contains (confirm.getBoundsInParent())) << confirm.getBoundsInParent().toString();

        // Both pictures side by side, each cut to the save popup's area.
        const auto area = save.getBoundsInParent();
        juce::Image pair (juce::Image::RGB, 2 * area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (pair);
            g.drawImageAt (saveShot.getClippedImage (area), 0, 0);
            g.drawImageAt (confirmShot.getClippedImage (area), area.getWidth(), 0);
        }
        writePng (pair, "gnarler_recording_popups_" + juce::String (width) + ".png");

        confirm.cancelClicked();
        TessikEditorBase::closePopupWindow (save);
        pumpMessages (20);

        editor.burgerMenu.aboutButton.onClick();
        pumpMessages (20);
        ASSERT_TRUE (about.isVisible());
        const auto aboutShot = snapshotOf (editor);
        for (const auto& [name, ink] : checkPopup (aboutShot, editor, about,
                                                   { &about.titleLabel, &about.versionLabel, &about.noticeLabel, &about.trademarkLabel }))
            inksAt[width]["about " + name] = ink;
        writePng (aboutShot.getClippedImage (about.getBoundsInParent()), "gnarler_about_" + juce::String (width) + ".png");
        TessikEditorBase::closePopupWindow (about);
        pumpMessages (20);

        boundsAt[width] = { { "save", save.getBoundsInParent() },
                            { "confirm", confirm.getBoundsInParent() },
                            { "about", about.getBoundsInParent() } };
    }

    // The full size is the start size 2.5 times enlarged, to the two pixels of the start size that rounding to
    // whole pixels may take: the popups (the about window as high; its width follows the editors' rule of at least
    // 800 pixels), and each text, laid out by its popup's height (a text drawn small is hinted to whole pixels).
    constexpr float scale = 2430.0f / 972.0f;
    for (const auto& [name, small] : boundsAt[972])
    {
        SCOPED_TRACE (name);
        const auto large = boundsAt[2430][name];
        EXPECT_NEAR ((float) large.getCentreX(), scale * (float) small.getCentreX(), 2.0f * scale);
        EXPECT_NEAR ((float) large.getY(), scale * (float) small.getY(), 2.0f * scale);
        EXPECT_NEAR ((float) large.getHeight(), scale * (float) small.getHeight(), 2.0f * scale);
        if (name != "about")
            EXPECT_NEAR ((float) large.getWidth(), scale * (float) small.getWidth(), 2.0f * scale);
    }
    for (const auto& [name, small] : inksAt[972])
    {
        const auto popup = name.upToFirstOccurrenceOf (" ", false, false);
        const auto smallPopup = boundsAt[972][popup], largePopup = boundsAt[2430][popup];
        // Relative to the popup's top centre.
        const auto offsetOf = [] (juce::Rectangle<int> ink, juce::Rectangle<int> popupBounds) {
            return juce::Point<float> ((float) ink.getCentreX() - (float) popupBounds.getWidth() / 2.0f, (float) ink.getCentreY());
        };
        const auto large = inksAt[2430][name];
        SCOPED_TRACE ((name + ": " + small.toString() + " at 972, " + large.toString() + " at 2430").toStdString());
        EXPECT_NEAR (offsetOf (large, largePopup).x, scale * offsetOf (small, smallPopup).x, 2.0f * scale);
        EXPECT_NEAR (offsetOf (large, largePopup).y, scale * offsetOf (small, smallPopup).y, 2.0f * scale);
        EXPECT_NEAR ((float) large.getWidth(), scale * (float) small.getWidth(), 0.05f * (float) large.getWidth() + 2.0f * scale);
        EXPECT_NEAR ((float) large.getHeight(), scale * (float) small.getHeight(), 0.1f * (float) large.getHeight() + 2.0f * scale);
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

// The tagline under the maker's name on the face ("hand-wired neural tone": nineteen letters and a hyphen,
// apart from each other) is drawn with every letter, its tall letters at least 8 pixels high, or not at all.
// At the smallest window it was a smear. The tagline is scaled as the window scales it and drawn at every
// window size over the face's cream.
TEST (GnarlerRealArt, TheTaglineHasAllItsLettersOrIsLeftOut)
{
    const auto face = getImageFromAssets ("Background");
    ASSERT_TRUE (face.isValid());
    const auto cream = face.getPixelAt (FaceTagline::place.getCentreX(), FaceTagline::place.getY());

    struct Cream : juce::Component
    {
        juce::Colour colour;
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
    } window;
    window.colour = cream;
    FaceTagline tagline;
    window.addAndMakeVisible (tagline);
    tagline.setIsRetina (false);

    int shown = 0, leftOut = 0;
    for (int width = 486; width <= 4860; width += 81)
    {
        const auto height = (int) (1740.0f / 2430.0f * (float) width);
        const auto scale = (float) width / 2430.0f;
        window.setSize (width, height);
        tagline.setBoundsFloat (0.0f, 0.0f, (float) width, (float) height);
        tagline.setUIScale (scale);
        tagline.setResamplingFinished (false);
        ResamplingThread::rescale (tagline);
        tagline.setResamplingFinished (true);

        const auto area = (FaceTagline::place.toFloat() * scale).getSmallestIntegerContainer().expanded (2);
        const auto picture = window.createComponentSnapshot (area, true, 1.0f);
        const auto inked = [&picture, cream] (int x, int y) { return picture.getPixelAt (x, y).getBrightness() < cream.getBrightness() - 0.15f; };

        int runs = 0, rows = 0;
        bool inRun = false;
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            bool any = false;
            for (int y = 0; y < picture.getHeight() && ! any; ++y)
                any = inked (x, y);
            runs += any && ! inRun ? 1 : 0;
            inRun = any;
        }
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            bool any = false;
            for (int x = 0; x < picture.getWidth() && ! any; ++x)
                any = inked (x, y);
            rows += any ? 1 : 0;
        }

        if (FaceTagline::fits ((float) width, 1.0f))
        {
            EXPECT_EQ (runs, 20) << width << ": a letter of the tagline is missing";
            EXPECT_GE (rows, 8) << width;
            ++shown;
        }
        else
        {
            EXPECT_EQ (runs, 0) << width << ": an illegible tagline is drawn";
            ++leftOut;
        }
        if (width == 972 || width == 2430)
            writePng (picture, "gnarler_tagline_" + juce::String (width) + ".png");
    }

    // The small windows leave it out; from the app's start size up it is drawn.
    EXPECT_GT (leftOut, 0);
    EXPECT_GT (shown, 0);
    EXPECT_TRUE (FaceTagline::fits (972.0f, 1.0f));
    EXPECT_FALSE (FaceTagline::fits (810.0f, 1.0f));
}

// The message that names a refused impulse response, after the drop-down's arrow stepped onto it, on the
// product's pictures at the app's start size and at the full design size: it stands alone, the drop-down
// closed, with its OK button whole. Written as build/gnarler_cabinet_error_<width>.png.
TEST (GnarlerRealArt, TheCabinetErrorIsNotCoveredByTheDropDown)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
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
