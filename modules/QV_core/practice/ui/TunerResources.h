#pragma once

#include <JuceHeader.h>

#include <array>

#include "modules/QV_core/ui/QVComponentNames.h"

/** The tuner's pictures by role: "TunerBackground", "TunerArrow", "TunerDelete", "TunerMuteButton", the
    reference-pitch arrows "up_normal" ... "down_down" and a few more. Decoded once and kept in
    juce::ImageCache under the tuner's own bundle suffix; any other name gives an invalid image. */
juce::Image getTunerImageFromAssets (const char* name);

/** The note pictures in the display's order: 0 "E", 1 "F", ... 5 "A", ... 11 "Dsharp"; an invalid image
    outside 0..11. */
juce::Image getTunerNoteImageFromAssets (int index);

/** The lamp strip of lamp 0 (far left) to 20 (far right; 10 is the centre): four frames of the lamp
    stacked from the top, unlit first, then brighter. An invalid image outside 0..20. */
juce::Image getTunerDiodeImageFromAssets (int index);

namespace qv::tuner
{
constexpr int numNotes = 12;
constexpr int numLamps = 21;
constexpr int centreLamp = 10;
constexpr int framesPerLamp = 4;
} // namespace qv::tuner

/** Accessibility texts of the tuner's widgets; hold it through a juce::SharedResourcePointer. */
struct TunerComponentNames
{
    AccessibleTexts muteButton { "Mute", "Mutes audio", "Mutes the audio while tuning the instrument" };
    AccessibleTexts tunerPitch { "Tuner Pitch", "Tuner Pitch value", "Set referefence pitch for the tuner." };
    AccessibleTexts tunerButton { "Tuner", "Open tuner window", "Opens a floating tuner window." };
};

/** The reference-pitch control's colours: the warm off-white of a lit display behind smoked glass. */
struct TunerColors
{
    enum Entry : size_t
    {
        valueText = 0,
        editingText = 1,
        editingSelectedText = 2,
        selectionHighlight = 3
    };

    std::array<juce::Colour, 4> entries {
        juce::Colour (178, 166, 145), juce::Colour (178, 166, 145), juce::Colour (178, 166, 145), juce::Colour (178, 166, 145)
    };

    const juce::Colour& operator[] (size_t index) const noexcept { return entries[index]; }
};

/** The tuner's seven-segment face, and the interface's own face (Montserrat Medium) for the letters the
    seven segments cannot draw; both at JUCE's default height, users take `withHeight` copies. */
struct TunerFonts
{
    TunerFonts();

    juce::Font digital;
    juce::Font letters;
};
