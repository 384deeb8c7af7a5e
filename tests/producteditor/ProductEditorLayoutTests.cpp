/*
 * Checks where the editor puts its parts, when it rescales its pictures and what ends up on
 * screen. Most layout numbers are given for the 2430 x 1740 design canvas, where the scale is 1
 * and a rectangle can be read off directly. The snapshot test at the end uses the starting width
 * of 810 instead and compares painted pixels with the same canvas rectangles scaled down. Channel
 * counts reach the layout through guiState, whose changes place the meters again.
 */
#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"
#include "common/Screen.h"

using namespace producteditortest;

namespace
{
void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h, const char* what)
{
    // Adds the part's name to a failure, since otherwise every rectangle would report the same
    // lines.
    SCOPED_TRACE (what);
    // The expected values are written with two decimals, so a small deviation has to be allowed.
    constexpr float tolerance = 0.02f;
    EXPECT_NEAR (actual.getX(), x, tolerance);
    EXPECT_NEAR (actual.getY(), y, tolerance);
    EXPECT_NEAR (actual.getWidth(), w, tolerance);
    EXPECT_NEAR (actual.getHeight(), h, tolerance);
}

// Sets the channel count and the mono mode together, so that the two never contradict each other:
// stereo gives 2 and false, mono gives 1 and true.
void stereoInput (ToneDialProcessor& processor, bool stereo)
{
    processor.guiState.setProperty (TessikProcessorBase::numInputChannelsId, stereo ? 2 : 1, nullptr);
    processor.guiState.setProperty (TessikProcessorBase::monoInputModeId, ! stereo, nullptr);
}
} // namespace

TEST (ProductEditorLayout, TheDesignCanvasPlacesTheFlatControls)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    stereoInput (*plugin, true);
    // At this size one canvas unit is one pixel, so the expected values below need no conversion.
    editor.setSize (2430, 1740);
    ASSERT_EQ (editor.getWidth(), 2430);
    EXPECT_EQ (plugin.processor->uiWidth.load(), 2430);

    expectRect (placedRect (editor.cabMenuButton, editor.cabMenuButton), 2154.87f, 1610.11f, 88.56f, 82.30f, "cab button");
    expectRect (placedRect (editor.irComboBox, editor.irComboBox), 2154.87f, 1610.11f, 88.56f, 82.30f, "combobox");
    expectRect (placedRect (editor.menuButton, editor.menuButton), 2276.02f, 1605.15f, 98.97f, 92.22f, "menu button");
    expectRect (placedRect (editor.inputMeterL, editor.inputMeterL), 133.65f, 1648.35f, 434.97f, 10.44f, "input meter L");
    expectRect (placedRect (editor.inputMeterR, editor.inputMeterR), 133.65f, 1666.36f, 434.97f, 10.44f, "input meter R");
    // The output group repeats the input group a quarter of the width further right: 133.65 +
    // 607.5 = 741.15. The same shift holds for the labels and the faders.
    expectRect (placedRect (editor.outputMeterL, editor.outputMeterL), 741.15f, 1648.35f, 434.97f, 10.44f, "output meter L");
    expectRect (placedRect (editor.outputMeterR, editor.outputMeterR), 741.15f, 1666.36f, 434.97f, 10.44f, "output meter R");
    // The negative x is intended: the label's box is three times as wide as it is high and reaches
    // past the editor's left edge.
    expectRect (placedRect (editor.inputLabel, editor.inputLabel), -27.52f, 1636.03f, 148.77f, 49.59f, "IN label");
    expectRect (placedRect (editor.outputLabel, editor.outputLabel), 579.98f, 1636.03f, 148.77f, 49.59f, "OUT label");
    expectRect (placedRect (editor.inputFader, editor.inputFader), 117.64f, 1638.91f, 432.19f, 60.90f, "input fader");
    expectRect (placedRect (editor.outputFader, editor.outputFader), 725.14f, 1638.91f, 432.19f, 60.90f, "output fader");
    for (auto* label : { &editor.inputValueLabel, &editor.outputValueLabel, &editor.knobValueLabel })
    {
        EXPECT_NEAR (label->labelWidth, 139.34f, 0.02f);
        EXPECT_NEAR (label->labelHeight, 79.17f, 0.02f);
        // The lift is a fifth of the label's height: 79.17 / 5 = 15.83.
        EXPECT_NEAR (label->labelLift, 15.83f, 0.02f);
    }
    EXPECT_NEAR (editor.inputLabel.getFont().getHeight(), 49.59f, 0.02f);

    // The template's image places: power button and knob.
    expectRect (placedRect (*editor.powerButton, *editor.powerButton), 625.0f, 782.0f, 312.0f, 360.0f, "power");
    expectRect (placedRect (editor.mainKnob, editor.mainKnob), 1653.0f, 635.0f, 600.0f, 600.0f, "knob");

    // Only a shown error popup is placed: centred, 0.4 W by 0.192 W.
    const auto hiddenBounds = editor.fileTooLargePopup.floatBounds;
    editor.unsupportedFileTypePopup.setVisible (true);
    // Showing a popup does not change the editor's size, so the layout is run directly.
    editor.resized();
    // Width 0.4 x 2430 = 972 and height 0.192 x 2430 = 466.56. Centring gives x = (2430 - 972) / 2
    // = 729 and y = (1740 - 466.56) / 2 = 636.72.
    expectRect (placedRect (editor.unsupportedFileTypePopup, editor.unsupportedFileTypePopup), 729.0f, 636.72f, 972.0f, 466.56f, "popup");
    EXPECT_EQ (editor.fileTooLargePopup.floatBounds, hiddenBounds);

    // A mono input: one input meter, lower; a mono output sits at my - 0.5 mh.
    stereoInput (*plugin, false);
    plugin.processor->guiState.setProperty (TessikProcessorBase::numOutputChannelsId, 1, nullptr);
    // No layout call stands in between: changing the property alone has to hide the right meters
    // and move the left ones.
    EXPECT_FALSE (editor.inputMeterR.isVisible());
    EXPECT_FALSE (editor.outputMeterR.isVisible());
    EXPECT_NEAR (placedRect (editor.inputMeterL, editor.inputMeterL).getY(), 1657.02f, 0.02f);
    EXPECT_NEAR (placedRect (editor.outputMeterL, editor.outputMeterL).getY(), 1660.83f - 0.5f * 10.44f, 0.02f);
}

TEST (ProductEditorLayout, ResamplingRunsOnlyWhenWidthOrRetinaChanged)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    int passes = 0;
    // Set after construction, so a pass made for the starting width is not counted.
    editor.resamplingThread->onFinished = [&] { ++passes; };
    ASSERT_FALSE (editor.isRetina); // the test screen's scale is 1

    // The new width asks for one pass. The layout that follows at the same width must not add
    // another, so the count stays at 1.
    editor.setSize (972, 696);
    editor.placeComponents();
    // There is no wait before this check, so the pass and its callback have to be complete when
    // the layout call returns.
    EXPECT_EQ (passes, 1);
    for (auto* component : editor.resampledComponents)
        EXPECT_TRUE (component->resamplingFinished.load());

    // On a retina display the full pictures are drawn scaled: no pass.
    editor.isRetina = true;
    editor.placeComponents();
    EXPECT_EQ (passes, 1);

    // Back to a plain display at the same width: the retina state changed, so one pass.
    editor.isRetina = false;
    editor.placeComponents();
    EXPECT_EQ (passes, 2);

    // The power button's pictures are made half a percent larger than the rest.
    const auto scale = editor.background.uiScale.load();
    // 972 / 2430 = 0.4, which makes the power button's factor 0.402.
    EXPECT_DOUBLE_EQ (scale, 972.0 / 2430.0);
    EXPECT_DOUBLE_EQ (editor.powerButton->uiScale.load(), scale * 1.005);
    EXPECT_DOUBLE_EQ (editor.switch2->uiScale.load(), scale);
    EXPECT_EQ (editor.background.getResampledImages()[0]->getWidth(), 972);
}

namespace
{
bool near (juce::Colour a, juce::Colour b)
{
    // Adds up the differences of the three channels and ignores alpha. Differences of 4, 4 and 3
    // give 11 and still match, while 4, 4 and 4 give 12 and do not.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 12;
}

/** The span of pixels of that colour along a row and a column through the rectangle's centre. */
juce::Rectangle<int> colourBox (const juce::Image& image, juce::Rectangle<float> around, juce::Colour colour)
{
    const auto cx = (int) around.getCentreX(), cy = (int) around.getCentreY();
    // All four edges start at the centre pixel and move outwards while the next pixel still
    // matches. Looking one pixel ahead, with the image border tested first, keeps every read
    // inside the image.
    int left = cx, right = cx, top = cy, bottom = cy;
    while (left > 0 && near (image.getPixelAt (left - 1, cy), colour)) --left;
    while (right < image.getWidth() - 1 && near (image.getPixelAt (right + 1, cy), colour)) ++right;
    while (top > 0 && near (image.getPixelAt (cx, top - 1), colour)) --top;
    while (bottom < image.getHeight() - 1 && near (image.getPixelAt (cx, bottom + 1), colour)) ++bottom;
    // Both end pixels belong to the span, hence the + 1: from 758 to 790 is 33 pixels.
    return { left, top, right - left + 1, bottom - top + 1 };
}
} // namespace

TEST (ProductEditorSnapshot, PicturesSitInTheirScaledRectangles)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    ASSERT_EQ (editor.getWidth(), 810);
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // One third, so the menu button's canvas x of 2276.02 is expected near 758.67.
    const float s = 810.0f / 2430.0f;
    const auto background = snapshot.getPixelAt (400, 20);
    EXPECT_NE (background, juce::Colours::black); // the rescaled background is drawn

    struct Case
    {
        const char* picture;
        juce::Rectangle<float> canvas;
    };
    for (const auto& c : { Case { "SettingsOff_svg", { 2276.02f, 1605.15f, 98.97f, 92.22f } },
                           Case { "CAB_1_svg", { 2154.87f, 1610.11f, 88.56f, 82.30f } } })
    {
        SCOPED_TRACE (c.picture);
        const auto expected = c.canvas * s;
        // Each test picture is one flat colour of its own, unlike the background around it.
        const auto colour = snapshot.getPixelAt ((int) expected.getCentreX(), (int) expected.getCentreY());
        // Without a clear difference from the background the walk in colourBox would not stop at
        // the picture's edge.
        ASSERT_FALSE (near (colour, background));
        const auto box = colourBox (snapshot, expected, colour);
        // The found box has whole-pixel edges while the scaled rectangle has fractions, so each
        // edge may be off by up to one pixel.
        EXPECT_NEAR ((float) box.getX(), expected.getX(), 1.0f);
        EXPECT_NEAR ((float) box.getRight(), expected.getRight(), 1.0f);
        EXPECT_NEAR ((float) box.getY(), expected.getY(), 1.0f);
        EXPECT_NEAR ((float) box.getBottom(), expected.getBottom(), 1.0f);
    }
}
