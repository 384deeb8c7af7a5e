#pragma once

#include <JuceHeader.h>

namespace qv
{
/** Opens a file for reading only when it is a regular file of at most maxBytes. A FIFO would block the
    reader until someone writes to it, a device such as /dev/zero never ends, and a directory or socket is
    no file to read; a symbolic link counts as what it points to. The type and size are checked on the
    descriptor that is then read, so the file cannot be swapped for another in between, and the stream
    never reads past the size that was checked, even when the file grows. Null, with the reason in whyNot,
    for anything else. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot);

/** Reads a whole regular file of at most maxBytes (see openRegularFile) into dest. */
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& dest, juce::String& whyNot);
} // namespace qv
