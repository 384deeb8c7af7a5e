#include "product/PanknobLookAndFeel.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
constexpr float scale = 10.0f;
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

/** The knob drawn ten times enlarged, so that its sub-pixel geometry can be read off whole pixels. */
juce::Image drawKnob (PanknobLookAndFeel& look, juce::Slider& slider, int width, int height, float position)
{
    return uitest::draw ((int) scale * width, (int) scale * height, [&] (juce::Graphics& g) {
        g.addTransform (juce::AffineTransform::scale (scale));
        look.drawRotarySlider (g, 0, 0, width, height, position, startAngle, endAngle, slider);
    });
}

juce::Colour at (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}
} // namespace

TEST (PanknobLookAndFeel, RingDotAndArcFollowTheKnobsSmallerHalf)
{
    PanknobLookAndFeel look (TonedialColors {});
    juce::Slider slider;
    slider.setLookAndFeel (&look);
    const juce::Colour grey (180, 180, 180);

    struct Case
    {
        int width, height;
    };
    // Both give R = 5: the halves 10 and 15 are taken in whole numbers before the 5 is taken off.
    for (const auto& c : { Case { 20, 20 }, Case { 21, 30 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto cx = scale * 0.5f * (float) c.width;
        const auto cy = scale * 0.5f * (float) c.height;

        const auto centred = drawKnob (look, slider, c.width, c.height, 0.5f);
        uitest::keepPicture (centred, "pan_centred_" + juce::String (c.width));
        // Ring of radius 6.5, line 1.2.
        EXPECT_EQ (at (centred, cx + scale * 6.5f, cy), grey);
        EXPECT_EQ (at (centred, cx, cy + scale * 6.5f), grey);
        EXPECT_EQ (at (centred, cx + scale * 5.5f, cy).getAlpha(), 0);
        EXPECT_EQ (at (centred, cx + scale * 7.5f, cy).getAlpha(), 0);
        // Dot of radius 1.25 at 4.75 straight up; no arc when centred.
        EXPECT_EQ (at (centred, cx, cy - scale * 4.75f), grey);
        EXPECT_EQ (at (centred, cx, cy - scale * 4.75f + scale * 1.0f), grey);
        EXPECT_EQ (at (centred, cx, cy - scale * 4.75f + scale * 1.6f).getAlpha(), 0);
        EXPECT_EQ (at (centred, cx - scale * 9.0f, cy).getAlpha(), 0);
        EXPECT_EQ (at (centred, cx, cy - scale * 9.0f).getAlpha(), 0);

        // Hard left: an arc of radius 9 from the start angle over the left half to the top.
        const auto left = drawKnob (look, slider, c.width, c.height, 0.0f);
        uitest::keepPicture (left, "pan_left_" + juce::String (c.width));
        EXPECT_GT (at (left, cx - scale * 9.0f, cy).getAlpha(), 0);
        EXPECT_EQ (at (left, cx + scale * 9.0f, cy).getAlpha(), 0);
        EXPECT_EQ (at (left, cx, cy - scale * 4.75f).getAlpha(), 0) << "the dot has moved";
    }

    // A colour set on the slider itself wins over the look's.
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::red);
    const auto red = drawKnob (look, slider, 20, 20, 0.5f);
    EXPECT_EQ (at (red, 100.0f + scale * 6.5f, 100.0f), juce::Colours::red);
    slider.setLookAndFeel (nullptr);
}

TEST (PanknobLookAndFeel, ColoursComeFromTheTableMadeOpaque)
{
    TonedialColors table;
    table[18] = juce::Colour (0x80B4B4B4);
    table[19] = juce::Colour (0x10EEEEEE);
    PanknobLookAndFeel look (table);
    EXPECT_EQ (look.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xFFB4B4B4));
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), juce::Colour (0xFFEEEEEE));
    EXPECT_EQ (look.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xFFEEEEEE));
}
