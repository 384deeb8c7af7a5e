/*
 * Pins the entries of the colour and font tables and the texts of a shared record. The tables are
 * read by position, so an entry inserted or moved changes what every later index means, and these
 * tests make that visible. Through juce::SharedResourcePointer all holders of a type get one
 * object, built for the first holder and destroyed with the last; a change made through one holder
 * is seen by the others and is lost when the last one goes. Tables declared as plain locals are
 * independent of it.
 */
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/QVComponentNames.h"

#include <gtest/gtest.h>

TEST (ColourSchemes, ProductWidgetsShareOneTonedialTableWhilePlainColorsKeepTheFamilyGreys)
{
    juce::SharedResourcePointer<TonedialColors> first, second;
    // Compares addresses: two separate tables with equal entries would not pass.
    EXPECT_EQ (&*first, &*second);
    EXPECT_EQ ((*first)[16].getARGB(), 0xFFE3DCCBu);
    EXPECT_EQ ((*second)[16].getARGB(), 0xFFE3DCCBu);
    // Entries 14, 16 and 76 are the only ones in which the two tables differ; the loop at the end
    // checks that the rest agree.
    EXPECT_EQ ((*first)[14].getARGB(), 0xFF444444u);
    EXPECT_EQ ((*first)[76].getARGB(), 0xFFB4B4B4u);

    const Colors plain;
    EXPECT_EQ (plain[16].getARGB(), 0xFFA9A9A9u);
    EXPECT_EQ (plain[14].getARGB(), 0xFF373737u);
    EXPECT_EQ (plain[76].getARGB(), 0xFFA5A5A5u);
    for (size_t i = 0; i < Colors::size; ++i)
        if (i != 14 && i != 16 && i != 76)
            EXPECT_EQ ((*first)[i], plain[i]) << "entry " << i;
}

TEST (ColourSchemes, EntriesReadByPosition)
{
    struct Case
    {
        const char* table;
        juce::Colour actual;
        // The alpha is in the top byte, followed by red, green and blue: 0xFF13C87C is opaque with
        // red 0x13, green 0xC8 and blue 0x7C.
        juce::uint32 expected;
    };
    const Colors colors;
    const QVColors qv;
    const PopupColors popup;
    const MetronomeColors metronome;
    const Case cases[] = {
        { "Colors 0", colors[0], 0xFF121212 },       { "Colors 26", colors[26], 0xFF13C87C },
        { "Colors 47", colors[47], 0xFFFFAA28 },     { "Colors 59", colors[59], 0xFF252424 },
        { "Colors 73", colors[73], 0xFFC8C8C8 },     { "Colors 79", colors[79], 0xFFAAAAAA },
        { "QVColors 15", qv[15], 0xFF5C5C5C },       { "QVColors 35", qv[35], 0xFFF80D1B },
        { "QVColors 46", qv[46], 0xFF0A0A0A },       { "PopupColors 0", popup[0], 0xFF27282B },
        { "PopupColors 9", popup[9], 0xFFE53935 },   { "PopupColors 21", popup[21], 0xFFB01D1E },
        { "PopupColors 26", popup[26], 0xFFF44336 }, { "MetronomeColors 0", metronome[0], 0xFFBEBEBE },
        { "MetronomeColors 32", metronome[32], 0xFF191919 }, { "MetronomeColors 41", metronome[41], 0xFF5E5E5E },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual.getARGB(), c.expected) << c.table;

    // Checks the whole table, beyond the few entries listed above: an entry that is tinted or
    // see-through fails at its index.
    for (size_t i = 0; i < MetronomeColors::size; ++i)
    {
        const auto grey = metronome[i];
        EXPECT_TRUE (grey.isOpaque());
        EXPECT_TRUE (grey.getRed() == grey.getGreen() && grey.getGreen() == grey.getBlue()) << "entry " << i;
    }
    for (size_t i = 0; i < Colors::size; ++i)
        EXPECT_TRUE (colors[i].isOpaque()) << "entry " << i;
}

TEST (ColourSchemes, ATableIsBuiltAfreshOnceItsLastHolderIsGone)
{
    {
        juce::SharedResourcePointer<TonedialColors> holder;
        (*holder)[16] = juce::Colours::red;
        // The table is still held, so this pointer joins it and sees the changed entry instead of
        // a newly built table.
        juce::SharedResourcePointer<TonedialColors> later;
        EXPECT_EQ ((*later)[16], juce::Colours::red);
    }
    // Both holders went at the closing brace, so this one builds the table again. That needs no
    // other holder to be alive, such as one left by another test.
    juce::SharedResourcePointer<TonedialColors> next;
    EXPECT_EQ ((*next)[16].getARGB(), 0xFFE3DCCBu);
}

namespace
{
void expectFace (const juce::Font& font, const juce::String& family, const juce::String& style)
{
    // Name and style are read from the typeface the font resolves to, so a substituted face shows
    // up under its own name.
    const auto face = font.getTypefacePtr();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), family);
    EXPECT_EQ (face->getStyle(), style);
}
} // namespace

TEST (FontSets, FontsComeFromTheEmbeddedFaces)
{
    juce::SharedResourcePointer<Fonts> fonts;
    const char* const montserrat[] = { "Bold", "Medium", "Regular", "Light" };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        expectFace ((*fonts)[i], "Montserrat", montserrat[i]);
        // The entries keep JUCE's default height; a user picks a size on a copy, as withHeight
        // does further down.
        EXPECT_EQ ((*fonts)[i].getHeight(), juce::Font().getHeight());
    }
    expectFace ((*fonts)[4], "DSEG7 Classic", "Regular");

    // Entries 5 to 14 are Light underlined, then Bold, Regular, Light at three extra spacings.
    struct Variant
    {
        size_t entry, baseEntry;
        // The extra spacing is a share of the font height: 0.1 at a height of 20 adds 2 pixels
        // after each character.
        float kerning;
        bool underlined;
    };
    // Entry 10, for example, is entry 2 (Regular) with a spacing of 0.1 and no underline.
    const Variant variants[] = {
        { 5, 3, 0.0f, true },    { 6, 0, 0.4f, false },   { 7, 2, 0.4f, false },   { 8, 3, 0.4f, false },
        { 9, 0, 0.1f, false },   { 10, 2, 0.1f, false },  { 11, 3, 0.1f, false },  { 12, 0, 0.05f, false },
        { 13, 2, 0.05f, false }, { 14, 3, 0.05f, false },
    };
    for (const auto& v : variants)
    {
        SCOPED_TRACE (v.entry);
        const auto& font = (*fonts)[v.entry];
        // The same typeface pointer means that the variant was derived from the base face and not
        // loaded a second time.
        EXPECT_EQ (font.getTypefacePtr(), (*fonts)[v.baseEntry].getTypefacePtr());
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), v.kerning);
        EXPECT_EQ (font.isUnderlined(), v.underlined);
    }
    // The five base entries must come out plain, with neither the underline nor the spacing of the
    // variants made from them.
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE ((*fonts)[i].isUnderlined());
        EXPECT_EQ ((*fonts)[i].getExtraKerningFactor(), 0.0f);
    }
}

TEST (FontSets, MakerAndPopupSets)
{
    juce::SharedResourcePointer<QVFonts> qv;
    const char* const qvStyles[] = { "Bold", "Medium", "Regular", "Light", "Light", "Light" };
    for (size_t i = 0; i < QVFonts::size; ++i)
    {
        SCOPED_TRACE (i);
        expectFace ((*qv)[i], "Montserrat", qvStyles[i]);
        // Entries 3 to 5 are all Light, and of the whole set only entry 4 is underlined.
        EXPECT_EQ ((*qv)[i].isUnderlined(), i == 4);
    }

    juce::SharedResourcePointer<PopupFonts> popup;
    expectFace ((*popup)[0], "Montserrat", "Light");
    expectFace ((*popup)[1], "Montserrat", "Medium");
}

TEST (FontSets, PopupFontsAreRebuiltWithTheSameFacesAfterTheLastPopupGoes)
{
    {
        juce::SharedResourcePointer<PopupFonts> popup;
        (*popup)[0] = juce::Font (30.0f);
    }
    // The overwritten entry went with the last holder. Were the old table still alive, entry 0
    // would resolve to the default face and not to Montserrat.
    juce::SharedResourcePointer<PopupFonts> next;
    expectFace ((*next)[0], "Montserrat", "Light");
    expectFace ((*next)[1], "Montserrat", "Medium");
}

TEST (FontSets, EmbeddedFacesDrawDifferentlyFromTheSystemDefault)
{
    // The digital face draws an "8" as seven segments: its outline differs from any system fallback.
    juce::SharedResourcePointer<Fonts> fonts;
    juce::GlyphArrangement digital, fallback;
    digital.addLineOfText ((*fonts)[4].withHeight (40.0f), "8", 0.0f, 0.0f);
    fallback.addLineOfText (juce::Font (40.0f), "8", 0.0f, 0.0f);
    // Both glyphs are 40 high, so a difference in their boxes comes from the face and not from the
    // size. The -1 stands for all glyphs up to the end.
    EXPECT_NE (digital.getBoundingBox (0, -1, true), fallback.getBoundingBox (0, -1, true));
}

TEST (MakerTexts, HoldersShareOneRecordWithTheTextsAsTheyStand)
{
    juce::SharedResourcePointer<QVComponentNames> first, second;
    EXPECT_EQ (&*first, &*second);
    // Texts are compared letter for letter, so a change of wording in the record has to be made
    // here too.
    EXPECT_EQ (first->closeWindow.name, "Close");
    EXPECT_EQ (second->closeWindow.description, "Close Window");
    EXPECT_EQ (first->decreaseBeats.name, "Decrease beats");
    // The two controls must be told apart by name alone.
    EXPECT_NE (first->decreaseBeats.name, first->decreaseBpm.name);
    EXPECT_EQ (first->increaseBeats.name, "Increase beats");
    EXPECT_EQ (first->tooltipTranslations, "Tooltip Translations");
    EXPECT_EQ (first->dontSaveRecording.description, "Dob't save the recorded idea");
    EXPECT_EQ (first->about.helpText, "Genereal plugin information");
}
