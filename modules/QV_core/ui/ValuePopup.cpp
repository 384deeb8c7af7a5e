/*
 * Formats a control's value and paints it on the popup plate. setValue stores the finished text
 * and asks for a repaint, so paint does no formatting and only appends the suffix. The owner
 * starts the hide timer; its callback ends the pending state and hides the popup.
 */
#include "modules/QV_core/ui/ValuePopup.h"

#include <cmath>

QVSliderValueLabel::QVSliderValueLabel (juce::Colour text, juce::Colour fill, juce::Colour frame, float heightRatio)
    : fontHeightRatio (heightRatio), textColour (text), fillColour (fill), frameColour (frame)
{
}

juce::String QVSliderValueLabel::formatFloored (float value, float scale, int decimals, bool trimTrailingZero)
{
    decimals = juce::jlimit (0, 9, decimals);
    const double steps = std::pow (10.0, decimals);
    // 0.7f at two decimals gives 69.9999988, plus 0.001 floors to 70, so the text is "0.70" before
    // trimming. Negative values floor away from zero: -0.255 shows "-0.26".
    const double floored = std::floor ((double) value * (double) scale * steps + 1.0e-3);
    // NaN, infinity and counts too large for the 64-bit conversion below take JUCE's plain number
    // text instead.
    if (! std::isfinite (floored) || std::abs (floored) > 9.0e15)
        return juce::String ((double) value * (double) scale);

    const auto count = (juce::int64) floored;
    // The sign is written apart from the digits because the whole part alone can lose it: -25
    // hundredths has a whole part of 0 but must read "-0.25".
    const auto magnitude = (juce::uint64) (count < 0 ? -count : count);
    const auto whole = magnitude / (juce::uint64) steps;
    auto text = juce::String (count < 0 ? "-" : "") + juce::String (whole);
    if (decimals > 0)
        text << "." << juce::String (magnitude % (juce::uint64) steps).paddedLeft ('0', decimals);

    // One trailing zero of the decimals goes ("0.50" shows "0.5", "2.00" "2.0"); a whole number
    // without decimals keeps its digits.
    if (trimTrailingZero && decimals > 0 && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return text;
}

void QVSliderValueLabel::setValue (float value)
{
    valueText = valueFormatter ? valueFormatter (value, numDecimals) : formatFloored (value, valueScale, numDecimals, trimTrailingZero);
    repaint();
}

void QVSliderValueLabel::timerCallback()
{
    // A JUCE timer repeats until stopped, and this one must fire once.
    stopTimer();
    hidePending = false;
    setVisible (false);
}

void QVSliderValueLabel::paint (juce::Graphics& g)
{
    const auto area = floatBounds;
    const float h = area.getHeight();
    const auto inset = [&area] (float amount) {
        // Capping the inset at half of each side keeps a very small plate from being reduced past
        // nothing.
        return area.reduced (juce::jmin (amount, area.getWidth() / 2.0f), juce::jmin (amount, area.getHeight() / 2.0f));
    };

    g.setColour (fillColour);
    g.fillRoundedRectangle (area, 0.288f * h);
    if (drawFrame)
    {
        // The ring is what the second, smaller plate leaves uncovered: at a height of 20 the
        // insets are 1.2 and 3, so it is 1.8 thick.
        g.setColour (frameColour);
        g.fillRoundedRectangle (inset (0.06f * h), 0.216f * h);
        g.setColour (fillColour);
        g.fillRoundedRectangle (inset (0.15f * h), 0.18f * h);
    }

    g.setColour (textColour);
    g.setFont ((*fonts)[0].withHeight (fontHeightRatio * h));
    g.drawText (valueText + valueSuffix, area, juce::Justification::centred, true);
}
