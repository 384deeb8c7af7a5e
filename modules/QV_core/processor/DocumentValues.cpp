#include "DocumentValues.h"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace qv
{
namespace
{
// JUCE gathers an exponent's digits in an int, which ten of them overflow: "1e4294967297" would read as 10.
// A finite double needs three; five leave room for a long mantissa's own part of the exponent.
bool hasReadableExponent (const juce::String& text)
{
    const auto exponentStart = text.indexOfAnyOf ("eE");
    if (exponentStart < 0)
        return true;

    auto digits = text.substring (exponentStart + 1);
    if (digits.startsWithChar ('+') || digits.startsWithChar ('-'))
        digits = digits.substring (1);

    return digits.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0").length() <= 5;
}
} // namespace

std::optional<double> documentNumber (const juce::var& value, double minimum, double maximum)
{
    double number = 0.0;

    if (value.isString())
    {
        // JUCE would read "fast" as 0 and "1e999" as an infinity: only plain numbers count.
        const auto text = value.toString().trim();

        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE") || ! hasReadableExponent (text))
            return std::nullopt;

        number = text.getDoubleValue();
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

std::optional<int> documentInteger (const juce::String& text)
{
    const auto* c = text.toRawUTF8();
    const bool negative = *c == '-';
    if (negative)
        ++c;

    // Ten digits hold every int; more cannot be one.
    juce::int64 magnitude = 0;
    int numDigits = 0;

    for (; *c >= '0' && *c <= '9'; ++c)
    {
        if (++numDigits > 10)
            return std::nullopt;

        magnitude = magnitude * 10 + (*c - '0');
    }

    if (numDigits == 0 || *c != 0)
        return std::nullopt;

    const auto value = negative ? -magnitude : magnitude;

    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;

    return (int) value;
}

std::optional<bool> documentFlag (const juce::var& value)
{
    if (value.isBool() || value.isInt() || value.isInt64())
        return (bool) value;

    if (value.isDouble())
    {
        const auto number = (double) value;
        return std::isfinite (number) ? std::optional<bool> (number != 0.0) : std::nullopt;
    }

    if (! value.isString())
        return std::nullopt;

    const auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true"))
        return true;

    if (text.equalsIgnoreCase ("false"))
        return false;

    if (const auto number = documentInteger (text))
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
