/*
 * Tests two functions on base64 text as JUCE writes it: a decimal byte count, a dot, then the
 * payload. The decoder may fill its block only when count, payload and the caller's cap agree, and
 * must leave it empty otherwise. The second function only judges whether the payload has more
 * characters than the count calls for, so a payload that is too short passes it.
 */
#include "modules/QV_core/processor/Base64Text.h"

#include <gtest/gtest.h>

TEST (Base64Text, DecodesOnlyWhatTheCountAndTheCapAllow)
{
    // A fixed seed gives the same bytes in each run. 300 bytes are 2400 bits, exactly 400
    // characters of 6 bits, so a single extra character is already one too many.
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

    // Some caps are far wider than needed so that the cap cannot be what refuses the text: 299999
    // is below 1 << 20, so only the mismatch with a 400-character payload can.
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
        { "payload one character longer than the count needs", text + "A", 300, false },
        { "payload padded far beyond the count", text + juce::String::repeatedString ("A", 1 << 20), 1 << 30, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts with nine old bytes, so a refusal has to clear the block and not merely leave it
        // untouched.
        juce::MemoryBlock decoded ("left over", 9);
        EXPECT_EQ (qv::decodeBase64Text (c.text, c.maxBytes, decoded), c.accepted);

        if (c.accepted)
            EXPECT_EQ (decoded, original);
        else
            EXPECT_TRUE (decoded.isEmpty());
    }
}

TEST (Base64Text, PayloadsLongerThanTheirCountAreToldWithoutDecoding)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool longer;
    };

    const auto written = [] (size_t numBytes) { return juce::MemoryBlock (numBytes, true).toBase64Encoding(); };

    // By that formula one byte takes 2 characters, two take 3 and three take 4, so the added "A"
    // after three bytes is a fifth.
    const Case cases[] = {
        // JUCE writes ceil (8 n / 6) characters for n bytes: exactly that is never too long.
        { "one byte as written", written (1), false },
        { "two bytes as written", written (2), false },
        { "three bytes as written", written (3), false },
        { "1000 bytes as written", written (1000), false },
        { "one character more", written (3) + "A", true },
        { "a short payload (damaged, refused elsewhere)", "1000.AAAA", false },
        { "a count of zero with a payload", "0.A", true },
        { "a count of zero without", "0.", false },
        { "surrounding white space", "\n " + written (30) + " \n", false },
        { "no count", "AAAAAAAA", false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qv::isBase64TextLongerThanDeclared (c.text), c.longer) << c.name;
}
