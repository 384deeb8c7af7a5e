#include "DocumentValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace qv
{
namespace
{
// A number as a document writes one, after white space at either end: an optional sign, decimal digits with at
// most one point among them (at least one digit), and an optional exponent of its own sign and digits. Nothing
// else counts: JUCE's readers take "--45", "1-2", "." and "+-3" for 0, "3abc" for 3, and gather an exponent or a
// whole number in an int that long ones overflow ("4.8e4294967300" read as 48000, "4294967298" as 2).
// The value is read in full, however many digits it has: a magnitude beyond a double is no number, one too small
// for a double reads as zero.
std::optional<double> numberFromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* const begin = trimmed.toRawUTF8();
    const auto* const end = begin + trimmed.getNumBytesAsUTF8();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    const auto* c = begin;
    const bool negative = c != end && *c == '-';
    if (c != end && (*c == '-' || *c == '+'))
        ++c;

    const auto* const mantissa = c;
    juce::int64 numDigits = 0, leadingDigitPower = 0;
    bool pointFound = false, significantFound = false;

    for (; c != end && (isDigit (*c) || (*c == '.' && ! pointFound)); ++c)
    {
        if (*c == '.')
        {
            pointFound = true;
            continue;
        }

        ++numDigits;

        // The power of ten of the first digit that is not zero, to tell an overflow from an underflow.
        if (pointFound ? ! significantFound : significantFound)
            leadingDigitPower += pointFound ? -1 : 1;

        significantFound = significantFound || *c != '0';
    }

    if (numDigits == 0)
        return std::nullopt;

    juce::int64 exponent = 0;

    if (c != end && (*c == 'e' || *c == 'E'))
    {
        ++c;
        const bool negativeExponent = c != end && *c == '-';
        if (c != end && (*c == '-' || *c == '+'))
            ++c;

        const auto* const exponentDigits = c;

        // Past a million the exponent's size no longer matters: the number is out of reach either way.
        for (; c != end && isDigit (*c); ++c)
            exponent = juce::jmin ((juce::int64) 1000000, exponent * 10 + (*c - '0'));

        if (c == exponentDigits)
            return std::nullopt;

        if (negativeExponent)
            exponent = -exponent;
    }

    if (c != end)
        return std::nullopt;

    // The standard reader takes no '+' and no white space, and reads in the "C" locale whatever the program's.
    double value = 0.0;
    const auto [last, error] = std::from_chars (negative ? mantissa - 1 : mantissa, end, value);

    if (error == std::errc::result_out_of_range && significantFound && leadingDigitPower + exponent < 0)
        return negative ? -0.0 : 0.0;

    if (error != std::errc() || last != end)
        return std::nullopt;

    return value;
}
} // namespace

std::optional<double> documentNumber (const juce::var& value, double minimum, double maximum)
{
    double number = 0.0;

    if (value.isString())
    {
        if (const auto read = numberFromText (value.toString()))
            number = *read;
        else
            return std::nullopt;
    }
    else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = (double) value;
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (number))
        return std::nullopt;

    return juce::jlimit (minimum, maximum, number);
}

std::optional<int> documentInteger (const juce::var& value)
{
    constexpr auto lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();

    if (value.isInt())
        return (int) value;

    // Checked before it becomes a double, which would round a large one.
    if (value.isInt64())
    {
        const auto number = (juce::int64) value;
        return number >= lowest && number <= highest ? std::optional<int> ((int) number) : std::nullopt;
    }

    // Anything else is read as a number first; a whole one within int's range is taken, however it is written.
    const auto number = documentNumber (value, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());

    if (! number || *number != std::trunc (*number) || *number < (double) lowest || *number > (double) highest)
        return std::nullopt;

    return (int) *number;
}

std::optional<bool> documentFlag (const juce::var& value)
{
    if (value.isBool())
        return (bool) value;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.equalsIgnoreCase ("true"))
            return true;

        if (text.equalsIgnoreCase ("false"))
            return false;
    }

    if (const auto number = documentInteger (value))
        return *number != 0;

    return std::nullopt;
}

juce::ValueTree checkedParameterState (const juce::ValueTree& saved, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idKey { "id" }, valueKey { "value" };

    // The last entry of an id wins, as it would when the tree is applied entry by entry.
    std::unordered_map<juce::String, juce::var> savedValues;

    for (const auto& entry : saved)
    {
        const auto id = entry[idKey].toString();

        if (id.isNotEmpty() && parameters.getParameter (id) != nullptr)
            savedValues[id] = entry[valueKey];
    }

    // One entry for every parameter, in the order of the live tree, each with a value: a parameter whose
    // entry has no value would go back to its default on the next restore.
    juce::ValueTree checked (saved.getType());

    for (const auto& live : parameters.state)
    {
        const auto id = live[idKey].toString();
        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto inUse = (double) parameter->convertFrom0to1 (parameter->getValue());
        const auto found = savedValues.find (id);
        const auto value = found != savedValues.end() ? documentNumber (found->second, (double) range.start, (double) range.end).value_or (inUse)
                                                      : inUse;

        juce::ValueTree entry (live.getType());
        entry.setProperty (idKey, id, nullptr);
        entry.setProperty (valueKey, value, nullptr);
        checked.appendChild (entry, nullptr);
    }

    return checked;
}
} // namespace qv
