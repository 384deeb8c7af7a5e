#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessiktest
{
// What a host stores in its project for the processor (or a hosted plug-in instance): its state blob.
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace tessiktest
