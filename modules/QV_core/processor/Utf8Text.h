#pragma once

#include <JuceHeader.h>

#include <cstddef>

namespace qv
{
/** Where the bytes stop being well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
    U+10FFFF), or numBytes when they are all well-formed. Reads each byte once and never past numBytes.

    juce::String takes bytes from outside as they are, and its character pointer steps over as many bytes as a
    lead byte announces without looking at them: a lead byte cut off by the end of a text makes every walk of
    it (JUCE's XML reader's among them) step over the terminating zero and on through the heap. So text from
    outside is looked at byte by byte before anything walks it as characters. */
size_t findInvalidUtf8 (const void* data, size_t numBytes) noexcept;

/** Empty when the bytes are well-formed UTF-8; otherwise why not, for a log line. */
juce::String whyTextIsNotUtf8 (const void* data, size_t numBytes);

/** The same for the bytes of a juce::String up to its terminating zero, which is as far as any walk of it
    goes. */
juce::String whyTextIsNotUtf8 (const juce::String& text);
} // namespace qv
