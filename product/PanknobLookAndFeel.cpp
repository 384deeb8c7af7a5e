/*
 * Draws a rotary slider from plain shapes: a ring, a dot at the value's angle and an arc to
 * mid-travel. The constructor stores the colours that the drawing later looks up through the
 * slider.
 */
#include "product/PanknobLookAndFeel.h"

#include <cmath>

PanknobLookAndFeel::PanknobLookAndFeel (Colors table)
{
    setColour (juce::Slider::thumbColourId, table[19].withAlpha (1.0f));
    setColour (juce::Slider::rotarySliderOutlineColourId, table[18].withAlpha (1.0f));
    setColour (juce::Slider::rotarySliderFillColourId, table[19].withAlpha (1.0f));
}

void PanknobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The 5 pixels leave room for the outer arc: in a 40 by 40 area the radius is 15, the ring
    // 16.5 and the arc 19, inside the half width of 20.
    const auto radius = (float) (std::min (width / 2, height / 2) - 5);
    const auto cx = (float) x + 0.5f * (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    const auto ring = radius + 1.5f;
    g.setColour (outline);
    g.drawEllipse (cx - ring, cy - ring, 2.0f * ring, 2.0f * ring, 1.2f);

    const auto dotColour = slider.isMouseOverOrDragging() ? slider.findColour (juce::Slider::thumbColourId) : outline;
    const auto dot = 0.25f * radius;
    const auto distance = 0.65f * radius + 1.5f;
    g.setColour (dotColour);
    // JUCE's rotary angles run clockwise from twelve o'clock, hence sine for x and minus cosine
    // for y.
    g.fillEllipse (cx + distance * std::sin (angle) - dot, cy - distance * std::cos (angle) - dot, 2.0f * dot, 2.0f * dot);

    if (sliderPosProportional != 0.5f)
    {
        const auto middle = rotaryStartAngle + 0.5f * (rotaryEndAngle - rotaryStartAngle);
        const auto arcRadius = radius + 4.0f;
        juce::Path arc;
        arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, angle, middle, true);
        g.strokePath (arc, juce::PathStrokeType (1.0f));
    }
}
