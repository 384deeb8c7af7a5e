/*
 * Builds the editor under test and puts its processor into the channel or power state a test
 * needs.
 */
#include "ProductEditorTestHelpers.h"

namespace producteditortest
{
ProductFaceEditor::ProductFaceEditor (ToneDialProcessor& processor, Config config)
    : ToneDialEditorBaseType (processor, std::move (config),
                              std::make_unique<BypassButton<TonedialColors>> ("PowerSwitchOn_png", "PowerSwitchOff_png"),
                              std::make_unique<BypassLed> (juce::Image(), juce::Image(), juce::Image()))
{
    // Virtual calls made while the base is constructed miss this class's overrides, so lamps and
    // layout are applied again here.
    initLEDImageState();
    resized();
}

juce::Rectangle<float> placedRect (const juce::Component& component, const FloatPrecisionPositioner& positioner)
{
    // floatBounds is relative to the component's whole-pixel corner: x 0.4 in a component at 10
    // gives 10.4.
    return positioner.floatBounds.translated ((float) component.getX(), (float) component.getY());
}

void setChannelConfig (ToneDialProcessor& processor, int config)
{
    const auto channels = juce::AudioChannelSet::canonicalChannelSet (config == 0 ? 1 : 2);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    processor.setBusesLayout (layout);
    // Configurations 1 and 2 share the two-channel layout; this flag tells them apart.
    processor.setMonoOn (config != 1);
    processor.refreshChannelConfig();
}

void setPower (ToneDialProcessor& processor, bool on)
{
    // Despite the parameter's name, 1 means power on.
    processor.parameters.getParameter ("Bypass")->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace producteditortest
