#pragma once

#include <JuceHeader.h>

namespace qv
{
// Pans the mono amplifier signal into stereo for the "Mono to Stereo" configuration.
class PannerProcessor
{
public:
    static const juce::ParameterID PAN_ID;

    // The "pan" host parameter: -100..100 with the travel reversed (normalised 0 is hard right)
    // and arrow texts ("<35", ">C<", "35>").
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters();
    static juce::String panValueToText (float value);
};
} // namespace qv
