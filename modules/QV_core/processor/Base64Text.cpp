#include "Base64Text.h"

#include <array>
#include <limits>
#include <optional>

namespace qv
{
namespace
{
struct Layout
{
    juce::uint64 declaredBytes = 0;
    const char* payload = nullptr;
    size_t payloadChars = 0;
};

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The count and the payload of "<count>.<payload>", found without copying the text: a state may carry
// tens of megabytes here, and only their length is needed before the count is trusted.
std::optional<Layout> readLayout (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    const auto* end = start + text.getNumBytesAsUTF8();

    while (start < end && isSpace (*start))
        ++start;
    while (end > start && isSpace (end[-1]))
        --end;

    // At most ten digits, so the count cannot overflow what it is parsed into.
    const auto* dot = start;
    while (dot < end && dot - start <= 10 && *dot >= '0' && *dot <= '9')
        ++dot;

    if (dot == start || dot == end || *dot != '.' || dot - start > 10)
        return std::nullopt;

    Layout layout;
    for (const auto* digit = start; digit < dot; ++digit)
        layout.declaredBytes = layout.declaredBytes * 10 + (juce::uint64) (*digit - '0');

    layout.payload = dot + 1;
    layout.payloadChars = (size_t) (end - layout.payload);
    return layout;
}

// JUCE writes six bits a character, the last character partly used.
juce::uint64 charsWrittenFor (juce::uint64 numBytes) noexcept
{
    return (numBytes * 8 + 5) / 6;
}

// The most bytes the payload can fill, with one byte of slack for a last character JUCE wrote partly used.
bool payloadCanHold (const Layout& layout) noexcept
{
    return layout.declaredBytes <= ((juce::uint64) layout.payloadChars * 6) / 8 + 1;
}

bool isInAlphabet (char c) noexcept
{
    // fromBase64Encoding skips characters outside its alphabet, which would turn damage into other bytes.
    static const auto table = [] {
        std::array<bool, 256> inAlphabet {};
        for (const auto* letter = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"; *letter != 0; ++letter)
            inAlphabet[(size_t) (unsigned char) *letter] = true;
        return inAlphabet;
    }();

    return table[(size_t) (unsigned char) c];
}
} // namespace

bool isBase64TextLongerThanDeclared (const juce::String& text)
{
    const auto layout = readLayout (text);
    return layout.has_value() && (juce::uint64) layout->payloadChars > charsWrittenFor (layout->declaredBytes);
}

juce::String whyBase64TextIsUnsafeToDecode (const juce::String& text)
{
    if (! text.containsChar ('.'))
        return {};

    const auto layout = readLayout (text);
    if (! layout)
        return "its byte count is not written in plain digits";

    if (layout->declaredBytes > (juce::uint64) std::numeric_limits<int>::max() || ! payloadCanHold (*layout))
        return "it declares " + juce::String ((juce::int64) layout->declaredBytes) + " bytes, more than its text holds";

    if ((juce::uint64) layout->payloadChars > charsWrittenFor (layout->declaredBytes))
        return "it holds more text than its declared size needs";

    return {};
}

bool decodeBase64Text (const juce::String& text, size_t maxBytes, juce::MemoryBlock& dest)
{
    dest.reset();

    const auto layout = readLayout (text);
    if (! layout)
        return false;

    const auto declaredBytes = layout->declaredBytes;
    const auto payloadChars = (juce::uint64) layout->payloadChars;

    if (declaredBytes == 0 || declaredBytes > (juce::uint64) maxBytes || ! payloadCanHold (*layout)
        || payloadChars > charsWrittenFor (declaredBytes))
        return false;

    for (size_t i = 0; i < layout->payloadChars; ++i)
        if (! isInAlphabet (layout->payload[i]))
            return false;

    if (! dest.fromBase64Encoding (text.trim()))
    {
        dest.reset();
        return false;
    }

    return true;
}
} // namespace qv
