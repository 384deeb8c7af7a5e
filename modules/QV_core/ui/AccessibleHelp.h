#pragma once

#include <JuceHeader.h>

#include <memory>

namespace qv
{
/** Accessibility handlers for the kit's buttons, sliders, combo boxes, labels and text fields. JUCE's own
    handlers of these widgets answer a screen reader's question for help with the control's tooltip, and the
    kit's controls carry their help in Component::setHelpText and have no tooltips (nothing shows on hover):
    their help would never be heard. These speak like JUCE's (role, actions, state, title, value, text) but
    give the help text as help, and the tooltip only for a control without one. A combo box is announced by
    its title when it has one, its current item being its value. */
std::unique_ptr<juce::AccessibilityHandler> makeButtonHandler (juce::Button& button, juce::AccessibilityRole role);
std::unique_ptr<juce::AccessibilityHandler> makeSliderHandler (juce::Slider& slider);
std::unique_ptr<juce::AccessibilityHandler> makeComboBoxHandler (juce::ComboBox& comboBox);
std::unique_ptr<juce::AccessibilityHandler> makeLabelHandler (juce::Label& label);
std::unique_ptr<juce::AccessibilityHandler> makeTextEditorHandler (juce::TextEditor& editor);
} // namespace qv
