#pragma once

#include "common/SavedState.h"
#include "common/ScratchSpace.h"
#include "product/ToneDialProcessor.h"

#include <gtest/gtest.h>

namespace statetest
{
// A stereo processor prepared as a host prepares it.
std::unique_ptr<ToneDialProcessor> makePrepared();

using tessiktest::saveState;

// The document inside a saved blob (null when the blob holds none).
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& blob);

// The blob form JUCE's binary XML wrapper gives a document.
juce::MemoryBlock wrap (const juce::XmlElement& xml);

// Writes a WAV file of `channels` x `numSamples` (a decaying noise burst per channel) at `sampleRate`.
juce::File writeWav (const juce::File& file, double sampleRate, int channels, juce::int64 numSamples, int bitsPerSample = 24);

// Writes a one-channel WAV of 64-bit samples at 48 kHz (a decaying click): floats for formatTag 3, integers
// for 1, with the plain or the extensible format header, after a chunk that stands before the format.
juce::File writeWav64Bit (const juce::File& file, juce::uint16 formatTag, bool extensible);

// Every host parameter's plain value by id.
std::map<juce::String, float> parameterValues (ToneDialProcessor& processor);

// Runs `numBlocks` blocks of a guitar-like stereo signal through the processor; the largest magnitude
// of the output, or NaN as soon as a sample is not finite.
float processSome (ToneDialProcessor& processor, int numBlocks = 4);

// A folder of its own for each test, removed with the object.
using TempFolder = scratch::Folder;
} // namespace statetest
