/*
 * Builds the pan knob with its label and fixed size; the attachment keeps knob and parameter in
 * step.
 */
#include "dsp/utility/PannerComponent.h"

#include "dsp/base/ModulePanelControls.h"

namespace qv
{

PannerComponent::PannerComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& pan)
    : TessikProcessorModuleEditorBase (module),
      panAttachment (pan, panKnob)
{
    panel::addLabelledKnob (*this, panLabel, panKnob, "Pan", lookAndFeel);
    // Setting the size triggers resized(), so the knob is added first; its width becomes 200 / 2 =
    // 100.
    setSize (200, 200);
}

PannerComponent::~PannerComponent() = default;

void PannerComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PannerComponent::resized()
{
    panKnob.setBounds (panel::centredIn (getLocalBounds(), getWidth() / 2, 110));
}

} // namespace qv
