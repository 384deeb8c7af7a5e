#pragma once

#include <JuceHeader.h>

namespace Quillnote
{

/**
    A constrainer for a window whose content has limits of its own: it hands the bounds, less an extra
    border (the window frame and title bar), to a wrapped constrainer and puts the border back around
    what that one allows. The edges the user is not dragging stay where they were.

    Without a wrapped constrainer it behaves as a plain ComponentBoundsConstrainer.
*/
class BorderedComponentBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** The constrainer of the content; may be null. */
    virtual juce::ComponentBoundsConstrainer* getWrappedConstrainer() const = 0;

    /** What lies between the constrained bounds and the content. */
    virtual juce::BorderSize<int> getAdditionalBorder() const = 0;

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop,
                      bool isStretchingLeft,
                      bool isStretchingBottom,
                      bool isStretchingRight) override;

    void resizeStart() override;
    void resizeEnd() override;
};

} // namespace Quillnote
