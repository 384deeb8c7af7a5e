/*
 * Draws one bitmap from a component's two picture lists, choosing between the display-scaled copy
 * and the decoded image. Both paths ask canvasPlacementOf whether the image is a piece of a larger
 * canvas, and position it accordingly. The drawing itself goes through replaceable functions, so a
 * component can change it without touching the choice.
 */
#include "modules/QV_core/ui/ImageAssetComponent.h"

#include "modules/QV_core/ui/MappedImage.h"

void QVImageAssetComponent::paintAssetImage (juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    if (! isRetina && resamplingFinished.load())
    {
        // OwnedArray returns nullptr for an index out of range, so a short or empty list is
        // harmless here.
        if (auto* image = resampledImages[index]; image != nullptr && image->isValid())
            drawResampledPicture (g, *image);
        return;
    }

    if (auto* image = normalImages[index]; image != nullptr && image->isValid())
        drawDecodedPicture (g, *image, area);
}

void QVImageAssetComponent::drawResampledPicture (juce::Graphics& g, juce::Image& image)
{
    const auto placement = qv::canvasPlacementOf (image);
    if (! placement.isValid())
    {
        simpleDrawResampled (g, image);
        return;
    }
    // A piece of the scaled canvas goes where it stands on it.
    const juce::Graphics::ScopedSaveState state (g);
    // simpleDrawResampled draws at (0, 0) by default, so the origin moves instead.
    g.setOrigin (placement.position);
    simpleDrawResampled (g, image);
}

void QVImageAssetComponent::drawDecodedPicture (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area)
{
    const auto placement = qv::canvasPlacementOf (image);
    drawWithRect (g, image, placement.isValid() ? qv::pieceBoundsWithin (placement, image.getBounds(), area) : area);
}

FloatPrecisionImage::FloatPrecisionImage (juce::Image image)
{
    normalImages.add (new juce::Image (std::move (image)));
}

void FloatPrecisionImage::paint (juce::Graphics& g)
{
    paintAssetImage (g, 0, floatBounds);
}
