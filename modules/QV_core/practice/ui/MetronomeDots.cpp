/*
 * Draws a row of beat dots and keeps it centred for any shown count. The owner writes
 * numberOfVisibleDots or activeDotIndex and then calls refreshDotsVisibility or resetActiveDots,
 * since the fields alone change nothing on screen. Both walk all 13 dots, which exist from
 * construction and are only shown, hidden or relit. Clicks go back to the owner as the dot's
 * zero-based index, and no accent changes here.
 */
#include "modules/QV_core/practice/ui/MetronomeDots.h"

void MetronomeClickIndicator::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = floatBounds;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // The outer ring has radius 0.43 w plus half its 0.04 w stroke, 0.45 w in all, so it just
    // touches the bottom edge.
    const juce::Point<float> centre { x + 0.5f * w, y + h - 0.45f * w };
    const auto circle = [centre] (float diameter) {
        return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
    };
    const auto& c = *colours;
    const auto markColour = c[isDown ? 21u : isHighlighted ? 20u : 19u];

    if (isAccented)
    {
        juce::Path mark;
        mark.startNewSubPath (x + 0.4f * w, y + 0.03f * h);
        mark.lineTo (x + 0.6f * w, y + 0.13f * h);
        mark.lineTo (x + 0.4f * w, y + 0.23f * h);
        g.setColour (markColour);
        g.strokePath (mark, juce::PathStrokeType (0.03f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.drawEllipse (circle (0.86f * w), 0.04f * w);
    }

    if (isActive)
    {
        g.setColour (c[29]);
        g.fillEllipse (circle (0.70f * w));
        // The disc replaces the inner ring, while an accent's mark and outer ring are already
        // drawn and stay.
        return;
    }
    g.setColour (c[isAccented ? 22u : isDown ? 24u : isHighlighted ? 23u : 22u]);
    g.drawEllipse (circle (0.54f * w), 0.04f * w);
}

//==============================================================================
MetronomePopupDotsComponent::MetronomePopupDotsComponent()
{
    const auto& texts = names->accent;
    for (int i = 0; i < maxDots; ++i)
    {
        auto& dot = dotStorage[(size_t) i];
        dots[(size_t) i] = &dot;
        addChildComponent (dot);
        const auto suffix = " " + juce::String (i);
        qv::applyTexts (dot, { texts.name + suffix, texts.description + suffix, texts.helpText + suffix });
        dot.onClick = [this, i] { accentDotClicked (i); };
    }
    refreshDotsVisibility();
}

void MetronomePopupDotsComponent::resized()
{
    const auto w = floatBounds.getWidth(), h = floatBounds.getHeight();
    dotHeight = 0.95f * h;
    dotWidth = 0.68f * dotHeight;
    dotY = floatBounds.getY() + h / 2.0f - dotHeight / 2.0f;
    // The gap is sized for the full row: 1000 wide and 100 high gives dots 64.6 wide and gaps of
    // about 13.35. Fewer dots keep this gap and gather round the middle.
    dotGap = (w - (float) maxDots * dotWidth) / (float) (maxDots - 1);
    placeDots();
}

void MetronomePopupDotsComponent::placeDots()
{
    const auto n = numberOfVisibleDots;
    if (n < 1)
        return;
    const auto firstX = floatBounds.getX() + floatBounds.getWidth() / 2.0f - (float) n * dotWidth / 2.0f
                        - (float) (n - 1) * dotGap / 2.0f;
    for (int j = 0; j < juce::jmin (n, maxDots); ++j)
        dots[(size_t) j]->setBoundsFloat (firstX + (float) j * (dotWidth + dotGap), dotY, dotWidth, dotHeight);
}

void MetronomePopupDotsComponent::refreshDotsVisibility()
{
    for (int i = 0; i < maxDots; ++i)
        dots[(size_t) i]->setVisible (numberOfVisibleDots > i);
    placeDots();
}

void MetronomePopupDotsComponent::resetActiveDots()
{
    // The index is written back: with 4 beats left, a stored 5 becomes 0.
    if (activeDotIndex >= numberOfVisibleDots)
        activeDotIndex = 0;
    for (int i = 0; i < maxDots; ++i)
    {
        dots[(size_t) i]->isActive = i == activeDotIndex;
        dots[(size_t) i]->repaint();
    }
    repaint();
}

void MetronomePopupDotsComponent::setNoActiveDot()
{
    for (auto* dot : dots)
    {
        dot->isActive = false;
        dot->repaint();
    }
    repaint();
}
