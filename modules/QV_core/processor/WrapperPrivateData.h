#pragma once

// Included by the patched VST3 wrapper (cmake/PatchedJuceVst3Wrapper.cmake), which every plug-in on it compiles,
// ours and the test plug-ins alike: so this reader is whole in this header and uses nothing but JUCE.
#include <juce_data_structures/juce_data_structures.h>

#include <climits>
#include <cstddef>
#include <cstring>

namespace qv
{
// The pieces of readWrapperPrivateData (below).
namespace wrapperprivatedata
{
/** The only property the wrapper keeps. */
inline constexpr char bypassName[] = "Bypass";

// The one-byte markers JUCE's var::writeToStream puts before a value.
enum Marker : unsigned char
{
    intMarker = 1,
    trueMarker = 2,
    falseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    undefinedMarker = 9,
};

class Reader
{
public:
    Reader (const void* data, size_t numBytes)
        : at (static_cast<const unsigned char*> (data)), end (at + (data != nullptr ? numBytes : 0))
    {
    }

    size_t left() const noexcept { return (size_t) (end - at); }

    // A text ending in a zero byte, as OutputStream::writeString writes it; false when no zero comes before the
    // end of the data.
    bool readText (const char*& text, size_t& length) noexcept
    {
        const auto* zero = left() > 0 ? static_cast<const unsigned char*> (std::memchr (at, 0, left())) : nullptr;

        if (zero == nullptr)
            return false;

        text = reinterpret_cast<const char*> (at);
        length = (size_t) (zero - at);
        at = zero + 1;
        return true;
    }

    // A count or size as OutputStream::writeCompressedInt writes one from 0 to INT_MAX: a byte giving how many
    // bytes follow (0 to 4), then those bytes, least significant first. False for a negative one (the top bit
    // of the first byte), one of more bytes than an int holds, or one running past the end of the data.
    bool readCount (int& count) noexcept
    {
        if (left() < 1)
            return false;

        const auto numBytes = (size_t) (at[0] & 0x7f);

        if ((at[0] & 0x80) != 0 || numBytes > 4 || left() < 1 + numBytes)
            return false;

        juce::uint32 value = 0;

        for (size_t i = 0; i < numBytes; ++i)
            value |= (juce::uint32) at[1 + i] << (8 * i);

        if (value > (juce::uint32) INT_MAX)
            return false;

        at += 1 + numBytes;
        count = (int) value;
        return true;
    }

    // The next numBytes bytes, stepped over; false when there are fewer.
    bool take (size_t numBytes, const unsigned char*& bytes) noexcept
    {
        if (numBytes > left())
            return false;

        bytes = at;
        at += numBytes;
        return true;
    }

private:
    const unsigned char* at;
    const unsigned char* end;
};

// A value as var::writeToStream writes one of the simple kinds (its marker, then exactly the bytes that kind
// writes); false for any other kind or size. Text must end in its zero within the value and be UTF-8 whose
// every lead byte has its continuation bytes before that zero: JUCE's character pointer steps over as many
// bytes as a lead byte announces.
inline bool readSimpleValue (const unsigned char* bytes, size_t numBytes, juce::var& value)
{
    const auto* content = bytes + 1;
    const auto contentBytes = numBytes - 1;

    switch (bytes[0])
    {
        case trueMarker:
        case falseMarker:
            if (contentBytes != 0)
                return false;
            value = bytes[0] == trueMarker;
            return true;

        // JUCE's reader reads an undefined value as no value.
        case undefinedMarker:
            if (contentBytes != 0)
                return false;
            value = juce::var();
            return true;

        case intMarker:
            if (contentBytes != 4)
                return false;
            value = (int) juce::ByteOrder::littleEndianInt (content);
            return true;

        case int64Marker:
            if (contentBytes != 8)
                return false;
            value = (juce::int64) juce::ByteOrder::littleEndianInt64 (content);
            return true;

        case doubleMarker:
        {
            if (contentBytes != 8)
                return false;
            const auto bits = juce::ByteOrder::littleEndianInt64 (content);
            double number;
            std::memcpy (&number, &bits, sizeof (number));
            value = number;
            return true;
        }

        case stringMarker:
        {
            const auto* text = reinterpret_cast<const char*> (content);
            if (contentBytes == 0 || content[contentBytes - 1] != 0
                || ! juce::CharPointer_UTF8::isValidString (text, (int) contentBytes))
                return false;
            value = juce::String (juce::CharPointer_UTF8 (text));
            return true;
        }

        default:
            return false;
    }
}
} // namespace wrapperprivatedata

/** JUCE's VST3 wrapper ends every state it saves with data of its own: a juce::ValueTree of the type
    "JUCEPrivateData" in JUCE's binary form (ValueTree::writeToStream), whose one property, "Bypass", holds the
    host's bypass as a bool. JUCE read it back with ValueTree::readFromData, which believes every count in it
    and recurses once per child: a state of 78 bytes claiming 2^31-1 properties kept the host waiting for two
    minutes, a property that is an array of 2^31-1 items longer still, 40,000 nested children most of a minute,
    and 100,000 overflowed the host's stack.

    This reads the data as the wrapper writes it, each count and size against the bytes actually left, in one
    pass that takes no more steps than there are bytes and enters no name from outside into JUCE's string pool.
    It returns a tree of that type holding "Bypass" as the data has it (the last value when it comes more than
    once), where that is a value the wrapper may write: a bool, a whole number, a double or text (or no value).
    It ignores any other property, any value of another kind (an array, binary data: stepped over by its size),
    the children and whatever follows them, and stops at the first thing no writer makes (a count or size
    beyond the bytes left or negative, a name without its end), keeping what it read before. An empty or
    unended type gives an invalid tree, as in JUCE.

    On everything the wrapper writes, and on every tree of simple values JUCE writes, "Bypass" reads as JUCE's
    reader read it. */
inline juce::ValueTree readWrapperPrivateData (const void* data, size_t numBytes)
{
    using namespace wrapperprivatedata;
    Reader in (data, numBytes);

    const char* text = nullptr;
    size_t length = 0;

    // JUCE's reader makes no tree of an empty type. The type itself is not taken: it would be entered into the
    // string pool, and the wrapper only ever writes this one.
    if (! in.readText (text, length) || length == 0)
        return {};

    juce::ValueTree tree ("JUCEPrivateData");
    const juce::Identifier bypass (bypassName);
    int numProperties = 0;

    if (! in.readCount (numProperties))
        return tree;

    // Every round takes at least the zero that ends a name, so there are no more rounds than bytes, whatever
    // the count says.
    for (int i = 0; i < numProperties && in.left() > 0; ++i)
    {
        if (! in.readText (text, length))
            break;

        // JUCE's reader reads no value after an empty name.
        if (length == 0)
            continue;

        int valueBytes = 0;
        const unsigned char* value = nullptr;

        if (! in.readCount (valueBytes) || ! in.take ((size_t) valueBytes, value))
            break;

        if (length != sizeof (bypassName) - 1 || std::memcmp (text, bypassName, length) != 0)
            continue;

        juce::var simple;

        if (valueBytes == 0 || readSimpleValue (value, (size_t) valueBytes, simple))
            tree.setProperty (bypass, simple, nullptr);
    }

    return tree;
}
} // namespace qv
