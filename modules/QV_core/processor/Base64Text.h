#pragma once

#include <JuceHeader.h>

namespace qv
{
// Decodes text in JUCE's MemoryBlock::toBase64Encoding form ("<byte count>.<payload>", surrounding white
// space ignored) into dest. Text from saved states and settings files may be damaged or crafted, and
// MemoryBlock::fromBase64Encoding allocates whatever byte count the text declares and reads every character
// of the payload however long it is, so the text is measured first: text whose count is not plain decimal
// digits, is 0, exceeds maxBytes or exceeds what the payload can hold, whose payload is longer than the
// count needs (see isBase64TextLongerThanDeclared), or whose payload holds a character outside the
// encoding's alphabet, is refused (false, dest empty). The checks before decoding take no longer than
// finding the text's end.
bool decodeBase64Text (const juce::String& text, size_t maxBytes, juce::MemoryBlock& dest);

// True when the text declares a byte count (the form above) and its payload has more characters than JUCE
// writes for that many bytes. Nothing of ours writes such text: it is padding around a small declared
// value, and a document holding it is not one of ours. Text without a readable count is not measured here.
bool isBase64TextLongerThanDeclared (const juce::String& text);

// Why MemoryBlock::fromBase64Encoding must not be handed the text; empty when it may. JUCE decodes every text
// holding a '.' that way (juce::ValueTree::fromXml does so with each attribute named "base64:..."), reads the
// count before the first '.' as an int whatever it holds and allocates that many bytes: a negative count
// throws, a count beyond the payload allocates memory the text never fills. Refused: a count that is not
// plain decimal digits or exceeds what an int or the payload can hold, and a payload longer than the count
// needs. Text without a '.' is not decoded by JUCE and is not refused here.
juce::String whyBase64TextIsUnsafeToDecode (const juce::String& text);
} // namespace qv
