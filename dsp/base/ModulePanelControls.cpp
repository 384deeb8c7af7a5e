/*
 * Configures, binds and places the sliders, toggles and labels of the developer panels. The
 * binding functions tie a control's value to a state property, and addLabelledKnob() combines the
 * label and knob helpers.
 */
#include "dsp/base/ModulePanelControls.h"

namespace qv::panel
{

void bindToProperty (juce::Slider& slider, juce::ValueTree& state, const PropertySlider& row)
{
    slider.setRange (row.minimum, row.maximum, row.step);

    // Needs the range set above, since the skew is computed from where the middle value lies
    // between its ends.
    if (row.midValue.has_value())
        slider.setSkewFactorFromMidPoint (*row.midValue);

    slider.setDoubleClickReturnValue (true, row.doubleClickValue);
    slider.getValueObject().referTo (state.getPropertyAsValue (row.property, nullptr));
}

void bindToProperty (juce::Button& toggle, juce::ValueTree& state, const juce::Identifier& property)
{
    // A plain juce::Button does not change its state when clicked, so nothing would reach the
    // property.
    toggle.setClickingTogglesState (true);
    toggle.getToggleStateValue().referTo (state.getPropertyAsValue (property, nullptr));
}

void makeRotaryKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
}

void attachCentredLabel (juce::Label& label, const juce::String& text, juce::Component& owner, bool onTheLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.attachToComponent (&owner, onTheLeft);
}

void addLabelledKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const juce::String& text,
                      juce::LookAndFeel& lookAndFeel)
{
    panel.addAndMakeVisible (label);
    attachCentredLabel (label, text, knob);
    // Neither control owns the look-and-feel, so it must outlive both.
    label.setLookAndFeel (&lookAndFeel);

    panel.addAndMakeVisible (knob);
    makeRotaryKnob (knob);
    knob.setLookAndFeel (&lookAndFeel);
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> cell, int width, int height)
{
    // Odd differences lose half a pixel: a width of 51 in a cell of 100 starts 24 from its left
    // edge.
    return { cell.getX() + (cell.getWidth() - width) / 2, cell.getY() + (cell.getHeight() - height) / 2, width, height };
}

} // namespace qv::panel
