#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// What a DAW does with our bundle: scan it, instantiate it, drive it. Later host tests build on this.
namespace hosttest
{
juce::File bundleFile();

// The one plug-in description the bundle exposes (empty description and a test failure if the scan fails).
juce::PluginDescription scanBundle();

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 512);

// The hosted parameter whose name is `name`, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// The VST3 parameter id that JUCE's wrapper derives from a parameter id string.
juce::String vst3IdFor (const juce::String& parameterId);

// Runs `numBlocks` blocks through the instance, filled by `fill`, and returns the largest output magnitude
// (or NaN as soon as any output sample is not finite).
float processBlocks (juce::AudioPluginInstance& instance, int numChannels, int blockSize, int numBlocks,
                     const std::function<void (juce::AudioBuffer<float>&, int blockIndex)>& fill);
} // namespace hosttest
