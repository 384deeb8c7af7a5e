#pragma once

#include <JuceHeader.h>

#include <optional>

/** The few steps every module developer panel repeats when it builds and places its controls. */
namespace qv::panel
{

/** A control with the label that names it. */
struct LabelledSlider
{
    juce::Label label;
    juce::Slider slider;
};

struct LabelledToggle
{
    juce::Label label;
    juce::ToggleButton button;
};

/** A slider bound to one module-state property. */
struct PropertySlider
{
    const char* text;
    const juce::Identifier& property;
    double minimum;
    double maximum;
    double step;
    double doubleClickValue;
    /** The value at mid-travel of a skewed range; none for a linear one. */
    std::optional<double> midValue = std::nullopt;
};

/** Range, step, skew and double-click value of the row, then the binding to the property (no undo
    manager, asynchronous updates). Binding last means a stored value outside the range or between
    the steps is snapped by the slider and written back, so module and panel agree from the start. */
void bindToProperty (juce::Slider& slider, juce::ValueTree& state, const PropertySlider& row);

/** The toggle's state follows the boolean property and clicking it writes the property. */
void bindToProperty (juce::Button& toggle, juce::ValueTree& state, const juce::Identifier& property);

/** Rotary knob dragged vertically, with an editable 50 x 20 value box below it. */
void makeRotaryKnob (juce::Slider& knob);

/** Sets the label's text (silently) and centres it; the label is kept above `owner`, or on its left. */
void attachCentredLabel (juce::Label& label, const juce::String& text, juce::Component& owner, bool onTheLeft = false);

/** Adds a rotary knob with its centred label above it to the panel, both drawn by `lookAndFeel`. */
void addLabelledKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const juce::String& text,
                      juce::LookAndFeel& lookAndFeel);

/** A width x height box centred in the cell; may stick out of a cell that is too small for it. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> cell, int width, int height);

} // namespace qv::panel
