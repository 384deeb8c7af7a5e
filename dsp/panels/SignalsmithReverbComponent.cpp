/*
 * Builds and lays out a two-knob panel. The attachments tie each knob to its parameter before the
 * constructor body labels it, and the closing setSize leads to resized(), which stacks the knobs
 * with Wet above Max Wet.
 */
#include "dsp/panels/SignalsmithReverbComponent.h"

#include "dsp/base/ModulePanelControls.h"

namespace qv
{

SignalsmithReverbComponent::SignalsmithReverbComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& wet,
                                                        juce::AudioParameterFloat& maxWet)
    : TessikProcessorModuleEditorBase (module),
      wetAttachment (wet, wetKnob),
      maxWetAttachment (maxWet, maxWetKnob)
{
    panel::addLabelledKnob (*this, wetLabel, wetKnob, "Wet", lookAndFeel);
    panel::addLabelledKnob (*this, maxWetLabel, maxWetKnob, "Max Wet", lookAndFeel);
    setSize (200, 400);
}

SignalsmithReverbComponent::~SignalsmithReverbComponent() = default;

void SignalsmithReverbComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SignalsmithReverbComponent::resized()
{
    auto area = getLocalBounds();
    // At the default 200 x 400 each half is 200 x 200; what removeFromTop leaves in area is the
    // lower one.
    const auto top = area.removeFromTop (getHeight() / 2);
    wetKnob.setBounds (panel::centredIn (top, getWidth() / 2, 110));
    maxWetKnob.setBounds (panel::centredIn (area, getWidth() / 2, 110));
}

} // namespace qv
