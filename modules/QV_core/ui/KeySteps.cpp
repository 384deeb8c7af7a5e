/*
 * Turns a key press into one move of a slider: modifiers and key code choose the step and its
 * direction, the way the range runs fixes the sign, and the clamped value is set on the slider.
 * MainKnob::keyPressed calls it when the knob has steps.
 */
#include "modules/QV_core/ui/KeySteps.h"

namespace qv
{
bool stepByKey (juce::Slider& slider, const KeySteps& steps, const juce::KeyPress& key)
{
    if (! steps.isSet())
        return false;

    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    const bool arrowUp = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const bool arrowDown = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    const bool pageUp = code == juce::KeyPress::pageUpKey, pageDown = code == juce::KeyPress::pageDownKey;

    double step = 0.0, turn = 0.0;
    if (arrowUp || arrowDown)
    {
        // Without a fine step, shift and an arrow move a normal one.
        step = mods.isShiftDown() && steps.fine > 0.0 ? steps.fine : steps.normal;
        turn = arrowUp ? 1.0 : -1.0;
    }
    else if ((pageUp || pageDown) && ! mods.isShiftDown() && steps.coarse > 0.0)
    {
        step = steps.coarse;
        turn = pageUp ? 1.0 : -1.0;
    }
    else
        return false;

    // Clockwise is up the proportion of the range, which on a reversed range is down the value.
    const auto value = slider.getValue();
    const auto reversed = slider.valueToProportionOfLength (slider.getMaximum()) < slider.valueToProportionOfLength (slider.getMinimum());
    // With value 20 and a step of 5, the up key gives 25, or 15 on a reversed range. At an end the
    // clamp leaves the value where it is, yet the key still counts as used.
    const auto target = juce::jlimit (slider.getMinimum(), slider.getMaximum(), value + (reversed ? -turn : turn) * step);
    slider.setValue (target, juce::sendNotificationSync);
    return true;
}
} // namespace qv
