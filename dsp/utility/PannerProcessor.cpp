#include "PannerProcessor.h"

namespace qv
{
const juce::ParameterID PannerProcessor::PAN_ID { "pan", 1 };

juce::String PannerProcessor::panValueToText (float value)
{
    if (value < 0.0f)
        return "<" + juce::String (std::abs (value));
    if (value > 0.0f)
        return juce::String (std::abs (value)) + ">";
    return ">C<";
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> PannerProcessor::getParameters()
{
    juce::NormalisableRange<float> range (
        -100.0f, 100.0f,
        [] (float start, float end, float normalised) { return (start - end) * normalised + end; },
        [] (float start, float end, float value) { return (value - end) / (start - end); });
    range.interval = 1.0f;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        PAN_ID, "Pan", range, 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float value, int) { return panValueToText (value); })));
    return list;
}
} // namespace qv
