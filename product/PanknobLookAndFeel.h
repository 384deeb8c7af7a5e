#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"

/** The product's small pan knob, drawn instead of a film strip: a thin ring, a dot pointing at the value,
    and an arc from the value back to the centre, so that a centred pan shows no arc. Its colours are the
    slider colours it sets, so a colour set on the slider itself wins. Detach the slider before deleting it. */
class PanknobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PanknobLookAndFeel (Colors table);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
