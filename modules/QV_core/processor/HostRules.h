#pragma once

#include <JuceHeader.h>

namespace qv::HostRules
{
// Hosts that give a guitar track a stereo input by default, where we then process in stereo.
// Matched by JUCE's enum names, so the rule survives JUCE renumbering its host list.
bool hostDefaultsToStereoInput (juce::PluginHostType::HostType host, juce::AudioProcessor::WrapperType wrapper) noexcept;

bool isLogic (juce::PluginHostType::HostType host) noexcept;
bool isProTools (juce::PluginHostType::HostType host) noexcept;
// Every Live version JUCE knows; Live can leave a plug-in window's frame smaller than the editor.
bool isAbletonLive (juce::PluginHostType::HostType host) noexcept;

// Detected once per process.
juce::PluginHostType::HostType detectedHost() noexcept;
} // namespace qv::HostRules
