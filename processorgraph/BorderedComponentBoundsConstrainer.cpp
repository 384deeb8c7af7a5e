/*
 * Limits a window's size by the rules of its content. checkBounds takes the border off both the
 * requested and the previous bounds, lets the wrapped constrainer adjust the inner rectangle, adds
 * the border again and then anchors the result. The wrapped constrainer is fetched anew on each
 * call, so it may change or become null between calls.
 */
#include "processorgraph/BorderedComponentBoundsConstrainer.h"

namespace Quillnote
{

void BorderedComponentBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                      const juce::Rectangle<int>& previousBounds,
                                                      const juce::Rectangle<int>& limits,
                                                      bool isStretchingTop,
                                                      bool isStretchingLeft,
                                                      bool isStretchingBottom,
                                                      bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits,
                                                 isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getAdditionalBorder();
    // Kept because bounds is overwritten below, and its position still applies on an axis where
    // neither edge, or both, are being stretched.
    const auto requested = bounds;

    auto inner = border.subtractedFrom (bounds);
    wrapped->checkBounds (inner, border.subtractedFrom (previousBounds), limits,
                          isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);

    // The wrapped constrainer only decides the size; the window keeps the edges that are not dragged.
    bounds = border.addedTo (inner).withPosition (requested.getPosition());

    // Dragging the top pins the previous bottom: with a bottom at 400 and an allowed height of
    // 250, the top lands at 150 whatever was requested. Without this, a refused size would push
    // the window along instead of stopping the edge.
    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withY (previousBounds.getBottom() - bounds.getHeight());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds = bounds.withY (previousBounds.getY());

    // The same anchoring sideways, decided separately so that a corner drag pins both opposite
    // edges.
    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withX (previousBounds.getRight() - bounds.getWidth());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds = bounds.withX (previousBounds.getX());
}

void BorderedComponentBoundsConstrainer::resizeStart()
{
    // The start and end of a drag are passed on so that a wrapped constrainer that prepares or
    // finishes work around a resize still gets both calls.
    if (auto* wrapped = getWrappedConstrainer())
        wrapped->resizeStart();
}

void BorderedComponentBoundsConstrainer::resizeEnd()
{
    if (auto* wrapped = getWrappedConstrainer())
        wrapped->resizeEnd();
}

} // namespace Quillnote
