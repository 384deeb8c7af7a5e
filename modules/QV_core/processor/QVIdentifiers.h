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
