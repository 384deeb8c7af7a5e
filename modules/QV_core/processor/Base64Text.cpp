#include "Base64Text.h"

namespace qv
{
bool decodeBase64Text (const juce::String& untrimmedText, size_t maxBytes, juce::MemoryBlock& dest)
{
    dest.reset();

    const auto text = untrimmedText.trim();
    const auto dot = text.indexOfChar ('.');

    // At most ten digits, so the count cannot overflow what it is parsed into.
    if (dot <= 0 || dot > 10)
        return false;

    const auto declared = text.substring (0, dot);

    if (! declared.containsOnly ("0123456789"))
        return false;

    const auto declaredBytes = (juce::uint64) declared.getLargeIntValue();
    const auto payloadChars = (juce::uint64) (text.length() - dot - 1);

    if (declaredBytes == 0 || declaredBytes > (juce::uint64) maxBytes || declaredBytes > (payloadChars * 6) / 8 + 1)
        return false;

    // fromBase64Encoding skips characters outside its alphabet, which would turn damage into other bytes.
    static const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");

    if (! text.substring (dot + 1).containsOnly (alphabet) || ! dest.fromBase64Encoding (text))
    {
        dest.reset();
        return false;
    }

    return true;
}
} // namespace qv
