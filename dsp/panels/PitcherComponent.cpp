#include "dsp/panels/PitcherComponent.h"

#include "dsp/base/ModulePanelControls.h"

namespace qv
{

PitcherComponent::PitcherComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& pitch,
                                    juce::AudioParameterFloat& maxDelay, juce::AudioParameterChoice& windowFunction)
    : TessikProcessorModuleEditorBase (module),
      pitchAttachment (pitch, pitchKnob),
      maxDelayAttachment (maxDelay, maxDelayKnob),
      windowFunctionAttachment (windowFunction, windowFunctionBox)
{
    panel::addLabelledKnob (*this, pitchLabel, pitchKnob, "Pitch", lookAndFeel);
    panel::addLabelledKnob (*this, maxDelayLabel, maxDelayKnob, "Max Delay (ms)", lookAndFeel);

    addAndMakeVisible (windowFunctionLabel);
    panel::attachCentredLabel (windowFunctionLabel, "Window Function", windowFunctionBox);
    windowFunctionLabel.setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (windowFunctionBox);
    windowFunctionBox.setLookAndFeel (&lookAndFeel);
    windowFunctionBox.addItemList (windowFunction.choices, 1);

    // The attachment met an empty box when it was made; from here on it keeps the selection in step.
    windowFunctionBox.setSelectedId (windowFunction.getIndex() + 1, juce::dontSendNotification);

    setSize (200, 200);
}

PitcherComponent::~PitcherComponent() = default;

void PitcherComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PitcherComponent::resized()
{
    // At the default 200 x 200 the choice row takes the whole inner area and the knobs overlap it;
    // a developer widens the window to use it.
    auto inner = panel::centredIn (getLocalBounds(), getWidth() / 2, getHeight() / 2);
    const auto choiceRow = inner.removeFromBottom (juce::jmin (getHeight() / 2, 120));
    windowFunctionBox.setBounds (panel::centredIn (choiceRow, 140, 40));

    const auto pitchCell = inner.removeFromLeft (juce::jmin (getWidth() / 2, 100));
    pitchKnob.setBounds (panel::centredIn (pitchCell, 100, 100));
    maxDelayKnob.setBounds (panel::centredIn (inner, 100, 100));
}

} // namespace qv
