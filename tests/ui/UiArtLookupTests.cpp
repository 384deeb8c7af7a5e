// The test-art table alone, without JUCE or the shared code: a program that links nothing but the table finds
// every resource by its identifier. CI also builds this program from a clean tree with the Makefile
// generator, where the table's dependency on the drawn pictures once broke the build.
#include "modules/QV_core/ui/UiArtResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST (UiArtLookup, EveryListedResourceIsFoundByItsIdentifierWithItsClosingZero)
{
    ASSERT_GT (UiArt::namedResourceListSize, 0);
    std::set<std::string> identifiers;

    for (int i = 0; i < UiArt::namedResourceListSize; ++i)
    {
        const auto* identifier = UiArt::namedResourceList[i];
        identifiers.insert (identifier);

        int size = -1;
        const auto* data = UiArt::getNamedResource (identifier, size);
        ASSERT_NE (data, nullptr) << identifier;
        EXPECT_GT (size, 0) << identifier;
        EXPECT_EQ (data[size], 0) << identifier << ": the bytes are followed by a zero, as in JUCE's tables";
        EXPECT_GT (std::strlen (UiArt::originalFilenames[i]), 0u) << identifier;
    }

    EXPECT_EQ (identifiers.size(), (size_t) UiArt::namedResourceListSize) << "an identifier is listed twice";
}

TEST (UiArtLookup, AnUnknownIdentifierGivesNothing)
{
    for (const auto* name : { "", "no_such_picture_png", "background" })
    {
        int size = -1;
        EXPECT_EQ (UiArt::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
}
