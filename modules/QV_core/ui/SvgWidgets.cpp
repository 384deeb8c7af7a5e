/*
 * Loads embedded SVGs by identifier and draws them as a toggle button or a plain clickable
 * picture. Each widget parses its drawings once, in its constructor, and owns them; painting only
 * picks one and stretches it over floatBounds. An identifier that gives no drawing leaves a null
 * pointer, which drawStretched skips, so the widget stays usable but blank.
 */
#include "modules/QV_core/ui/SvgWidgets.h"

#include "modules/QV_core/ui/ImageAssets.h"

namespace qv
{
std::unique_ptr<juce::Drawable> drawableFromResource (const juce::String& identifier)
{
    const RawData raw (identifier.toRawUTF8());
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    return juce::Drawable::createFromImageData (raw.data, (size_t) raw.size);
}

namespace
{
void drawStretched (juce::Graphics& g, juce::Drawable* drawable, juce::Rectangle<float> area)
{
    // stretchToFit fills the area without keeping the drawing's proportions.
    if (drawable != nullptr)
        drawable->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
}
} // namespace
} // namespace qv

SVGToggleButton::SVGToggleButton (juce::String name, const juce::String& normalSvg, const juce::String& hoverSvg)
    : QVTooltipConnectedToggleButton (name),
      normalDrawable (qv::drawableFromResource (normalSvg)),
      hoverDrawable (qv::drawableFromResource (hoverSvg))
{
    setName (name);
}

void SVGToggleButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    qv::drawStretched (g, (isHighlighted || isDown ? hoverDrawable : normalDrawable).get(), floatBounds);
}

SVGImage::SVGImage (juce::String name, const juce::String& svgResource)
    : FloatPrecisionComponent (name), svgDrawable (qv::drawableFromResource (svgResource))
{
}

void SVGImage::mouseUp (const juce::MouseEvent&)
{
    // onClick must always hold a callable, since calling an empty std::function throws; to disable
    // it, assign an empty lambda.
    onClick();
}

void SVGImage::paint (juce::Graphics& g)
{
    qv::drawStretched (g, svgDrawable.get(), floatBounds);
}
