#include "Utf8Text.h"

#include <cstring>

namespace qv
{
size_t findInvalidUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The number of bytes that must follow, and the range the first of them must be in: the ranges
        // leave out overlong forms (E0, F0), surrogates (ED) and what lies above U+10FFFF (F4).
        size_t following = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            following = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            following = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        }
        else
            return i; // a continuation byte without a lead, an overlong lead, or no lead of UTF-8 at all

        if (numBytes - i - 1 < following)
            return i;

        for (size_t k = 1; k <= following; ++k)
        {
            const auto next = bytes[i + k];

            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf))
                return i;
        }

        i += following + 1;
    }

    return numBytes;
}

juce::String whyTextIsNotUtf8 (const void* data, size_t numBytes)
{
    const auto at = findInvalidUtf8 (data, numBytes);

    if (at == numBytes)
        return {};

    return "it is not UTF-8 text (byte " + juce::String ((juce::int64) at) + " of "
           + juce::String ((juce::int64) numBytes) + " begins no character)";
}

juce::String whyTextIsNotUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return whyTextIsNotUtf8 (bytes, std::strlen (bytes));
}
} // namespace qv
