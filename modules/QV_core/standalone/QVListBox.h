#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"

/** A list box on the maker's dark rounded face, without a drawn outline: the outline thickness that its
    owner sets only keeps the rows off the rounded edges. */
class QVListBox : public juce::ListBox
{
public:
    QVListBox();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Where inside its whole-pixel bounds the owner placed the list (sub-pixel x and y offsets, float
        width and height); the owner writes it with the bounds, and only the face is drawn from it. */
    juce::Rectangle<float> floatBounds;

private:
    juce::SharedResourcePointer<QVColors> colours;
    bool contentUpdated = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVListBox)
};
