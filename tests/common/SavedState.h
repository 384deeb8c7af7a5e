#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace tessiktest
{
// What a host stores in its project for the processor (or a hosted plug-in instance): its state blob.
inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// The block juce::AudioProcessor::copyXmlToBinary makes of a document's text, around bytes of our choice that
// need not be text at all.
inline juce::MemoryBlock binaryXmlOf (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes.size() + 1);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace tessiktest
