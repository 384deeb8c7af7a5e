// Built twice: against the flat-colour test art and against the product's table. Both must hold exactly
// the manifest's resources, each at its size and alpha, and none of the names that must stay absent.
#include "modules/QV_core/ui/UiArtResources.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

#ifndef UI_ART_TABLE
 #define UI_ART_TABLE ArtTable
#endif

TEST (UI_ART_TABLE, HoldsExactlyThePresentManifestEntries)
{
    std::set<juce::String> expected;
    for (const auto& row : uitest::readManifest())
        if (row.present)
            expected.insert (row.identifier);

    std::set<juce::String> actual;
    for (int i = 0; i < UiArt::namedResourceListSize; ++i)
        actual.insert (UiArt::namedResourceList[i]);

    EXPECT_EQ ((size_t) UiArt::namedResourceListSize, actual.size()) << "an identifier is listed twice";
    EXPECT_EQ (actual, expected);
}

TEST (UI_ART_TABLE, EveryPictureDecodesAtItsSizeAndAlpha)
{
    for (const auto& row : uitest::readManifest())
    {
        if (! row.present || ! (row.format == "png" || row.format == "jpg"))
            continue;
        SCOPED_TRACE (row.identifier);
        int size = 0;
        const auto* data = UiArt::getNamedResource (row.identifier.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), (int) row.width);
        EXPECT_EQ (image.getHeight(), (int) row.height);
        EXPECT_EQ (image.hasAlphaChannel(), row.alpha);
    }
}

TEST (UI_ART_TABLE, EveryDrawingParsesWithItsAspect)
{
    for (const auto& row : uitest::readManifest())
    {
        if (! row.present || row.format != "svg")
            continue;
        SCOPED_TRACE (row.identifier);
        int size = 0;
        const auto* data = UiArt::getNamedResource (row.identifier.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        const auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        ASSERT_GT (bounds.getHeight(), 0.0f);
        const auto aspect = bounds.getWidth() / bounds.getHeight();
        EXPECT_NEAR (aspect / (row.width / row.height), 1.0, 0.01);
    }
}

TEST (UI_ART_TABLE, EveryFontIsARealFace)
{
    for (const auto& row : uitest::readManifest())
    {
        if (! row.present || row.format != "ttf")
            continue;
        SCOPED_TRACE (row.identifier);
        int size = 0;
        const auto* data = UiArt::getNamedResource (row.identifier.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        const auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (face, nullptr);
        EXPECT_TRUE (face->getName().isNotEmpty());
    }
}

TEST (UI_ART_TABLE, NamesThatMustStayAbsentAreAbsent)
{
    int absent = 0;
    for (const auto& row : uitest::readManifest())
    {
        if (row.present)
            continue;
        SCOPED_TRACE (row.identifier);
        int size = 123;
        EXPECT_EQ (UiArt::getNamedResource (row.identifier.toRawUTF8(), size), nullptr);
        EXPECT_EQ (size, 0);
        ++absent;
    }
    EXPECT_GT (absent, 0);
}
