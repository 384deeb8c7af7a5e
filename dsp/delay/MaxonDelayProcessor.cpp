#include "MaxonDelayProcessor.h"

namespace qv
{
const juce::ParameterID MaxonDelayProcessor::DELAY_POWER_ID { "Delay-On", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_LEVEL_ID { "Delay-Level", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_NOTE_ID { "Delay-Note", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_TIME_ID { "Delay-Time", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_FEEDBACK_ID { "Delay-Feedback", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_SYNC_ID { "Delay-Sync", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_ID { "Delay-Ping-Pong", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_CUTOFF_ID { "Delay-Cutoff", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_STATIC_FILTER_ID { "Delay-Static-Cutoff", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_HIGH_PASS_ID { "Delay-High-Pass", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_WIDTH_ID { "Delay-Width", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_OFFSET_ID { "Delay-Ping-Pong-Offset", 1 };
const juce::ParameterID MaxonDelayProcessor::DELAY_PINGPONG_RIGHT_OFFSET_ID { "Delay-Ping-Pong-Right-Offset", 1 };

const juce::StringArray MaxonDelayProcessor::noteChoices { "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4",
                                                           "1/4D", "1/2T", "1/2", "1/2D", "1/1T", "1/1" };

std::vector<std::unique_ptr<juce::RangedAudioParameter>> MaxonDelayProcessor::getParameters (bool delayOnDefault)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_POWER_ID, "Delay On", delayOnDefault));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_TIME_ID, "Delay Time",
                                                                 juce::NormalisableRange<float> (30.0f, 910.0f, 5.0f), 340.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("ms")));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_FEEDBACK_ID, "Delay Feedback",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f,
                                                                 juce::AudioParameterFloatAttributes().withLabel ("%")));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (DELAY_LEVEL_ID, "Delay Level",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));
    list.push_back (std::make_unique<juce::AudioParameterChoice> (DELAY_NOTE_ID, "Delay Note", noteChoices, 4));
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_SYNC_ID, "Delay Sync", false));
    list.push_back (std::make_unique<juce::AudioParameterBool> (DELAY_PINGPONG_ID, "Delay Ping-Pong", true));
    return list;
}
} // namespace qv
