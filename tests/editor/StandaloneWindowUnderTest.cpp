/*
 * Opens the standalone app's window for a test and, when done, tears it down and clears the
 * wrapper types, which are global and would otherwise carry over into later tests.
 */
#include "StandaloneWindowUnderTest.h"

namespace editortest
{
StandaloneWindow::StandaloneWindow (const juce::Array<juce::TessikStandalonePluginHolder::PluginInOuts>& layouts)
    : window (std::make_unique<juce::TessikStandaloneFilterWindow> ("Tonedial - RZT 450 Gnarler", juce::Colours::darkgrey,
                                                                    &settings, false, juce::String(), nullptr, layouts, false))
{
    window->setVisible (true);
}

StandaloneWindow::~StandaloneWindow()
{
    // Destroyed before the types are cleared, so the window's teardown still runs under them.
    window.reset();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
}

ToneDialProcessor& StandaloneWindow::processor()
{
    return *dynamic_cast<ToneDialProcessor*> (holder().processor.get());
}
} // namespace editortest
