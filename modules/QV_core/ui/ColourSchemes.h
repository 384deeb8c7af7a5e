#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <initializer_list>

#include "modules/QV_core/ui/SharedTable.h"

/** A colour table, filled from ARGB values in entry order. */
template <size_t numEntries>
struct ColourTable : qv::SharedTable<juce::Colour, numEntries>
{
protected:
    ColourTable() = default;

    explicit ColourTable (std::initializer_list<std::uint32_t> argb)
    {
        jassert (argb.size() == numEntries);
        size_t index = 0;
        for (auto value : argb)
            this->entries[index++] = juce::Colour (value);
    }
};

/** The product family's scheme: dark panels, light text and the red and green accents. */
struct Colors : ColourTable<80>
{
    Colors()
        : ColourTable ({
              0xFF121212, 0xFF141414, 0xFF191919, 0xFF27282B, 0xFF27282B, // 0
              0xFF202020, 0xFF2D2D2D, 0xFF3C3C3C, 0xFF5E5E5E, 0xFF464646, // 5
              0xFF323232, 0xFF282828, 0xFF0A0A0A, 0xFF141414, 0xFF373737, // 10
              0xFF2A2A2A, 0xFFA9A9A9, 0xFFE43131, 0xFFB4B4B4, 0xFFEEEEEE, // 15
              0xFFE43131, 0xFF7F0000, 0xFFB2A691, 0xFFB2A691, 0xFFB2A691, // 20
              0xFFB2A691, 0xFF13C87C, 0xFF2FB383, 0xFF787878, 0xFF646464, // 25
              0xFF494949, 0xFF646464, 0xFF505050, 0xFF414141, 0xFF2D2D2D, // 30
              0xFFCCCCCC, 0xFF9A9A9A, 0xFFEAEAEA, 0xFFCCCCCC, 0xFF9A9A9A, // 35
              0xFF000000, 0xFF282828, 0xFF782D2D, 0xFF5B2525, 0xFF461414, // 40
              0xFFCCCCCC, 0xFF9A9A9A, 0xFFFFAA28, 0xFFF44336, 0xFFEF5350, // 45
              0xFFF44336, 0xFFE53935, 0xFF555555, 0xFF4B4B4B, 0xFF414141, // 50
              0xFF393939, 0xFF5A5A5A, 0xFF505050, 0xFF414141, 0xFF252424, // 55
              0xFF141414, 0xFFA22D28, 0xFF343434, 0xFF131313, 0xFF373737, // 60
              0xFF464646, 0xFF505050, 0xFFE6E6E6, 0xFF8C8C8C, 0xFF8C8C8C, // 65
              0xFF414141, 0xFF8C8C8C, 0xFFE6E6E6, 0xFFC8C8C8, 0xFFC8C8C8, // 70
              0xFF969696, 0xFFA5A5A5, 0xFF646464, 0xFFF80D1B, 0xFFAAAAAA, // 75
          })
    {
    }
};

/** This product's scheme: the family's with a lighter grey for the meters' track and the captions, and the
    meters' bar in the ivory of the panels' printing, so that a level reads on the dark rail. */
struct TonedialColors : Colors
{
    TonedialColors()
    {
        entries[14] = juce::Colour (0xFF444444);
        entries[76] = juce::Colour (0xFFB4B4B4);
        entries[16] = juce::Colour (0xFFE3DCCB);
    }
};

/** The maker's shared windows: settings, gate, about, burger menu, value labels. */
struct QVColors : ColourTable<47>
{
    QVColors()
        : ColourTable ({
              0xFF000000, 0xFF27282B, 0xFF5E5E5E, 0xFF141414, 0xFF191919, // 0
              0xFFE6E6E6, 0xFF8C8C8C, 0xFF414141, 0xFF131313, 0xFF343434, // 5
              0xFFE6E6E6, 0xFFC8C8C8, 0xFF969696, 0xFF646464, 0xFF000000, // 10
              0xFF5C5C5C, 0xFFE43131, 0xFF7F0000, 0xFF13C87C, 0xFF2FB383, // 15
              0xFFA9A9A9, 0xFF2A2A2A, 0xFF373737, 0xFFE43131, 0xFF787878, // 20
              0xFF646464, 0xFF494949, 0xFF646464, 0xFF505050, 0xFF414141, // 25
              0xFF2D2D2D, 0xFFCCCCCC, 0xFF9A9A9A, 0xFF464646, 0xFF323232, // 30
              0xFFF80D1B, 0xFFEF5350, 0xFFF44336, 0xFFE53935, 0xFFE6E6E6, // 35
              0xFF141414, 0xFFA22D28, 0xFF414141, 0xFF464646, 0xFF323232, // 40
              0xFF282828, 0xFF0A0A0A,                                     // 45
          })
    {
    }
};

/** Popup frames and their controls. Entries 10-14, 15-19 and 20-24 are the three popup button types,
    each as: face hovered or pressed, face, face disabled, text, text disabled. */
struct PopupColors : ColourTable<27>
{
    static constexpr size_t body = 0, textFieldText = 3, textFieldBackground = 4, textFieldHighlight = 5,
                            quitPressed = 7, quitHovered = 8, quitNormal = 9;
    static constexpr size_t buttonSetStart (int type) noexcept { return 10 + 5 * (size_t) type; }

    PopupColors()
        : ColourTable ({
              0xFF27282B, 0xFFCDCDCD, 0xFF969696, 0xFFFAFAFA, 0xFF373737, // 0
              0xFF464646, 0xFF505050, 0xFFEF5350, 0xFFF44336, 0xFFE53935, // 5
              0xFF505050, 0xFF595959, 0xFF2D2D2D, 0xFFE6E6E6, 0xFF9A9A9A, // 10: button type 0
              0xFFEAEAEA, 0xFFD9D9D9, 0xFF9A9A9A, 0xFF565656, 0xFF282828, // 15: button type 1
              0xFF871D1D, 0xFFB01D1E, 0xFF461414, 0xFFE6E6E6, 0xFF9A9A9A, // 20: button type 2
              0xFF3FAF6C, 0xFFF44336,                                     // 25
          })
    {
    }
};

/** The practice tools' greys (metronome and speed-trainer popups, popup wrapper outline). */
struct MetronomeColors : ColourTable<42>
{
    static constexpr size_t popupOutline = 41;

    MetronomeColors()
    {
        static constexpr std::uint8_t greys[size] = {
            190, 180, 71,  91,  121, 110, 255, 200, 255, 255, // 0
            200, 255, 225, 230, 255, 140, 165, 190, 105, 200, // 10
            255, 255, 100, 255, 155, 204, 255, 250, 100, 204, // 20
            105, 115, 25,  55,  20,  120, 20,  220, 60,  240, // 30
            60,  94,                                          // 40
        };
        for (size_t i = 0; i < size; ++i)
            entries[i] = juce::Colour (greys[i], greys[i], greys[i]);
    }
};
