/*
 * Checks the tuner's picture lookups and its shared records of texts, colours and fonts. A lookup
 * takes a role name or an index and gives a juce::Image, which is invalid for a null, unknown or
 * out-of-range argument. The records are reached through juce::SharedResourcePointer, so each
 * exists only while something holds it. The last test counts those holders and therefore needs
 * every other holder of the colours and fonts to be gone when it runs.
 */
#include <gtest/gtest.h>

#include "modules/QV_core/practice/ui/FineTuneSlider.h"
#include "modules/QV_core/practice/ui/TunerResources.h"

TEST (TunerLookups, APictureIsDecodedOnceAndSharedFromTheCache)
{
    const auto first = getTunerImageFromAssets ("TunerArrow");
    const auto second = getTunerImageFromAssets ("TunerArrow");
    // Two invalid pictures both have null pixel data and would compare equal below, so validity
    // has to be settled first.
    ASSERT_TRUE (first.isValid());
    // Compares the addresses of the pixel blocks, not their contents: a second decode would give
    // equal pixels at another address.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (TunerLookups, NamesAndIndicesOutsideTheTablesGiveEmptyPictures)
{
    EXPECT_FALSE (getTunerImageFromAssets ("TunerNothing").isValid());
    EXPECT_FALSE (getTunerImageFromAssets ("tuner_bg_jpg").isValid()); // identifiers are not roles
    EXPECT_FALSE (getTunerImageFromAssets (nullptr).isValid());
    EXPECT_FALSE (getTunerNoteImageFromAssets (12).isValid());
    EXPECT_FALSE (getTunerNoteImageFromAssets (-1).isValid());
    // The lamp table below lists 21 sizes, so 20 is the last lamp and 21 the first index past the
    // end.
    EXPECT_FALSE (getTunerDiodeImageFromAssets (21).isValid());
    EXPECT_FALSE (getTunerDiodeImageFromAssets (-1).isValid());
}

TEST (TunerLookups, EveryRoleNoteAndLampResolvesAtItsSize)
{
    struct Case
    {
        const char* role;
        int width, height;
    };
    const Case roles[] = { { "TunerBackground", 2277, 620 }, { "TunerArrow", 56, 64 },  { "TunerDelete", 51, 51 },
                           { "TunerDropdown", 24, 18 },      { "TunerUpDownArrow", 24, 18 }, { "TunerMuteButton", 198, 154 },
                           { "up_normal", 40, 41 },          { "up_hover", 40, 41 },    { "up_down", 40, 41 },
                           { "down_normal", 40, 41 },        { "down_hover", 40, 41 },  { "down_down", 40, 41 },
                           { "tuner_button_off", 75, 75 },   { "tuner_button_on", 75, 75 } };
    for (const auto& c : roles)
    {
        const auto image = getTunerImageFromAssets (c.role);
        // An invalid picture has empty bounds, so a role that fails to resolve is caught here too
        // and is named in the message.
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.role;
    }

    for (int i = 0; i < qv::tuner::numNotes; ++i)
        EXPECT_EQ (getTunerNoteImageFromAssets (i).getBounds(), juce::Rectangle<int> (160, 108)) << i;

    // Four frames per strip, each of the size its file name gives; the arc is symmetric but for a few pixels.
    const int frameSizes[qv::tuner::numLamps][2] = { { 100, 77 }, { 107, 72 }, { 110, 71 }, { 110, 68 }, { 108, 66 }, { 108, 65 },
                                                     { 108, 63 }, { 104, 61 }, { 105, 59 }, { 105, 58 }, { 104, 56 }, { 105, 58 },
                                                     { 104, 59 }, { 105, 61 }, { 105, 63 }, { 108, 65 }, { 108, 66 }, { 105, 68 },
                                                     { 109, 71 }, { 109, 72 }, { 100, 77 } };
    // The expected height is four frames: lamp 0 has frames of 100 x 77, so its strip is 100 x
    // 308.
    for (int i = 0; i < qv::tuner::numLamps; ++i)
        EXPECT_EQ (getTunerDiodeImageFromAssets (i).getBounds(), juce::Rectangle<int> (frameSizes[i][0], 4 * frameSizes[i][1])) << i;
}

TEST (TunerLookups, NotesAndLampsAreCachedUnderTheirOwnKeys)
{
    // Note 0 and lamp 0 must not collide with each other or with a role.
    const auto note = getTunerNoteImageFromAssets (0);
    const auto lamp = getTunerDiodeImageFromAssets (0);
    // With a common key the cache would hand the note's picture back for the lamp.
    EXPECT_NE (note.getPixelData(), lamp.getPixelData());
    EXPECT_EQ (note.getPixelData(), getTunerNoteImageFromAssets (0).getPixelData());
    EXPECT_EQ (lamp.getPixelData(), getTunerDiodeImageFromAssets (0).getPixelData());
}

TEST (TunerTables, TextsColoursAndFont)
{
    const juce::SharedResourcePointer<TunerComponentNames> names;
    EXPECT_EQ (names->muteButton.helpText, "Mutes the audio while tuning the instrument");
    EXPECT_EQ (names->tunerPitch.name, "Tuner Pitch");
    EXPECT_EQ (names->tunerButton.description, "Open tuner window");

    const juce::SharedResourcePointer<TunerColors> colours;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ ((*colours)[i], juce::Colour (178, 166, 145)) << i;

    const juce::SharedResourcePointer<TunerFonts> fonts;
    EXPECT_EQ (fonts->digital.getHeight(), juce::Font().getHeight());
    // The seven-segment face draws every digit at one width, unlike the default face.
    EXPECT_FLOAT_EQ (fonts->digital.getStringWidthFloat ("1"), fonts->digital.getStringWidthFloat ("8"));
}

TEST (TunerTables, TheLastControlReleasesTheColoursAndFonts)
{
    {
        FineTuneSliderExtended first, second;
        // Each slider holds the colours once and the temporary pointer in this line counts as
        // well: 2 + 1 = 3.
        EXPECT_EQ (juce::SharedResourcePointer<TunerColors>().getReferenceCount(), 3);
    }
    // The temporary is itself a holder, so 1 is the lowest count possible and means that both
    // sliders have let go.
    EXPECT_EQ (juce::SharedResourcePointer<TunerColors>().getReferenceCount(), 1);
    EXPECT_EQ (juce::SharedResourcePointer<TunerFonts>().getReferenceCount(), 1);
}
