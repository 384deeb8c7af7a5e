#pragma once

#include <JuceHeader.h>

// The vocabulary shared by the processor, its modules and its editors: parameter ids, settings keys and
// tooltip languages. Writer and reader of a property, attribute or parameter always use these names.
// Constants that belong to one class are static members of that class instead.

//==============================================================================
// Host parameter ids (ranges and defaults live with the parameter set).
inline const juce::ParameterID GATE_ON_ID { "Gate-Enable", 1 };
inline const juce::ParameterID GATE_THRESHOLD_ID { "Gate-Threshold", 1 };
inline const juce::ParameterID PLUGIN_BYPASS_INVERSE_ID { "Bypass", 2 };
inline const juce::ParameterID MAIN_GAIN_ID { "Amp-Gain", 1 };
inline const juce::ParameterID INPUT_GAIN_ID { "Input-Volume", 1 };
inline const juce::ParameterID OUTPUT_GAIN_ID { "Output-Volume", 1 };
inline const juce::ParameterID CHANNEL_ID { "Channel", 1 };
inline const juce::ParameterID REVERB_WET_ID { "reverb", 1 };
inline const juce::ParameterID REVERB_SIZE_ID { "reverbSize", 1 };
inline const juce::ParameterID REVERB_ON_ID { "reverbOn", 1 };

//==============================================================================
// Settings keys: attribute names of the settings file.
inline const juce::String REC_OGG_FORMAT { "rec-ogg-format" };
inline const juce::String REC_FOLDER_DIR { "rec-folder-dir" };
inline const juce::String VALUE_POPUPS_OFF { "dont-show-value-popups" };
inline const juce::String TOOLTIPS_OFF { "dont-show-tooltips" };
inline const juce::String TOOLTIPS_LANGUAGE { "tooltips-language" };
inline const juce::String LAST_STORE_VERSION_CHECKED { "last_store_version_checked" };

//==============================================================================
namespace qv::LocalizationOptions
{
inline const juce::String english { "English" };
inline const juce::String german { "Deutsch" };
inline const juce::String spanish { juce::CharPointer_UTF8 ("Espa\xc3\xb1ol") };
inline const juce::String french { juce::CharPointer_UTF8 ("Fran\xc3\xa7" "ais") };
inline const juce::String polish { "Polski" };
inline const juce::String portuguese { juce::CharPointer_UTF8 ("Portugu\xc3\xaas") };
inline const juce::String japanese { juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e") };
inline const juce::String chinese { juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87") };
} // namespace qv::LocalizationOptions

//==============================================================================
// Ids of the maker's modules that this product does not build. Their developer panels are part of the
// shared code, and any module that wants to be edited with them provides these properties and
// parameters; the classes here hold nothing but the names.
namespace qv
{
/** Stereo doubler: module-state properties of the two voices, the modulation, the all-pass stage and
    the mix, and the host parameters "amount", "depth" and "doubler_power". */
struct DoublerProcessor
{
    static inline const juce::Identifier pitchLeftId { "pitchLeft" };
    static inline const juce::Identifier pitchRightId { "pitchRight" };
    static inline const juce::Identifier pitchMaxId { "pitchMax" };
    static inline const juce::Identifier modDepthId { "modDepth" };
    static inline const juce::Identifier modDepthMaxId { "modDepthMax" };
    static inline const juce::Identifier modDepthStartId { "modDepthStart" };
    static inline const juce::Identifier modLfoFreqId { "modLfoFreq" };
    static inline const juce::Identifier modMaxDelayLengthId { "modMaxDelayLength" };
    static inline const juce::Identifier mute1Id { "mute1" };
    static inline const juce::Identifier mute1_05Id { "mute1_05" };
    static inline const juce::Identifier mute2Id { "mute2" };
    static inline const juce::Identifier mute2_05Id { "mute2_05" };
    static inline const juce::Identifier delayLeftId { "delayLeft" };
    static inline const juce::Identifier delayRightId { "delayRight" };
    static inline const juce::Identifier panLeftId { "panLeft" };
    static inline const juce::Identifier panRightId { "panRight" };
    static inline const juce::Identifier delayRampTimeId { "delayRampTime" };
    static inline const juce::Identifier wetTrimDBId { "wetTrimDB" };
    static inline const juce::Identifier wetGainId { "wetGain" };
    static inline const juce::Identifier dryGainId { "dryGain" };
    static inline const juce::Identifier bypassPitchersId { "bypassPitchers" };
    static inline const juce::Identifier bypassModulatorsId { "bypassModulators" };
    static inline const juce::Identifier allPassFreqId { "allPassFreq" };
    static inline const juce::Identifier bypassAllPassId { "bypassAllPass" };
    static inline const juce::Identifier polarityId { "polarity" };
    static inline const juce::Identifier windowId { "window" };

    static inline const juce::ParameterID AMOUNT_ID { "amount", 1 };
    static inline const juce::ParameterID DEPTH_ID { "depth", 2 };
    static inline const juce::ParameterID DOUBLER_POWER_ID { "doubler_power", 3 };
};

/** Pitch shifter: host parameters. */
struct PitcherProcessor
{
    static inline const juce::ParameterID PITCH_ID { "pitch", 1 };
    static inline const juce::ParameterID MAX_DELAY_MS_ID { "maxDelayMS", 2 };
    static inline const juce::ParameterID WINDOW_FUNCTION_ID { "windowFunction", 3 };
};

/** Reverb on the signalsmith kernel: host parameters. */
struct SignalsmithReverbProcessor
{
    static inline const juce::ParameterID maxWetId { "maxWet", 1 };
    static inline const juce::ParameterID monoVolumeId { "monoVolume", 2 };
};
} // namespace qv
