// Built twice: against the flat-colour test art and against the product's table. Both must hold exactly
// the manifest's resources, each at its size and alpha, and none of the names that must stay absent.
#include "modules/QV_core/ui/UiArtResources.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

#ifndef UI_ART_TABLE
 // The suite name used by the tests below. A build may define its own, so that the same tests can
 // appear under a different name for each table.
 #define UI_ART_TABLE ArtTable
#endif

namespace
{
// Picks the rows that must be present and have one of the given formats, in manifest order. The
// check for an empty result matters because the callers only loop over the rows: with none they
// would pass without testing anything.
std::vector<uitest::ManifestRow> presentRows (std::initializer_list<const char*> formats)
{
    std::vector<uitest::ManifestRow> rows;
    for (const auto& row : uitest::readManifest())
        for (const auto* format : formats)
            if (row.present && row.format == format)
                rows.push_back (row);
    EXPECT_FALSE (rows.empty()) << "the manifest lists none of these formats";
    return rows;
}

// Looks up a resource and keeps the pointer and size without owning the bytes. The order of the
// members matters: size is initialised first, then the lookup for data writes the real length into
// it. With data declared first, the = 0 would overwrite that length.
struct Resource
{
    explicit Resource (const juce::String& identifier) : data (UiArt::getNamedResource (identifier.toRawUTF8(), size)) {}

    int size = 0;
    const char* data;
};
} // namespace

TEST (UI_ART_TABLE, HoldsExactlyThePresentManifestEntries)
{
    std::set<juce::String> expected;
    for (const auto& row : uitest::readManifest())
        if (row.present)
            expected.insert (row.identifier);

    std::set<juce::String> actual;
    for (int i = 0; i < UiArt::namedResourceListSize; ++i)
        actual.insert (UiArt::namedResourceList[i]);

    // The set swallows duplicates, so a repeated identifier only shows as a difference between the
    // list's length and the set's size.
    EXPECT_EQ ((size_t) UiArt::namedResourceListSize, actual.size()) << "an identifier is listed twice";
    EXPECT_EQ (actual, expected);
}

TEST (UI_ART_TABLE, EveryPictureDecodesAtItsSizeAndAlpha)
{
    for (const auto& row : presentRows ({ "png", "jpg" }))
    {
        SCOPED_TRACE (row.identifier);
        const Resource resource (row.identifier);
        ASSERT_NE (resource.data, nullptr);
        const auto image = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), (int) row.width);
        EXPECT_EQ (image.getHeight(), (int) row.height);
        EXPECT_EQ (image.hasAlphaChannel(), row.alpha);
    }
}

TEST (UI_ART_TABLE, EveryDrawingParsesWithItsAspect)
{
    for (const auto& row : presentRows ({ "svg" }))
    {
        SCOPED_TRACE (row.identifier);
        const Resource resource (row.identifier);
        ASSERT_NE (resource.data, nullptr);
        const auto drawable = juce::Drawable::createFromImageData (resource.data, (size_t) resource.size);
        ASSERT_NE (drawable, nullptr);
        const auto bounds = drawable->getDrawableBounds();
        // Guards the division below against a drawing without height.
        ASSERT_GT (bounds.getHeight(), 0.0f);
        const auto aspect = bounds.getWidth() / bounds.getHeight();
        // Only the proportions are compared, since a drawing may use other units than the
        // manifest. The quotient makes the tolerance relative: a row of 200 x 100 has aspect 2 and
        // accepts about 1.98 to 2.02.
        EXPECT_NEAR (aspect / (row.width / row.height), 1.0, 0.01);
    }
}

TEST (UI_ART_TABLE, EveryFontIsARealFace)
{
    for (const auto& row : presentRows ({ "ttf" }))
    {
        SCOPED_TRACE (row.identifier);
        const Resource resource (row.identifier);
        ASSERT_NE (resource.data, nullptr);
        const auto face = juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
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
        // Starts at a value other than zero, so the check proves that a failed lookup writes 0
        // itself.
        int size = 123;
        EXPECT_EQ (UiArt::getNamedResource (row.identifier.toRawUTF8(), size), nullptr);
        EXPECT_EQ (size, 0);
        ++absent;
    }
    // Without at least one absent row the loop would have checked nothing.
    EXPECT_GT (absent, 0);
}
