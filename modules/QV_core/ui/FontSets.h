#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/SharedTable.h"

namespace qv
{
/** A typeface made from an embedded TrueType resource of the interface's table, never from the
    system's fonts. Without that resource (a table built without it) it gives nullptr. */
juce::Typeface::Ptr createEmbeddedTypeface (const char* resourceName);
} // namespace qv

/** A font table. Every font keeps JUCE's default height; users take `withHeight` of the entry they need. */
template <size_t numEntries>
using FontTable = qv::SharedTable<juce::Font, numEntries>;

/** The product's font set: the four Montserrat weights, the tuner's digital face, and variants with
    an underline or extra letter spacing. */
struct Fonts : FontTable<15>
{
    Fonts();
};

/** The maker's shared windows: Montserrat Bold, Medium, Regular, Light, Light underlined, Light. */
struct QVFonts : FontTable<6>
{
    QVFonts();
};

/** Popup frames: Montserrat Light and Medium. */
struct PopupFonts : FontTable<2>
{
    PopupFonts();
};
