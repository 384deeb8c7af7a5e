#include "modules/QV_core/ui/ImageAssets.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "modules/QV_core/ui/MappedImage.h"
#include "modules/QV_core/ui/UiArtResources.h"

namespace qv
{
juce::int64 imageCacheKey (const juce::String& name, const char* bundleSuffix)
{
    return (name + bundleSuffix).hashCode64();
}
} // namespace qv

namespace
{
constexpr const char* productBundle = "@tonedial_assets";
constexpr const char* makerBundle = "@tessik_qvcore_assets";

juce::Image decode (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    // Mapped, the pixels go back to the system with the cache's last reference, wherever the allocator
    // would have put them.
    auto image = qv::toMappedImage (juce::ImageFileFormat::loadFrom (data, (size_t) size));
    releaseResidentPages (data, size);
    return image;
}

juce::Image decodeResource (const char* identifier)
{
    int size = 0;
    const auto* data = UiArt::getNamedResource (identifier, size);
    return decode (data, size);
}

/** Walks the identifier list in order and decodes the first equal one. */
juce::Image decodeFirstListed (const char* identifier)
{
    for (int i = 0; i < UiArt::namedResourceListSize; ++i)
        if (std::strcmp (UiArt::namedResourceList[i], identifier) == 0)
            return decodeResource (UiArt::namedResourceList[i]);
    return {};
}

juce::Image cached (juce::int64 key, juce::Image image)
{
    juce::ImageCache::addImageToCache (image, key); // the cache keeps only valid images
    return image;
}

enum class Source
{
    decode,         // decode the target, cache under the asked name
    searchList,     // find the target in the identifier list, decode, cache under the asked name
    rawData,        // RawData of the target, decode, cache under the asked name
    lookupAndAlias, // resource lookup of the target, cached under both names
    lookup          // resource lookup of the target, cached under the target's name only
};

struct Alias
{
    const char* name;
    Source source;
    const char* target;
};

// Interface roles, compared exactly and in this order. Several targets are not among this product's
// pictures (the table in tools/uiart/manifest.csv keeps them absent): their users draw nothing.
constexpr Alias aliases[] = {
    { "Background", Source::decode, "background_jpg" },
    { "ChannelSwitchOn", Source::searchList, "Model_SwitchDown_png" },
    { "ChannelSwitchOff", Source::searchList, "Model_SwitchUp_png" },
    { "SettingsUp", Source::decode, "SettingsOff_png" },
    { "MainMenu", Source::decode, "MainMenu_Icon_png" },
    { "SettingsHover", Source::decode, "SettingsHover_png" },
    { "FaderHandle", Source::decode, "FaderHandle_png" },
    { "FaderHoverHandle", Source::decode, "FaderHandle_hover_png" },
    { "SettingsLogo", Source::decode, "Settings_Logo_png" },
    { "CAB_1", Source::lookupAndAlias, "CAB_1_menu_png" },
    { "CAB_1_hover", Source::lookupAndAlias, "CAB_1_menu_hover_png" },
    { "CAB_2", Source::lookupAndAlias, "CAB_2_menu_png" },
    { "CAB_2_hover", Source::lookupAndAlias, "CAB_2_menu_hover_png" },
    { "CAB_off", Source::lookupAndAlias, "CAB_off_menu_png" },
    { "CAB_off_hover", Source::lookupAndAlias, "CAB_off_menu_hover_png" },
    { "CAB_IR", Source::lookupAndAlias, "CAB_IR_menu_png" },
    { "CAB_IR_hover", Source::lookupAndAlias, "CAB_IR_menu_hover_png" },
    { "PedalLampOn", Source::lookup, "PedalLampOn_png" },
    { "PedalLampOff", Source::lookup, "PedalLampOff_png" },
    { "Pedal2LampOn", Source::rawData, "Pedal2LampOn_png" },
    { "Pedal2LampOff", Source::rawData, "Pedal2LampOff_png" },
    { "info", Source::decode, "info_png" },
    { "background_LED_On", Source::lookup, "background_LED_On_jpg" },
    { "background_LED_Mid", Source::lookup, "background_LED_On_jpg" }, // the "On" picture, as it always was
    { "Switch1_Down", Source::rawData, "Switch1_Down_png" },
    { "Switch1_Up", Source::rawData, "Switch1_Up_png" },
    { "Switch2_Down", Source::rawData, "Switch2_Down_png" },
    { "Switch2_Up", Source::rawData, "Switch2_Up_png" },
};
} // namespace

RawData::RawData (const char* name)
{
    for (int i = 0; i < UiArt::namedResourceListSize; ++i)
    {
        if (std::strcmp (UiArt::namedResourceList[i], name) == 0)
        {
            data = UiArt::getNamedResource (UiArt::namedResourceList[i], size);
            return;
        }
    }
}

namespace
{
/** The address range of the read-only file mapping that holds `address`, or an empty one. */
std::pair<uintptr_t, uintptr_t> readOnlyFileMappingHolding (uintptr_t address)
{
    std::pair<uintptr_t, uintptr_t> found { 0, 0 };
    if (auto* maps = std::fopen ("/proc/self/maps", "r"))
    {
        char line[4096];
        while (std::fgets (line, sizeof (line), maps) != nullptr)
        {
            unsigned long start = 0, end = 0, inode = 0;
            char permissions[5] = {};
            if (std::sscanf (line, "%lx-%lx %4s %*s %*s %lu", &start, &end, permissions, &inode) == 4 && start <= address
                && address < end)
            {
                if (permissions[1] == '-' && permissions[3] == 'p' && inode != 0)
                    found = { start, end };
                break;
            }
        }
        std::fclose (maps);
    }
    return found;
}
} // namespace

void releaseResidentPages (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return;
    const auto first = reinterpret_cast<uintptr_t> (data), last = first + (uintptr_t) size;
    // The table is one block of the program's image: where it is mapped is looked up once, by its first resource.
    static const auto table = [] {
        int firstSize = 0;
        const auto* start = UiArt::namedResourceListSize > 0 ? UiArt::getNamedResource (UiArt::namedResourceList[0], firstSize) : nullptr;
        return readOnlyFileMappingHolding (reinterpret_cast<uintptr_t> (start));
    }();
    if (first < table.first || last > table.second)
        return;
    const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto from = (first + page - 1) & ~(page - 1), to = last & ~(page - 1);
    if (from < to)
        madvise (reinterpret_cast<void*> (from), to - from, MADV_DONTNEED);
}

juce::Image getImageFromAssets (const juce::String& resourceName)
{
    const auto key = qv::imageCacheKey (resourceName, productBundle);
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;
    return cached (key, decodeFirstListed (resourceName.toRawUTF8()));
}

juce::Image getImageFromAssets (const char* name)
{
    const auto key = qv::imageCacheKey (name, productBundle);
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;

    for (const auto& alias : aliases)
    {
        if (std::strcmp (alias.name, name) != 0)
            continue;

        switch (alias.source)
        {
            case Source::decode:
                return cached (key, decodeResource (alias.target));
            case Source::searchList:
                return cached (key, decodeFirstListed (alias.target));
            case Source::rawData:
            {
                const RawData raw (alias.target);
                return cached (key, decode (raw.data, raw.size));
            }
            case Source::lookupAndAlias:
                return cached (key, getImageFromAssets (juce::String (alias.target)));
            case Source::lookup:
                return getImageFromAssets (juce::String (alias.target));
        }
    }

    return getImageFromAssets (juce::String (name));
}

juce::Image getQVImageFromAssets (const char* name)
{
    const auto key = qv::imageCacheKey (name, makerBundle);
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;

    static constexpr std::pair<const char*, const char*> pictures[] = {
        { "SettingsLogo", "Settings_Logo_png" },
        { "MainMenu", "MainMenu_Icon_png" },
        { "info", "info_png" },
    };
    for (const auto& [known, identifier] : pictures)
        if (std::strcmp (known, name) == 0)
            return cached (key, decodeResource (identifier));
    return {};
}
