#pragma once

#include <JuceHeader.h>

#include "dsp/base/ModulePanelControls.h"
#include "dsp/base/TessikProcessorModuleEditorBase.h"

#include <memory>
#include <vector>

/**
    A developer panel made of one centred column of rows, each a label over a horizontal slider bound
    to a module-state property. The amplifier, cabinet-dynamics and cabinet panels are such columns.

    The column is 200 wide and every control 40 high; it stays centred whatever the size, so a panel
    smaller than the column simply clips it.
*/
class PropertySliderColumnEditor : public TessikProcessorModuleEditorBase
{
public:
    ~PropertySliderColumnEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int columnWidth = 200;
    static constexpr int controlHeight = 40;

protected:
    /** Builds the rows in order, then takes the default size 400 x 300 and becomes resizable. */
    PropertySliderColumnEditor (TessikProcessorModuleBase& module, std::initializer_list<qv::panel::PropertySlider> rows);

private:
    // Declared first so that it outlives the controls that point at it.
    juce::LookAndFeel_V4 lookAndFeel;
    std::vector<std::unique_ptr<qv::panel::LabelledSlider>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertySliderColumnEditor)
};
