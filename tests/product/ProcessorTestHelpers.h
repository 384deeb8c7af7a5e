#pragma once

#include "dsp/eq/SimpleEQProcessor.h"
#include "product/ToneDialProcessor.h"

#include <gtest/gtest.h>

namespace producttest
{
// A processor with the given main bus layout, prepared as a host would prepare it.
std::unique_ptr<ToneDialProcessor> makeProcessor (int numInputs, int numOutputs, double sampleRate = 48000.0, int blockSize = 512);

void setParameter (ToneDialProcessor& processor, const juce::String& id, float plainValue);

// The connections of the live graph as (source factory id, source channel, destination factory id, destination channel).
std::set<std::tuple<int, int, int, int>> connectionsByFactoryId (ToneDialProcessor& processor);

// A guitar-like test signal: decaying plucked partials with a little noise.
void fillGuitarLike (juce::AudioBuffer<float>& buffer, int startSample, double sampleRate, float level = 0.3f);

// Largest magnitude over the buffer, or NaN when a sample is not finite.
float peakOrNaN (const juce::AudioBuffer<float>& buffer);
} // namespace producttest
