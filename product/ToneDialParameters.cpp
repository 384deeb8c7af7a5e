/*
 * Builds host parameters, hands their ownership to the caller's list, and defines the value ranges
 * they use. The main knob's range bends its travel through one table of breakpoints, read in one
 * direction to turn a knob position into a value and in the other to turn it back.
 */
#include "ToneDialParameters.h"

namespace
{
juce::String nameFromId (const juce::ParameterID& id)
{
    return id.getParamID().replaceCharacter ('-', ' ');
}
} // namespace

void addAndConnectFloatParameter (ParameterList& list, juce::ParameterID id, juce::NormalisableRange<float> range, float defaultValue)
{
    // The name is made before the id is moved away: function arguments have no fixed order of
    // evaluation, so making it inside the call could read an emptied id.
    auto name = nameFromId (id);
    list.push_back (std::make_unique<juce::AudioParameterFloat> (std::move (id), name, range, defaultValue));
}

void addAndConnectChoiceParameterWithName (ParameterList& list, juce::ParameterID id, juce::String name,
                                           const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (std::move (id), name, choices, defaultIndex));
}

void addAndConnectBoolParameter (ParameterList& list, juce::ParameterID id, bool defaultValue)
{
    auto name = nameFromId (id);
    list.push_back (std::make_unique<juce::AudioParameterBool> (std::move (id), name, defaultValue));
}

void addAndConnectBoolParameterWithCustomNames (ParameterList& list, juce::ParameterID id, juce::StringRef name, bool defaultValue,
                                                juce::String label, juce::String onText, juce::String offText)
{
    // The lambda holds its own copies of both texts, since the parameter calls it after this
    // function has returned.
    auto attributes = juce::AudioParameterBoolAttributes()
                          .withLabel (label)
                          .withStringFromValueFunction ([onText, offText] (bool value, int) { return value ? onText : offText; });
    list.push_back (std::make_unique<juce::AudioParameterBool> (std::move (id), juce::String (name), defaultValue, attributes));
}

namespace ToneDialParameterRanges
{
namespace
{
// Inner breakpoints of the taper; the ends (0, 0) and (10, 10) are implied.
constexpr float knobPoints[] = { 0.8f, 1.8f, 2.7f, 3.8f, 4.8f, 5.8f, 6.7f, 7.8f, 8.9f };
// Both columns must rise strictly: each serves as the divisor's side in one of the two directions.
constexpr float valuePoints[] = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f };
constexpr int numPoints = 9;

// Walks the "from" column and interpolates into the "to" column, with (0, 0) and (10, 10) at the ends.
float mapThroughTaper (float x, const float* from, const float* to) noexcept
{
    if (x <= from[0])
        return x * to[0] / from[0];

    for (int i = 1; i < numPoints; ++i)
        if (x <= from[i])
            return (x - from[i - 1]) * (to[i] - to[i - 1]) / (from[i] - from[i - 1]) + to[i - 1];

    return (x - from[numPoints - 1]) * (10.0f - to[numPoints - 1]) / (10.0f - from[numPoints - 1]) + to[numPoints - 1];
}
} // namespace

// Example: 0.5 is knob 5.0, between 4.8 and 5.8, so the value is (5.0 - 4.8) * 1 / 1 + 5 = 5.2.
float ampGainFromNormalised (float normalised) noexcept
{
    return mapThroughTaper (normalised * 10.0f, knobPoints, valuePoints);
}

float ampGainToNormalised (float value) noexcept
{
    return mapThroughTaper (value, valuePoints, knobPoints) / 10.0f;
}

juce::NormalisableRange<float> ampGain()
{
    juce::NormalisableRange<float> range (
        0.0f, 10.0f,
        [] (float, float, float normalised) { return ampGainFromNormalised (normalised); },
        [] (float, float, float value) { return ampGainToNormalised (value); });
    // The constructor that takes conversion functions has no step argument, so the step is set
    // afterwards.
    range.interval = 0.01f;
    return range;
}

juce::NormalisableRange<float> gateThreshold()
{
    // At mid travel, 0.5 to the power 1 / 0.8821585 is about 0.456; times the span of 147 that
    // gives 67, and -127 + 67 = -60.
    return { -127.0f, 20.0f, 0.5f, 0.8821585f };
}

juce::NormalisableRange<float> inputVolume()
{
    return { -24.0f, 12.0f, 0.1f, 1.0f };
}

juce::NormalisableRange<float> outputVolume()
{
    return { -12.0f, 6.0f, 0.1f, 1.0f };
}
} // namespace ToneDialParameterRanges
