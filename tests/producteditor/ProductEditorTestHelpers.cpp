#include "ProductEditorTestHelpers.h"

namespace producteditortest
{
ProcessorUnderTest::ProcessorUnderTest (bool standalone)
{
    const auto wrapper = standalone ? juce::AudioProcessor::wrapperType_Standalone : juce::AudioProcessor::wrapperType_VST3;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    processor = std::make_unique<ToneDialProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

ProcessorUnderTest::~ProcessorUnderTest()
{
    processor.reset();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

ProductFaceEditor::ProductFaceEditor (ToneDialProcessor& processor, Config config)
    : ToneDialEditorBaseType (processor, std::move (config),
                              std::make_unique<BypassButton<TonedialColors>> ("PowerSwitchOn_png", "PowerSwitchOff_png"),
                              std::make_unique<BypassLed> (juce::Image(), juce::Image(), juce::Image()))
{
    initLEDImageState();
    resized();
}

juce::Rectangle<float> placedRect (const juce::Component& component, const FloatPrecisionPositioner& positioner)
{
    return positioner.floatBounds.translated ((float) component.getX(), (float) component.getY());
}

void setPower (ToneDialProcessor& processor, bool on)
{
    processor.parameters.getParameter ("Bypass")->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace producteditortest
