#pragma once

#include <JuceHeader.h>

namespace cabtest
{
/** The first channel of a WAV held in memory (the built-in cabinets' resources), all of its samples. */
inline juce::AudioBuffer<float> readWav (const char* data, int size)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return buffer;
}
} // namespace cabtest
