#include "dsp/amp/AmpProcessorEditor.h"

#include "dsp/amp/AmpProcessor.h"

AmpProcessorEditor::AmpProcessorEditor (TessikProcessorModuleBase& module)
    : juce::AudioProcessorEditor (module),
      moduleState (module.getModuleState())
{
    setUpRow (clipperIn, "Clipper Input", AmpProcessor::ampClipperInId, AmpProcessor::defaultClipperInDb);
    setUpRow (clipperOut, "Clipper Output", AmpProcessor::ampClipperOutId, AmpProcessor::defaultClipperOutDb);
    setUpRow (ampOut, "Amp Output", AmpProcessor::ampDspOutId, AmpProcessor::defaultDspOutDb);
    setSize (420, 130);
}

AmpProcessorEditor::~AmpProcessorEditor() = default;

void AmpProcessorEditor::setUpRow (Row& row, const juce::String& name, const juce::Identifier& property, double defaultValue)
{
    row.label.setText (name, juce::dontSendNotification);
    row.label.attachToComponent (&row.slider, true);
    row.slider.setRange (-6.0, 6.0, 0.1);
    row.slider.setDoubleClickReturnValue (true, defaultValue);
    row.slider.setTextValueSuffix (" dB");
    row.slider.getValueObject().referTo (moduleState.getPropertyAsValue (property, nullptr));
    addAndMakeVisible (row.slider);
}

void AmpProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AmpProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    area.removeFromLeft (100);
    const int rowHeight = area.getHeight() / 3;
    for (auto* row : { &clipperIn, &clipperOut, &ampOut })
        row->slider.setBounds (area.removeFromTop (rowHeight).reduced (0, 4));
}
