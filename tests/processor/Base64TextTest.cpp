#include "modules/QV_core/processor/Base64Text.h"

#include <gtest/gtest.h>

TEST (Base64Text, DecodesOnlyWhatTheCountAndTheCapAllow)
{
    juce::MemoryBlock original (300);
    juce::Random (3).fillBitsRandomly (original.getData(), original.getSize());
    const auto text = original.toBase64Encoding();
    const auto payload = text.fromFirstOccurrenceOf (".", false, false);

    struct Case
    {
        const char* name;
        juce::String text;
        size_t maxBytes;
        bool accepted;
    };

    const Case cases[] = {
        { "valid", text, 300, true },
        { "valid with surrounding white space", "\n  " + text + "\n", 300, true },
        { "one byte above the cap", text, 299, false },
        { "count far beyond the payload", "299999." + payload, 1 << 20, false },
        { "count of eleven digits", "10000000000." + payload, ~(size_t) 0, false },
        { "negative count", "-300." + payload, 300, false },
        { "count with a sign", "+300." + payload, 300, false },
        { "zero count", "0.", 300, false },
        { "no count", "." + payload, 300, false },
        { "no dot", payload, 300, false },
        { "empty", "", 300, false },
        { "character outside the alphabet", "300." + payload.replaceSection (10, 1, "!"), 300, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryBlock decoded ("left over", 9);
        EXPECT_EQ (qv::decodeBase64Text (c.text, c.maxBytes, decoded), c.accepted);

        if (c.accepted)
            EXPECT_EQ (decoded, original);
        else
            EXPECT_TRUE (decoded.isEmpty());
    }
}
