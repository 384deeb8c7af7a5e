#pragma once

#include <JuceHeader.h>

namespace qv
{
// The analogue-style delay of the back panel.
class MaxonDelayProcessor
{
public:
    static const juce::ParameterID DELAY_POWER_ID, DELAY_LEVEL_ID, DELAY_NOTE_ID, DELAY_TIME_ID, DELAY_FEEDBACK_ID,
        DELAY_SYNC_ID, DELAY_PINGPONG_ID;
    static const juce::ParameterID DELAY_CUTOFF_ID, DELAY_STATIC_FILTER_ID, DELAY_HIGH_PASS_ID, DELAY_WIDTH_ID,
        DELAY_PINGPONG_OFFSET_ID, DELAY_PINGPONG_RIGHT_OFFSET_ID;

    static const juce::StringArray noteChoices;

    // The user-facing delay parameters, in host order.
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters (bool delayOnDefault);
};
} // namespace qv
