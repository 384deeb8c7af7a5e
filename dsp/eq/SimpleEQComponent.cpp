/*
 * Builds the equaliser's developer panel, ties each control to a module-state property and places
 * the controls in a grid. The constructor does the pairing once; from then on values travel
 * through the panel bindings, so this code never touches filter settings itself. Three tables
 * drive it and are matched by position alone: the knob list, the toggle ids and the map from band
 * to knob indices. resized() goes through that map, so moving a row in the knob list means
 * changing the map as well.
 */
#include "dsp/eq/SimpleEQComponent.h"

#include "dsp/base/ModulePanelControls.h"
#include "dsp/eq/SimpleEQProcessor.h"

namespace qv
{

namespace
{
using KnobSetting = panel::PropertySlider;
using EQ = SimpleEQProcessor;

// Knobs in band order. Skewed ranges put a musically useful value at mid-travel; the double-click
// values are the module's own defaults.
const std::array<KnobSetting, SimpleEQComponent::numKnobs>& knobSettings()
{
    // Built on the first call, not at start-up: the Identifiers are statics of another source
    // file, and the order in which statics of different files are initialised is not fixed. The
    // gain rows stop at -12 dB, though the processor itself accepts gains down to -100 dB.
    static const std::array<KnobSetting, SimpleEQComponent::numKnobs> settings { {
        { "Low Cut Freq", EQ::lowCutFreqId, 0.0, 500.0, 1.0, 0.0, 150.0 },
        { "Low Cut Q", EQ::lowCutQId, 0.3, 3.0, 0.01, 1.0, 1.0 },
        { "Low Shelf Freq", EQ::lowShelfFreqId, 20.0, 1000.0, 1.0, 200.0, 250.0 },
        { "Low Shelf Gain", EQ::lowShelfGainId, -12.0, 12.0, 0.1, 0.0 },
        { "Low Shelf Q", EQ::lowShelfQId, 0.18, 5.65, 0.01, 1.0, 1.0 },
        { "Low Mid Peak Freq", EQ::lowMidPeakFreqId, 20.0, 20000.0, 1.0, 500.0, 1000.0 },
        { "Low Mid Peak Gain", EQ::lowMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
        { "Low Mid Peak Q", EQ::lowMidPeakQId, 0.025, 40.0, 0.01, 1.0, 1.0 },
        { "Mid Mid Peak Freq", EQ::midMidPeakFreqId, 20.0, 20000.0, 1.0, 1000.0, 1000.0 },
        { "Mid Mid Peak Gain", EQ::midMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
        { "Mid Mid Peak Q", EQ::midMidPeakQId, 0.025, 40.0, 0.01, 1.0, 1.0 },
        { "High Mid Peak Freq", EQ::highMidPeakFreqId, 20.0, 20000.0, 1.0, 4000.0, 1000.0 },
        { "High Mid Peak Gain", EQ::highMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
        { "High Mid Peak Q", EQ::highMidPeakQId, 0.025, 40.0, 0.01, 1.0, 1.0 },
        { "High Shelf Freq", EQ::highShelfFreqId, 1000.0, 22000.0, 1.0, 8000.0, 5000.0 },
        { "High Shelf Gain", EQ::highShelfGainId, -12.0, 12.0, 0.1, 0.0 },
        { "High Shelf Q", EQ::highShelfQId, 0.18, 5.65, 0.01, 1.0, 1.0 },
        { "High Cut Freq", EQ::highCutFreqId, 1000.0, 22000.0, 1.0, 22000.0, 10000.0 },
        { "High Cut Q", EQ::highCutQId, 0.3, 3.0, 0.01, 1.0, 1.0 },
    } };
    return settings;
}

// In band order, the same order as bandKnobs, because the constructor and resized() index both by
// band.
const std::array<const juce::Identifier*, SimpleEQComponent::numBands>& toggleIds()
{
    static const std::array<const juce::Identifier*, SimpleEQComponent::numBands> ids {
        &EQ::lowCutOnId, &EQ::lowShelfOnId, &EQ::lowMidPeakOnId, &EQ::midMidPeakOnId,
        &EQ::highMidPeakOnId, &EQ::highShelfOnId, &EQ::highCutOnId
    };
    return ids;
}

// Where each band's knobs sit in the knob list; -1 for the cut bands' missing gain.
struct BandKnobs
{
    int frequency, gain, q;
};

// Band 1, for example, is { 2, 3, 4 }: low shelf frequency, gain and Q. Every index from 0 to 18
// occurs exactly once, so each knob gets its bounds in resized().
constexpr std::array<BandKnobs, SimpleEQComponent::numBands> bandKnobs { {
    { 0, -1, 1 }, { 2, 3, 4 }, { 5, 6, 7 }, { 8, 9, 10 }, { 11, 12, 13 }, { 14, 15, 16 }, { 17, -1, 18 },
} };
} // namespace

SimpleEQComponent::SimpleEQComponent (TessikProcessorModuleBase& module)
    : TessikProcessorModuleEditorBase (module)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& [label, slider] = knobs[i];
        const auto& setting = knobSettings()[i];

        addAndMakeVisible (label);
        label.setText (setting.text, juce::dontSendNotification);
        addAndMakeVisible (slider);
        panel::makeRotaryKnob (slider);
        panel::bindToProperty (slider, moduleState, setting);
        // An attached label sits above its slider and follows it when it moves, which is why
        // resized() places only the sliders.
        label.attachToComponent (&slider, false);

        label.setLookAndFeel (&lookAndFeel);
        slider.setLookAndFeel (&lookAndFeel);
    }

    for (size_t band = 0; band < toggles.size(); ++band)
    {
        auto& [label, button] = toggles[band];

        addAndMakeVisible (label);
        label.setText ("On", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::left);
        // Here true puts the label to the left of the button, so the layout must leave room on
        // that side.
        label.attachToComponent (&button, true);
        addAndMakeVisible (button);
        panel::bindToProperty (button, moduleState, *toggleIds()[band]);

        label.setLookAndFeel (&lookAndFeel);
        button.setLookAndFeel (&lookAndFeel);
    }

    // Comes last because it calls resized() at once, which lays out the controls set up above.
    setSize (1000, 600);
}

SimpleEQComponent::~SimpleEQComponent() = default;

void SimpleEQComponent::paint (juce::Graphics& g)
{
    // This asks for the panel's own look and feel; the lookAndFeel member is set only on the
    // labels, knobs and buttons.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SimpleEQComponent::resized()
{
    // A grid in whole pixels derived from the panel size; a panel too small for it gives empty or
    // negative knobs rather than a different arrangement.
    const int columnPitch = getWidth() / 8;
    // At the initial 1000 x 600 the column pitch is 125, the first column starts at 62, and the
    // rows start at 66, 266 and 466.
    const int firstColumn = getWidth() / 16;
    const int gainRowTop = getHeight() / 9;
    const int rowPitch = getHeight() / 3;

    for (int band = 0; band < numBands; ++band)
    {
        const int x = firstColumn + band * columnPitch;
        const auto& indices = bandKnobs[(size_t) band];

        // The cut bands have index -1 here; without the test it would become a huge array index.
        if (indices.gain >= 0)
            knobs[(size_t) indices.gain].slider.setBounds (x, gainRowTop, columnPitch - 10, columnPitch - 10);

        // For band 0 at the initial size this gives x = 105, y = 201, 105 x 50: below the gain
        // knob, which ends at 181, and above the frequency knob at 266. The 43 pixels between the
        // column start and the button are left for the "On" label.
        toggles[(size_t) band].button.setBounds ((band + 1) * columnPitch - 20, gainRowTop + rowPitch - 65, columnPitch - 20, 50);
        knobs[(size_t) indices.frequency].slider.setBounds (x, gainRowTop + rowPitch, columnPitch - 20, columnPitch - 20);
        knobs[(size_t) indices.q].slider.setBounds (x, gainRowTop + 2 * rowPitch, columnPitch - 24, columnPitch - 24);
    }
}

} // namespace qv
