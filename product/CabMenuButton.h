#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** The small cabinet button of the amplifier face: shows which cabinet the processor uses (0 first
    built-in, 1 none, 2 the user's impulse response, 3 second, 4 third), lit while hovered. The
    drop-down it opens lies over it as an invisible combo box, which forwards its hover here. */
class CabMenuButton : public FloatPrecisionComponent
{
public:
    CabMenuButton()
    {
        // The hovered icon comes before the normal one for the no-cabinet and the custom pairs.
        for (const auto* name : { "CAB_1_svg", "CAB_1_hover_svg", "CAB_2_svg", "CAB_2_hover_svg", "CAB_off_hover_svg",
                                  "CAB_off_svg", "CAB_IR_hover_svg", "CAB_IR_svg", "CAB_3_svg", "CAB_3_hover_svg" })
            icons.add (qv::drawableFromResource (name).release());
    }

    void mouseEnter (const juce::MouseEvent&) override { setHovered (true); }
    void mouseExit (const juce::MouseEvent&) override { setHovered (false); }

    /** As the pointer entering or leaving does (the drop-down over the button calls it too). */
    void setHovered (bool hovered)
    {
        if (cabValue == 2)
            hovered ? additionalOnMouseEnter() : additionalOnMouseExit();
        isHovered = hovered;
        repaint();
    }

    /** The icon index for a cabinet value and hover state; an unknown value shows the first cabinet. */
    static int iconIndex (int value, bool hovered) noexcept
    {
        static constexpr int normal[] = { 0, 5, 7, 2, 8 }, hover[] = { 1, 4, 6, 3, 9 };
        if (value < 0 || value > 4)
            return 0;
        return hovered ? hover[value] : normal[value];
    }

    void paint (juce::Graphics& g) override
    {
        const auto index = iconIndex (cabValue, isHovered);
        if (index >= icons.size())
        {
            juce::Logger::writeToLog ("CabMenuButton::paint: imgIndex out of bounds");
            return;
        }
        if (auto* icon = icons[index])
            icon->drawWithin (g, floatBounds, juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    std::function<void()> additionalOnMouseEnter = [] {};
    std::function<void()> additionalOnMouseExit = [] {};
    int cabValue = 0;
    bool isHovered = false;
    juce::OwnedArray<juce::Drawable> icons;
};
