/*
 * Checks the value popup, the sliders that show it, the caption labels and the names given to
 * screen readers. Text rules are tested by setting a label's fields, calling setValue and reading
 * valueText; looks are tested by painting into an image and sampling single pixels. The placement
 * test shares one popup label between three kinds of slider and compares its exact rectangle in
 * their common parent.
 */
#include "modules/QV_core/ui/AccessibleHelp.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Sliders.h"
#include "UiTestHelpers.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
// Compares channel by channel in steps of 8-bit colour, with the tolerance included. The channels
// widen to int before the subtraction, so a negative difference does not wrap round.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Returned by value without a copy or a move, because the returned temporary directly initialises
// the caller's variable.
QVSliderValueLabel makeLabel()
{
    return QVSliderValueLabel (juce::Colours::white, juce::Colours::black, juce::Colours::orange, 0.5f);
}
} // namespace

TEST (ValueLabel, FloorsToTheDecimalsWithoutBinaryFloatSlips)
{
    struct Case
    {
        float value, scale;
        int decimals;
        bool trim;
        const char* text;
    };
    // The text is floored towards minus infinity, so -1.234 becomes -1.24 and -0.001 becomes
    // -0.01. Values that are only off through float storage must not drop a step: 0.7f is slightly
    // below 0.7, and a bare floor of 6.9999999 would print 0.6. Trimming removes a single zero
    // after the point, so 0.100 becomes 0.10 and 5.0 becomes "5.", while 20 without decimals keeps
    // its zero.
    const Case cases[] = {
        { 0.5f, 1.0f, 2, true, "0.5" },    { 2.0f, 1.0f, 2, true, "2.0" },      { 1.239f, 1.0f, 2, true, "1.23" },
        { -1.234f, 1.0f, 2, true, "-1.24" }, { 0.7f, 1.0f, 1, true, "0.7" },     { -0.3f, 1.0f, 1, true, "-0.3" },
        { 0.3f, 2.0f, 2, true, "0.6" },    { 0.3f, 2.0f, 2, false, "0.60" },    { 5.0f, 1.0f, 1, true, "5." },
        { -12.0f, 1.0f, 1, false, "-12.0" }, { 20.0f, 1.0f, 0, true, "20" },     { 0.0f, 1.0f, 2, true, "0.0" },
        { -0.001f, 1.0f, 2, true, "-0.01" }, { 0.1f, 1.0f, 3, true, "0.10" },    { 123.456f, 1.0f, 2, false, "123.45" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " x " + juce::String (c.scale) + ", " + juce::String (c.decimals) + " decimals");
        // A fresh label for each case keeps settings from carrying over. The fields are set before
        // setValue, because the text is read straight after that call.
        auto label = makeLabel();
        label.valueScale = c.scale;
        label.numDecimals = c.decimals;
        label.trimTrailingZero = c.trim;
        label.setValue (c.value);
        EXPECT_EQ (label.valueText, c.text);
    }
}

TEST (ValueLabel, AFormatterMakesTheTextAndTheSuffixFollowsIt)
{
    auto label = makeLabel();
    // The formatter gets the value and the number of decimals: 0.25 x 100 with 0 decimals gives
    // "25%".
    label.valueFormatter = [] (float v, int decimals) { return juce::String (v * 100.0f, decimals) + "%"; };
    label.numDecimals = 0;
    label.setValue (0.25f);
    EXPECT_EQ (label.valueText, "25%");

    // An empty text leaves the suffix alone on the plate.
    label.valueFormatter = [] (float, int) { return juce::String(); };
    label.valueSuffix = " dB";
    label.setValue (1.0f);
    // valueText holds the formatter's text alone; the suffix is kept apart from it.
    EXPECT_EQ (label.valueText, "");
}

TEST (ValueLabel, PaintsAPlateWithARingAndHidesItselfAfter400ms)
{
    auto label = makeLabel();
    // With a height of 50 the ring lies between y = 3 and y = 7.5, so rows 1, 5 and 9 in the
    // middle column hit the outer plate, the ring and the inner plate.
    label.setBoundsFloat (0.0f, 0.0f, 88.0f, 50.0f);
    label.setValue (1.5f);
    const auto image = uitest::paintToImage (label);
    EXPECT_EQ (image.getPixelAt (44, 1), juce::Colours::black);   // outer plate
    EXPECT_EQ (image.getPixelAt (44, 5), juce::Colours::orange);  // ring between 0.06 h and 0.15 h
    EXPECT_EQ (image.getPixelAt (44, 9), juce::Colours::black);   // inner plate
    EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent());        // rounded corner

    // Scans the middle row for one bright pixel. Glyph shapes depend on the font, so no particular
    // position is expected to be lit.
    bool textDrawn = false;
    for (int x = 20; x < 68; ++x)
        textDrawn |= image.getPixelAt (x, 25).getBrightness() > 0.5f;
    EXPECT_TRUE (textDrawn);

    label.drawFrame = false;
    EXPECT_EQ (uitest::paintToImage (label).getPixelAt (44, 5), juce::Colours::black);

    label.setVisible (true);
    // The flag and the timer are set by hand, as a pending hide would have them. JUCE timers fire
    // from the message loop, so the test has to keep it running until the label has gone.
    label.hidePending = true;
    label.startTimer (400);
    testwait::pumpUntil ([&] { return ! label.isVisible(); });
    EXPECT_FALSE (label.isVisible());
    EXPECT_FALSE (label.hidePending);
}

TEST (Fader, TheHandleRunsFromEdgeToEdge)
{
    HorizontalFader fader;
    fader.setRange (-24.0, 12.0);
    // The half-pixel start places the fader from 0.5 to 200.5. The samples fit a handle about 20
    // wide: at the minimum 2 and 19 lie on it and 22 lies beyond; at the maximum 182 and 199 lie
    // on it and 179 lies before it.
    fader.setBoundsFloat (0.5f, 0.0f, 200.0f, 20.0f);
    const auto handle = getImageFromAssets ("FaderHandle").getPixelAt (0, 0);

    fader.setValue (-24.0);
    auto image = uitest::paintToImage (fader);
    EXPECT_TRUE (near (image.getPixelAt (2, 10), handle));
    EXPECT_TRUE (near (image.getPixelAt (19, 10), handle));
    EXPECT_TRUE (image.getPixelAt (22, 10).isTransparent());

    fader.setValue (12.0);
    image = uitest::paintToImage (fader);
    EXPECT_TRUE (near (image.getPixelAt (199, 10), handle));
    EXPECT_TRUE (near (image.getPixelAt (182, 10), handle));
    EXPECT_TRUE (image.getPixelAt (179, 10).isTransparent());
    EXPECT_TRUE (image.getPixelAt (100, 10).isTransparent()) << "the track belongs to the background";
}

TEST (SliderPopup, IsPlacedOverItsControl)
{
    // The parent is declared before the label and the controls, so they are destroyed first and
    // leave it while it still exists.
    juce::Component parent;
    auto label = makeLabel();
    parent.addChildComponent (label);
    label.labelWidth = 44.0f;
    label.labelHeight = 25.0f;
    label.labelLift = 5.0f;

    // The knob refers to this object as its look and feel, so it is declared first and outlives
    // the knob.
    juce::LookAndFeel_V4 look;
    PopupLabelSlider slider ("Gate Threshold");
    GenericKnob knob (look, "pan");
    HorizontalFader fader;

    struct Case
    {
        PopupLabelSlider* control;
        juce::Rectangle<float> expected; // the popup's exact rectangle in the parent
    };
    // Each control at (100.5, 200, 300, 40): X 100, Y 200, float offset x 0.5.
    const Case cases[] = {
        { &slider, { 250.0f - 22.0f, 185.0f - 25.0f, 44.0f, 25.0f } },               // factors 0.5, 0.25
        { &knob, { 100.0f + 300.0f * 0.53f - 22.0f, 200.0f + 4.8f - 5.0f - 25.0f, 44.0f, 25.0f } },
        { &fader, { 100.0f + 0.5f + 270.0f * 0.5f + 15.0f - 22.0f, 195.0f - 25.0f, 44.0f, 25.0f } },
    };
    // The table holds pointers, so factors set after it is built still apply when the loop places
    // the label.
    slider.valueLabelXFactor = 0.5f;
    slider.valueLabelYFactor = 0.25f;
    EXPECT_EQ (slider.getTitle(), "Gate Threshold");
    EXPECT_EQ (knob.getName(), "pan");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (&knob.getLookAndFeel(), &look);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control->getName());
        parent.addAndMakeVisible (*c.control);
        c.control->setRange (0.0, 1.0);
        c.control->setValue (0.5);
        c.control->setBoundsFloat (100.5f, 200.0f, 300.0f, 40.0f);
        c.control->valueLabel = &label;
        c.control->placeValueLabel();
        // Component positions are whole pixels, so the fraction lives in floatBounds. Adding the
        // two gives the exact rectangle in the parent, such as X = 228.5 for the fader.
        const auto placed = label.floatBounds + label.getPosition().toFloat();
        EXPECT_NEAR (placed.getX(), c.expected.getX(), 1e-3f);
        EXPECT_NEAR (placed.getY(), c.expected.getY(), 1e-3f);
        EXPECT_FLOAT_EQ (placed.getWidth(), 44.0f);
        EXPECT_FLOAT_EQ (placed.getHeight(), 25.0f);
    }
}

TEST (CaptionLabels, TakeTheirNameAndJustification)
{
    // Given only a text, this label derives its name from it: lower case plus "_label". The other
    // class takes name and text separately.
    HalcyraLabel fromText ("Gate settings", juce::Justification::centred);
    EXPECT_EQ (fromText.getName(), "gate settings_label");
    EXPECT_EQ (fromText.getText(), "Gate settings");
    EXPECT_EQ (fromText.getJustificationType(), juce::Justification::centred);

    UnidialLabel in ("Input Gain", "IN", juce::Justification::centredRight);
    EXPECT_EQ (in.getName(), "Input Gain");
    EXPECT_EQ (in.getText(), "IN");
    EXPECT_EQ (in.getJustificationType(), juce::Justification::centredRight);
}

TEST (NamedSliders, AreAnnouncedByTheirName)
{
    juce::LookAndFeel_V4 look;
    FloatPrecisionHorizontalSlider plain ("Threshold");
    PopupLabelSlider popup ("Gate Threshold");
    GenericKnob knob (look, "Pan");
    // The list type is spelled out because the three pointers have different types and a bare
    // brace list would not deduce one.
    for (juce::Slider* slider : std::initializer_list<juce::Slider*> { &plain, &popup, &knob })
    {
        EXPECT_EQ (slider->getTitle(), slider->getName());
        // What a screen reader is told: the kit's slider handler speaks the title.
        EXPECT_EQ (qv::makeSliderHandler (*slider)->getTitle(), slider->getName());
    }
    EXPECT_EQ (knob.getTitle(), "Pan");

    // An unnamed slider has no title until its owner gives it one.
    FloatPrecisionHorizontalSlider unnamed;
    EXPECT_TRUE (unnamed.getTitle().isEmpty());
}
