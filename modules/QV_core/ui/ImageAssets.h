#pragma once

#include <JuceHeader.h>

/** The bytes of one resource of the interface's table, found by its exact identifier; null data and
    size 0 when there is no such resource. A view into the table, never a copy. */
struct RawData
{
    explicit RawData (const char* name);

    const char* data = nullptr;
    int size = 0;
};

/** Drops this process's resident pages of a resource's bytes once they are decoded. The table is part of
    the program's read-only file mapping: the pages stay in the system's file cache and read back
    unchanged on the next use, but the pictures' 38 MB (34 of them film strips) would otherwise stay
    resident in the process long after the pictures made from them are gone. Only whole pages inside the
    bytes are dropped, and only when they lie in the table's read-only mapping of the program's file;
    elsewhere nothing is done. Every picture decoded here lets its bytes go this way. */
void releaseResidentPages (const char* data, int size);

/** The product's pictures by name. Interface-role names ("Background", "FaderHandle", "CAB_off", ...)
    are mapped to resource identifiers; any other name is taken as an identifier. Each picture is decoded
    once and kept in juce::ImageCache under the name and this bundle's suffix; a name with nothing behind
    it gives an invalid image, is not cached, and is looked up again on the next request. */
juce::Image getImageFromAssets (const char* name);

/** The product's pictures by exact resource identifier ("PowerSwitchOn_png"), without the role names. */
juce::Image getImageFromAssets (const juce::String& resourceName);

/** The three pictures of the maker's shared frames: "SettingsLogo", "MainMenu" and "info". Any other
    name gives an invalid image. */
juce::Image getQVImageFromAssets (const char* name);

namespace qv
{
/** The image-cache key of a name in a bundle ("@tonedial_assets", "@tessik_qvcore_assets"). */
juce::int64 imageCacheKey (const juce::String& name, const char* bundleSuffix);
} // namespace qv
