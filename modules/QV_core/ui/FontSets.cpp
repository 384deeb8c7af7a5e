/*
 * Builds the interface's three font tables from TrueType faces embedded in the program. Each
 * table's constructor loads its faces through createEmbeddedTypeface, turns them into fonts with
 * fontOn, and derives the underlined and letter-spaced variants from those fonts. A face that
 * cannot be loaded becomes JUCE's default font, so the table keeps its length and order.
 */
#include "modules/QV_core/ui/FontSets.h"

#include "modules/QV_core/ui/UiArtResources.h"

namespace qv
{
juce::Typeface::Ptr createEmbeddedTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = UiArt::getNamedResource (resourceName, size);
    // Testing the size first also keeps a negative value from turning into a huge size_t in the
    // cast below.
    if (data == nullptr || size <= 0)
    {
        // The build refuses to embed a table without its faces, so this only happens with a table
        // that was built by hand; fall back to JUCE's default font rather than fail.
        jassertfalse;
        return nullptr;
    }
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace qv

namespace
{
// Loads the four weights together, so that variants of one weight share a single typeface instead
// of loading it again.
struct EmbeddedFaces
{
    juce::Typeface::Ptr bold = qv::createEmbeddedTypeface ("Montserrat_Bold_ttf");
    juce::Typeface::Ptr medium = qv::createEmbeddedTypeface ("Montserrat_Medium_ttf");
    juce::Typeface::Ptr regular = qv::createEmbeddedTypeface ("Montserrat_Regular_ttf");
    juce::Typeface::Ptr light = qv::createEmbeddedTypeface ("Montserrat_Light_ttf");
};

juce::Font fontOn (const juce::Typeface::Ptr& face)
{
    return face != nullptr ? juce::Font (face) : juce::Font();
}

juce::Font underlined (juce::Font font)
{
    font.setUnderline (true);
    return font;
}

// JUCE measures the extra kerning as a proportion of the font's height: 0.4 at height 20 adds 8
// units after a character.
juce::Font kerned (juce::Font font, float extraKerning)
{
    font.setExtraKerningFactor (extraKerning);
    return font;
}
} // namespace

Fonts::Fonts()
{
    const EmbeddedFaces faces;
    const auto bold = fontOn (faces.bold), medium = fontOn (faces.medium);
    const auto regular = fontOn (faces.regular), light = fontOn (faces.light);

    // Order matters to users who pick by position: 0 to 3 the weights, 4 the digital face, 5
    // underlined, then bold, regular and light at each spacing (6 to 8, 9 to 11, 12 to 14).
    entries = { bold,
                medium,
                regular,
                light,
                fontOn (qv::createEmbeddedTypeface ("tuner_digital_font_ttf")),
                underlined (light),
                kerned (bold, 0.4f),
                kerned (regular, 0.4f),
                kerned (light, 0.4f),
                kerned (bold, 0.1f),
                kerned (regular, 0.1f),
                kerned (light, 0.1f),
                kerned (bold, 0.05f),
                kerned (regular, 0.05f),
                kerned (light, 0.05f) };
}

QVFonts::QVFonts()
{
    const EmbeddedFaces faces;
    const auto light = fontOn (faces.light);
    // Light fills both position 3 and position 5.
    entries = { fontOn (faces.bold), fontOn (faces.medium), fontOn (faces.regular), light, underlined (light), light };
}

PopupFonts::PopupFonts()
{
    entries = { fontOn (qv::createEmbeddedTypeface ("Montserrat_Light_ttf")),
                fontOn (qv::createEmbeddedTypeface ("Montserrat_Medium_ttf")) };
}
