#pragma once

#include <JuceHeader.h>

#include <optional>

namespace qv
{
/** A number read from a document (a plug-in or module state, a settings file), as the program may use it:
    nothing for a value that is not a finite number (missing, text that is no number, NaN or an infinity),
    otherwise the value clamped to [minimum, maximum]. Numbers written as text are read as JUCE reads them. */
std::optional<double> documentNumber (const juce::var& value, double minimum, double maximum);

/** A whole number as a document writes one: an optional minus sign and decimal digits, nothing else (no
    fraction, exponent, white space or trailing text), within the range of int. Nothing for anything else:
    JUCE's getIntValue would read "2.9" as 2 and "3abc" as 3, and wrap "4294967298" round to 2. */
std::optional<int> documentInteger (const juce::String& text);

/** A flag read from a document as the program may use it: a boolean, a whole number (0 is false, any other
    true; written as text, digits only as documentInteger reads them) or the words "true" and "false" in any
    case. Nothing for anything else ("", "abc", "nan", "1e999", "0.5"): JUCE would read such text as some
    flag, and the text itself would be saved again for ever. */
std::optional<bool> documentFlag (const juce::var& value);

/** A saved parameter tree ("PARAM" children with "id" and "value", as juce::AudioProcessorValueTreeState
    writes it) made safe for replaceState on `parameters`. It holds one entry for every parameter, in the
    order of the live tree, each with a value:
    - a saved value that is a finite number, clamped to the parameter's range (the last entry of an id wins);
    - otherwise (no entry, no value, or a value that is no number) the value in use, so the parameter keeps
      it and the next saved state holds it too.
    Entries of ids the parameters do not know are dropped. The work is linear in the number of entries. */
juce::ValueTree checkedParameterState (const juce::ValueTree& saved, juce::AudioProcessorValueTreeState& parameters);
} // namespace qv
