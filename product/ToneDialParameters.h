#pragma once

#include "modules/QV_core/processor/QVIdentifiers.h"

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Small builders of the family's host parameters. Names made from an id replace every "-" with a space.
void addAndConnectFloatParameter (ParameterList& list, juce::ParameterID id, juce::NormalisableRange<float> range, float defaultValue);
void addAndConnectChoiceParameterWithName (ParameterList& list, juce::ParameterID id, juce::String name,
                                           const juce::StringArray& choices, int defaultIndex);
void addAndConnectBoolParameter (ParameterList& list, juce::ParameterID id, bool defaultValue);
void addAndConnectBoolParameterWithCustomNames (ParameterList& list, juce::ParameterID id, juce::StringRef name, bool defaultValue,
                                                juce::String label, juce::String onText, juce::String offText);

namespace ToneDialParameterRanges
{
// The main knob's taper: the knob position k (0..10) against the value (0..10), piecewise linear.
float ampGainFromNormalised (float normalised) noexcept;
float ampGainToNormalised (float value) noexcept;
juce::NormalisableRange<float> ampGain();

// -127..20 dB with -60 dB at the centre of the travel.
juce::NormalisableRange<float> gateThreshold();
juce::NormalisableRange<float> inputVolume();
juce::NormalisableRange<float> outputVolume();
} // namespace ToneDialParameterRanges
