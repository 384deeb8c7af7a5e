#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "modules/QV_core/ui/Buttons.h"
#include "modules/QV_core/ui/ColourSchemes.h"

namespace qv
{
/** Parses the embedded SVG with this exact identifier; nullptr when there is none or it does not parse.
    Not cached: each widget keeps its own drawing. */
std::unique_ptr<juce::Drawable> drawableFromResource (const juce::String& identifier);
} // namespace qv

/** A toggle drawn from two vector drawings, the hover one while the mouse is over it or it is down; both
    are stretched into the exact float rectangle, so they stay sharp at any display scale. */
class SVGToggleButton : public QVTooltipConnectedToggleButton
{
public:
    SVGToggleButton (juce::String name, const juce::String& normalSvg, const juce::String& hoverSvg);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    std::unique_ptr<juce::Drawable> normalDrawable, hoverDrawable;
};

/** The menu button, with a red notification dot when the news check found news. A press with ctrl held
    runs onMouseDownExtra but is no click. */
template <typename Scheme>
class MenuButton : public SVGToggleButton
{
public:
    MenuButton() : SVGToggleButton ("Menu", "SettingsOff_svg", "SettingsHover_svg") {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        onMouseDownExtra();
        if (! e.mods.isCtrlDown())
            juce::Button::mouseDown (e);
    }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        SVGToggleButton::paintButton (g, isHighlighted, isDown);
        if (! showNotificationDot)
            return;
        const float d = 0.18f * floatBounds.getHeight();
        g.setColour ((*colours)[78]);
        g.fillEllipse (floatBounds.getX() + 0.7f * d, floatBounds.getY() + 0.7f * d, d, d);
    }

    std::function<void()> onMouseDownExtra = [] {};
    bool showNotificationDot = false;

private:
    juce::SharedResourcePointer<Scheme> colours;
};

/** A clickable drawing without button behaviour: onClick runs on every release that follows a press
    on it, wherever the release is. */
class SVGImage : public FloatPrecisionComponent
{
public:
    SVGImage (juce::String name, const juce::String& svgResource);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick = [] {};
    std::unique_ptr<juce::Drawable> svgDrawable;
};
