// Compiled into the standalone application only: the plug-in bundle never starts an application.
#include "modules/QV_core/standalone/TessikStandaloneFilterApp.h"

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new juce::TessikStandaloneFilterApp();
}
