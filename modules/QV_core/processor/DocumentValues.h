#pragma once

#include <JuceHeader.h>

#include <optional>

namespace qv
{
/** A number read from a document (a plug-in, module or preset state, a settings file), as the program may use
    it: nothing for a value that is not a finite number, otherwise the value clamped to [minimum, maximum].
    Every number that comes from outside is read here, never by JUCE's own readers. A text is a number only as
    a document writes one: white space at either end, an optional sign, decimal digits with at most one point,
    an optional exponent ("-45", "0.25", ".5", "1e+300"). Nothing for other text ("--45", "1-2", ".", "+-3",
    "3abc", "1e", "nan", "inf", "0x3"), where JUCE reads 0, 3 or whatever its int counters wrap round to, and
    nothing for a magnitude beyond a double ("1e999", "4.8e4294967300"); one too small for a double reads as
    zero. A number that is none (missing, an array, an object) gives nothing too; one in JUCE's binary form (an
    int, int64, double or bool) is taken as it is if finite. */
std::optional<double> documentNumber (const juce::var& value, double minimum, double maximum);

/** A whole number from a document, as documentNumber reads it, for a setting that only holds whole numbers:
    nothing unless the value is whole and within the range of int. "3", " 3 ", "+3", "1.0", "12e2" and an int64
    of 3 read as whole numbers; "2.9", "1.5", "4294967298" (which JUCE wraps round to 2), "1e300" and an int64
    or a double beyond int are nothing, as is anything documentNumber refuses. */
std::optional<int> documentInteger (const juce::var& value);

/** A flag read from a document as the program may use it: a boolean, a whole number as documentInteger reads
    it (0 is false, any other true) or the words "true" and "false" in any case. Nothing for anything else
    ("", "abc", "nan", "1e999", "0.5"): JUCE would read such text as some flag (through its wrapping int reader),
    and the text itself would be saved again for ever. */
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
