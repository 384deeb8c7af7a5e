#pragma once

#include <JuceHeader.h>

namespace qv
{
// Decodes text in JUCE's MemoryBlock::toBase64Encoding form ("<byte count>.<payload>", surrounding white
// space ignored) into dest. Text from saved states and settings files may be damaged or crafted, and
// MemoryBlock::fromBase64Encoding allocates whatever byte count the text declares, so the count is checked
// first: text whose count is not plain decimal digits, is 0, exceeds maxBytes or exceeds what the payload
// can hold, or whose payload holds a character outside the encoding's alphabet, is refused (false, dest empty).
bool decodeBase64Text (const juce::String& text, size_t maxBytes, juce::MemoryBlock& dest);
} // namespace qv
