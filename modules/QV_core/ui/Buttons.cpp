/*
 * Paints two picture-driven controls and handles their clicks. The toggle picks one of four
 * pictures by its state, using the display-scaled copies once they are ready and the full-size
 * pictures until then or on a retina display. The knob turns a short click into one step and shows
 * the picture that belongs to its value.
 */
#include "modules/QV_core/ui/Buttons.h"

#include "modules/QV_core/ui/ResamplingThread.h"

PngToggleButton::PngToggleButton (const juce::String& buttonName, juce::Image on, juce::Image off, juce::Image disabledOn,
                                  juce::Image disabledOff)
    : QVTooltipConnectedToggleButton (buttonName),
      onImage (std::move (on)),
      offImage (std::move (off)),
      disabledOffImage (std::move (disabledOff)),
      disabledOnImage (std::move (disabledOn))
{
}

void PngToggleButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const bool on = getToggleState();
    const bool resampled = ! isRetina && resamplingFinished.load();
    auto& image = isEnabled() ? (on ? (resampled ? onImageResampled : onImage) : (resampled ? offImageResampled : offImage))
                              : (on ? (resampled ? disabledOnImageResampled : disabledOnImage)
                                    : (resampled ? disabledOffImageResampled : disabledOffImage));
    // A state without a picture, such as disabled when no disabled pictures were given, draws
    // nothing at all, paintExtra included.
    if (! image.isValid())
        return;

    if (resampled)
        simpleDrawResampled (g, image);
    else
        g.drawImage (image, floatBounds, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    paintExtra (g, isHighlighted, isDown);
}

void PngToggleButton::buttonStateChanged()
{
    if (getState() == juce::Button::buttonDown)
        hasBeenPressed = true;
}

void PngToggleButton::getResampledAssets()
{
    // Cleared first, so that painting falls back to the full-size pictures while the copies are
    // replaced.
    setResamplingFinished (false);
    const double scale = uiScale.load();
    const std::pair<juce::Image*, juce::Image*> pairs[] = {
        { &onImage, &onImageResampled },
        { &offImage, &offImageResampled },
        { &disabledOnImage, &disabledOnImageResampled },
        { &disabledOffImage, &disabledOffImageResampled },
    };
    for (auto [full, twin] : pairs)
        if (full->isValid())
            *twin = qv::resampleImage (*full, scale);
    setResamplingFinished (true);
}

FourPositionPngSwitchKnob::FourPositionPngSwitchKnob (juce::Image position1, juce::Image position2, juce::Image position3,
                                                      juce::Image position4)
{
    // Pointers, because a braced list of images would hold const copies that cannot be moved from.
    // The order of adding puts position n at index n - 1.
    for (auto* image : { &position1, &position2, &position3, &position4 })
        normalImages.add (new juce::Image (std::move (*image)));
    setRange (1.0, 4.0, 1.0);
}

void FourPositionPngSwitchKnob::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() || qv::isKitFilteredMouseEvent (e))
        return;

    juce::Slider::mouseUp (e);
    if (isEnabled() && valueLabel != nullptr)
        valueLabel->setVisible (false);

    // A release nearer to the press than 15% of the height counts as a click: under 6 pixels on a
    // knob 40 high. From 3 the step gives 4; from 4 it gives 5 % 5 = 0, which the slider's range
    // lifts to 1.
    if ((float) e.getDistanceFromDragStart() < 0.15f * floatBounds.getHeight())
        setValue (((int) getValue() + 1) % 5, juce::sendNotificationSync);
}

void FourPositionPngSwitchKnob::paint (juce::Graphics& g)
{
    if (! paintEnabled)
        return;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const int v = (int) getValue();
    // Value 3 shows picture 2; values outside 1 to 4 get the first or last picture.
    paintAssetImage (g, v < 1 ? 0 : juce::jmin (v, 4) - 1, floatBounds);
}
