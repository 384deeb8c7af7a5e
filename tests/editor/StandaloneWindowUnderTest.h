#pragma once

#include <JuceHeader.h>

#include <memory>

#include "common/FakeAudioDevice.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"
#include "product/ToneDialProcessor.h"

namespace editortest
{
/** The standalone application's main window on fake devices, as an editor finds it on the desktop; the
    running wrapper type goes back to none afterwards. */
struct StandaloneWindow
{
    explicit StandaloneWindow (const juce::Array<juce::TessikStandalonePluginHolder::PluginInOuts>& layouts = {});
    ~StandaloneWindow();

    juce::TessikStandalonePluginHolder& holder() { return *window->getPluginHolder(); }
    ToneDialProcessor& processor();

    tessiktest::ScopedFakeAudioDevices devices;
    juce::PropertySet settings;
    std::unique_ptr<juce::TessikStandaloneFilterWindow> window;
};
} // namespace editortest
