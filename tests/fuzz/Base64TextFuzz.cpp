// Text in JUCE's Base64 form ("<byte count>.<payload>") from states and settings files: decoded only when it
// holds what it declares, and what JUCE's own decoder is handed (by the tree reader for "base64:" attributes)
// never asks for more than the text can fill.
#include "FuzzHarness.h"

#include "modules/QV_core/processor/Base64Text.h"

#include <cstring>

TESSIK_FUZZ_TARGET (base64_text)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    constexpr size_t maxBytes = 1 << 20;

    juce::MemoryBlock decoded;
    if (qv::decodeBase64Text (text, maxBytes, decoded))
    {
        TESSIK_FUZZ_REQUIRE (decoded.getSize() > 0 && decoded.getSize() <= maxBytes);
        TESSIK_FUZZ_REQUIRE (decoded.getSize() == (size_t) text.trim().upToFirstOccurrenceOf (".", false, false).getLargeIntValue());

        // What JUCE writes of the bytes decodes to them again.
        juce::MemoryBlock again;
        TESSIK_FUZZ_REQUIRE (qv::decodeBase64Text (decoded.toBase64Encoding(), maxBytes, again) && again == decoded);
    }
    else
    {
        TESSIK_FUZZ_REQUIRE (decoded.isEmpty());
    }

    qv::isBase64TextLongerThanDeclared (text);

    if (qv::whyBase64TextIsUnsafeToDecode (text).isEmpty() && text.containsChar ('.'))
    {
        // As juce::ValueTree::fromXml decodes an attribute named "base64:...".
        juce::MemoryBlock block;
        block.fromBase64Encoding (text);
        TESSIK_FUZZ_REQUIRE (block.getSize() <= std::strlen (text.toRawUTF8()));
    }

    return 0;
}
