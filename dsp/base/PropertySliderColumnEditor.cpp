/*
 * Builds one label and slider per setting, binds each slider to its property in the module state,
 * and stacks them all in a centred column. The constructor creates the rows, and resized() places
 * them again whenever the size changes.
 */
#include "dsp/base/PropertySliderColumnEditor.h"

PropertySliderColumnEditor::PropertySliderColumnEditor (TessikProcessorModuleBase& module,
                                                        std::initializer_list<qv::panel::PropertySlider> settings)
    : TessikProcessorModuleEditorBase (module)
{
    for (const auto& setting : settings)
    {
        // Held by pointer because components cannot be moved when the vector grows.
        auto& row = *rows.emplace_back (std::make_unique<qv::panel::LabelledSlider>());

        addAndMakeVisible (row.label);
        row.label.setText (setting.text, juce::dontSendNotification);

        addAndMakeVisible (row.slider);
        row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
        qv::panel::bindToProperty (row.slider, moduleState, setting);

        row.label.setLookAndFeel (&lookAndFeel);
        row.slider.setLookAndFeel (&lookAndFeel);
    }

    // Comes after the loop because setSize() calls resized(), which places the rows that exist by
    // then.
    setSize (400, 300);
    setResizable (true, true);
}

PropertySliderColumnEditor::~PropertySliderColumnEditor() = default;

void PropertySliderColumnEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PropertySliderColumnEditor::resized()
{
    // The corner resizer is a child too, but it keeps to its corner: only the rows form the column.
    const int numControls = 2 * (int) rows.size();
    // Three rows at 400 x 300 make six controls, 240 high, starting at x 100 and y 30. Four rows
    // need 320, so y becomes -10 and both ends are clipped equally.
    const int x = (getWidth() - columnWidth) / 2;
    int y = (getHeight() - controlHeight * numControls) / 2;

    for (auto& row : rows)
    {
        for (juce::Component* control : { (juce::Component*) &row->label, (juce::Component*) &row->slider })
        {
            control->setBounds (x, y, columnWidth, controlHeight);
            y += controlHeight;
        }
    }
}
