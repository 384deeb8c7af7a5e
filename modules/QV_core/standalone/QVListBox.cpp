#include "modules/QV_core/standalone/QVListBox.h"

QVListBox::QVListBox() : juce::ListBox ({}, nullptr) {}

void QVListBox::paint (juce::Graphics& g)
{
    // A list whose model was set before it had a size may not have built its rows yet.
    if (! contentUpdated)
    {
        contentUpdated = true;
        updateContent();
    }

    g.fillAll ((*colours)[1]);
    g.setColour ((*colours)[3]);
    g.fillRoundedRectangle (floatBounds, 0.01f * floatBounds.getWidth());
}

void QVListBox::paintOverChildren (juce::Graphics&) {}
