#include "modules/QV_core/ui/ImageAssetComponent.h"

void QVImageAssetComponent::paintAssetImage (juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    if (! isRetina && resamplingFinished.load())
    {
        if (auto* image = resampledImages[index]; image != nullptr && image->isValid())
            simpleDrawResampled (g, *image);
        return;
    }

    if (auto* image = normalImages[index]; image != nullptr && image->isValid())
        drawWithRect (g, *image, area);
}

FloatPrecisionImage::FloatPrecisionImage (juce::Image image)
{
    normalImages.add (new juce::Image (std::move (image)));
}

void FloatPrecisionImage::paint (juce::Graphics& g)
{
    paintAssetImage (g, 0, floatBounds);
}
