#pragma once

#include <JuceHeader.h>

namespace qv
{
/** How far the keys turn a knob, in the units of its value: the arrows one normal step, shift with an arrow
    a fine one, Page Up and Page Down a coarse one (a numbered mark of the printed scale). Unset (all 0), the
    knob keeps JUCE's own arrows, which move by the parameter's interval: a thousand presses across a 0 to 10
    knob that keeps hundredths. */
struct KeySteps
{
    double fine = 0.0;
    double normal = 0.0;
    double coarse = 0.0;

    bool isSet() const noexcept { return normal > 0.0; }
};

/** Moves the slider by the step its key asks for: up and right turn it clockwise, down and left back, whichever
    way its range runs (the pan knob's runs from +100 to -100). Arrows alone or with shift, the page keys
    alone; returns false, changing nothing, for any other key or modifier. The value is set with a synchronous
    change notification, as a drag sets it. */
bool stepByKey (juce::Slider& slider, const KeySteps& steps, const juce::KeyPress& key);
} // namespace qv
