/*
 * Sets up the kit's knob, fader and caption labels, and works out where the value popup of the
 * knob and the fader belongs. The popup base class calls the placeValueLabel overrides as the
 * popup comes up and as the value changes while it is visible. Both pass parent coordinates to
 * placeLabelAt, which reads valueLabel unchecked, so they test that pointer first.
 */
#include "modules/QV_core/ui/Sliders.h"

#include "modules/QV_core/ui/ImageAssets.h"

PopupLabelSlider::PopupLabelSlider (juce::String name) : PopupLabelSliderBase (name) {}

GenericKnob::GenericKnob (juce::LookAndFeel_V4& knobLook, juce::String name) : PopupLabelSlider (std::move (name))
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setLookAndFeel (&knobLook);
}

void GenericKnob::placeValueLabel()
{
    if (valueLabel != nullptr)
        placeLabelAt ((float) getX() + floatBounds.getWidth() * knobLabelXFactor,
                      (float) getY() + floatBounds.getHeight() * knobLabelYFactor);
}

bool GenericKnob::keyPressed (const juce::KeyPress& key)
{
    // Once keySteps is set, its answer is final: a key it turns down does not fall through to
    // JUCE's handling.
    if (keySteps.isSet())
        return qv::stepByKey (*this, keySteps, key);
    return juce::Slider::keyPressed (key);
}

HorizontalFader::HorizontalFader()
    : handleImage (getImageFromAssets ("FaderHandle")), hoverHandleImage (getImageFromAssets ("FaderHoverHandle"))
{
}

void HorizontalFader::paint (juce::Graphics& g)
{
    const auto p = (float) valueToProportionOfLength (getValue());
    const auto area = floatBounds;
    const float side = area.getHeight();
    // The handle travels the width less its own side, so it never leaves the area: 100 wide and 20
    // high at p = 0.5 puts it at 40 to 60.
    const juce::Rectangle<float> handle (area.getX() + (area.getWidth() - side) * p, area.getY(), side, side);

    const auto& image = isMouseOverOrDragging() ? hoverHandleImage : handleImage;
    if (image.isValid())
        g.drawImage (image, handle, juce::RectanglePlacement::stretchToFit);
}

void HorizontalFader::placeValueLabel()
{
    if (valueLabel == nullptr)
        return;
    const auto p = (float) valueToProportionOfLength (getValue());
    const float w = floatBounds.getWidth(), h = floatBounds.getHeight(), f = 0.75f * h;
    // The popup's centre runs on a handle of 0.75 of the height, so it matches the drawn handle's
    // centre only halfway: at 100 by 20 it goes from 7.5 to 92.5, the handle's from 10 to 90.
    placeLabelAt ((float) getX() + floatBounds.getX() + (w - f) * p + f / 2.0f + w * valueLabelXFactor,
                  (float) getY() - h * valueLabelYFactor);
}

HalcyraLabel::HalcyraLabel (juce::String name, juce::String text, juce::Justification textJustification)
    : FloatPrecisionLabel (name, text)
{
    setJustificationType (textJustification);
}

HalcyraLabel::HalcyraLabel (juce::String text, juce::Justification textJustification)
    : HalcyraLabel (text.toLowerCase() + "_label", text, textJustification)
{
}
