#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"

/**
    Look-and-feel for plain rotary knobs: a thin ring, an arc just outside it from the start of the
    travel to the value, and a dot that marks the value. The dot sits at half the ring radius on small
    knobs and moves outward as knobs grow, up to 0.9 of the radius, so it stays readable at any size.
    The indicator lights up while the mouse is over the knob or drags it.
*/
class GenericKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Ring in entry 18 of the table; arc, dot and thumb in entry 19 while the knob is under the mouse. */
    explicit GenericKnobLookAndFeel (Colors table);
    ~GenericKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericKnobLookAndFeel)
};
