#include "dsp/base/GenericKnobLookAndFeel.h"

GenericKnobLookAndFeel::GenericKnobLookAndFeel (Colors table)
{
    setColour (juce::Slider::thumbColourId, table[19]);
    setColour (juce::Slider::rotarySliderFillColourId, table[19]);
    setColour (juce::Slider::rotarySliderOutlineColourId, table[18]);
}

GenericKnobLookAndFeel::~GenericKnobLookAndFeel() = default;

namespace
{
/** Where the value dot sits, as a share of the ring radius, on a knob of radius R: inward on small
    knobs, outward on large ones. */
float dotDistanceFactor (float radius) noexcept
{
    return juce::jlimit (0.5f, 0.9f, 0.5f + (radius - 20.0f) * 0.4f / 40.0f);
}
} // namespace

void GenericKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 5);
    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto ringRadius = radius + 1.5f;

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    g.setColour (outline);
    g.drawEllipse (centreX - ringRadius, centreY - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 1.2f);

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    g.setColour (slider.isMouseOverOrDragging() ? slider.findColour (juce::Slider::thumbColourId) : outline);

    // Angles run clockwise from twelve o'clock, hence the quarter turn back for cos/sin.
    const auto dotDistance = dotDistanceFactor (radius) * ringRadius;
    const auto dotRadius = 0.25f * radius;
    const auto dotX = centreX + dotDistance * std::cos (angle - juce::MathConstants<float>::halfPi);
    const auto dotY = centreY + dotDistance * std::sin (angle - juce::MathConstants<float>::halfPi);
    g.fillEllipse (dotX - dotRadius, dotY - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);

    juce::Path arc;
    arc.addCentredArc (centreX, centreY, radius + 4.0f, radius + 4.0f, 0.0f, rotaryStartAngle, angle, true);
    g.strokePath (arc, juce::PathStrokeType (1.0f));
}
