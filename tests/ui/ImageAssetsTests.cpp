/*
 * Exercises the lookup that turns a picture name into a decoded image. A request resolves the
 * name, decodes the bundled bytes and leaves the result in JUCE's global image cache, from which
 * later requests get the same pixel data. The tests build the same cache keys themselves, so they
 * can see what a request stored without causing a decode. Two further tests cover the raw byte
 * lookup behind the pictures and the memory pages given back after decoding. The cache is shared
 * by the whole process, so a test that depends on a fresh decode has to empty it first.
 */
#include "modules/QV_core/ui/ImageAssets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <vector>

namespace
{
// Only asks the cache and never decodes, so an invalid result means no picture is stored under
// this name.
juce::Image cachedProduct (const char* name)
{
    return juce::ImageCache::getFromHashCode (qv::imageCacheKey (name, "@tonedial_assets"));
}

/** Whether the page at `address` is mapped into this process now (its page-table entry is present). */
bool pageIsInProcess (uintptr_t address)
{
    // Stays 0, which reads as not present, when the page map cannot be opened or read.
    std::uint64_t entry = 0;
    if (auto* pagemap = std::fopen ("/proc/self/pagemap", "rb"))
    {
        // The page map has one 64-bit entry per virtual page. With 4096-byte pages, address 0x5000
        // is page 5 and its entry starts at byte 40.
        const auto index = address / (uintptr_t) sysconf (_SC_PAGESIZE);
        if (std::fseek (pagemap, (long) (index * sizeof (entry)), SEEK_SET) != 0 || std::fread (&entry, sizeof (entry), 1, pagemap) != 1)
            entry = 0;
        std::fclose (pagemap);
    }
    return (entry >> 63) != 0;
}

// Compares the pixel storage, not the colours: two separate decodes of one picture count as
// different. The validity check keeps two null images, whose storage pointers are both null, from
// passing as equal.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && a.getPixelData() == b.getPixelData();
}
} // namespace

TEST (ImageAssets, BackgroundIsDecodedOnceAndServedFromTheCache)
{
    const auto first = getImageFromAssets ("Background");
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 2430, 1740));
    EXPECT_TRUE (samePixels (cachedProduct ("Background"), first));
    EXPECT_TRUE (samePixels (getImageFromAssets ("Background"), first));
}

TEST (ImageAssets, CabinetAliasFillsBothKeysWithOnePicture)
{
    const auto viaAlias = getImageFromAssets ("CAB_off");
    ASSERT_TRUE (viaAlias.isValid());
    EXPECT_TRUE (samePixels (cachedProduct ("CAB_off"), viaAlias));
    // One request through the alias must fill the key of the alias and the key of the identifier
    // behind it, both with the same decode.
    EXPECT_TRUE (samePixels (cachedProduct ("CAB_off_menu_png"), viaAlias));
    EXPECT_TRUE (samePixels (getImageFromAssets (juce::String ("CAB_off_menu_png")), viaAlias));
}

TEST (ImageAssets, AbsentTargetsGiveInvalidImagesAndStayUncached)
{
    for (const char* name : { "PedalLampOff", "Pedal2LampOff", "ChannelSwitchOn", "background_LED_Mid", "Switch1_Up", "CAB_1",
                              "NoSuchPicture_png", "Background_jpg" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (getImageFromAssets (name).isValid());
        EXPECT_FALSE (cachedProduct (name).isValid()); // so the next request searches again
        EXPECT_FALSE (getImageFromAssets (name).isValid());
    }
}

TEST (ImageAssets, RoleNamesMapToTheirPictures)
{
    struct Case
    {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        { "FaderHandle", 52, 52 },       { "FaderHoverHandle", 52, 52 }, { "SettingsUp", 99, 92 },
        { "SettingsHover", 99, 92 },     { "SettingsLogo", 456, 496 },   { "MainMenu", 64, 64 },
        { "info", 64, 64 },              { "CAB_IR_hover", 88, 82 },     { "PedalLampOn", 252, 225 },
        { "PowerSwitchOn_png", 464, 583 }, // an identifier, found by the catch-all row
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = getImageFromAssets (c.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
    EXPECT_TRUE (samePixels (cachedProduct ("PowerSwitchOn_png"), getImageFromAssets ("PowerSwitchOn_png")));
}

TEST (ImageAssets, FaderRolesAreDistinctPictures)
{
    const auto handle = getImageFromAssets ("FaderHandle");
    const auto hover = getImageFromAssets ("FaderHoverHandle");
    // Both pictures are 52 x 52, so their size cannot tell them apart; the centre pixel does.
    EXPECT_NE (handle.getPixelAt (26, 26), hover.getPixelAt (26, 26));
    EXPECT_EQ (handle.getPixelAt (26, 26), getImageFromAssets (juce::String ("FaderHandle_png")).getPixelAt (26, 26));
}

TEST (ImageAssets, MakerBundleKnowsOnlyItsThreePictures)
{
    for (const char* name : { "SettingsLogo", "MainMenu", "info" })
    {
        SCOPED_TRACE (name);
        const auto image = getQVImageFromAssets (name);
        ASSERT_TRUE (image.isValid());
        // The second part of the key names the bundle. The same three names are also known to
        // getImageFromAssets, which keeps its pictures under "@tonedial_assets".
        EXPECT_TRUE (samePixels (juce::ImageCache::getFromHashCode (qv::imageCacheKey (name, "@tessik_qvcore_assets")), image));
    }
    // A picture of the other bundle and a name in identifier form are both turned down here.
    EXPECT_FALSE (getQVImageFromAssets ("Background").isValid());
    EXPECT_FALSE (getQVImageFromAssets ("Settings_Logo_png").isValid());
}

TEST (ImageAssets, RawDataFindsOnlyExactIdentifiers)
{
    const RawData present ("background_jpg");
    EXPECT_NE (present.data, nullptr);
    EXPECT_GT (present.size, 0);

    // A role name, a missing extension, a trailing space and an empty name all miss: no aliasing
    // or trimming happens at this level.
    for (const char* name : { "Background", "background", "background_jpg ", "" })
    {
        SCOPED_TRACE (name);
        const RawData absent (name);
        EXPECT_EQ (absent.data, nullptr);
        EXPECT_EQ (absent.size, 0);
    }
}

TEST (ImageAssets, DecodedPicturesLetTheirBytesGoWhichReadBackUnchanged)
{
    const auto page = (size_t) sysconf (_SC_PAGESIZE);
    const RawData background ("background_jpg");
    // Rounding the start up to a page boundary skips less than one page, so more than three pages
    // of data leave room for the two whole pages checked below.
    ASSERT_GT ((size_t) background.size, 3 * page);
    const std::vector<char> before (background.data, background.data + background.size); // all pages in
    // A Background left in the cache by an earlier test would be served without a decode, and then
    // no bytes would be let go.
    juce::ImageCache::releaseUnusedImages();
    ASSERT_TRUE (getImageFromAssets ("Background").isValid());

    // Whole pages inside the bytes left the process...
    const auto from = (reinterpret_cast<uintptr_t> (background.data) + page - 1) & ~(uintptr_t) (page - 1);
    // `from` is the first page boundary at or after the data: with 4096-byte pages, 0x1010 rounds
    // up to 0x2000. These two checks must come before the comparison below, because reading the
    // bytes brings the pages back in.
    EXPECT_FALSE (pageIsInProcess (from));
    EXPECT_FALSE (pageIsInProcess (from + page));
    // ...and read back from the program's file as they were.
    EXPECT_TRUE (std::equal (before.begin(), before.end(), background.data));

    // Bytes outside the table's read-only file mapping are left alone: dropping them would lose them.
    std::vector<char> heapBytes (8 * page, '\x5a');
    // Eight pages of heap contain at least seven whole ones wherever the buffer starts, so there
    // is something to drop if the call did not look at where the memory comes from.
    releaseResidentPages (heapBytes.data(), (int) heapBytes.size());
    EXPECT_TRUE (std::all_of (heapBytes.begin(), heapBytes.end(), [] (char c) { return c == '\x5a'; }));
}
