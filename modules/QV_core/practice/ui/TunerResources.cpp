/*
 * Finds the tuner's pictures and fonts among the embedded resources. Callers ask by role name,
 * note index or lamp index; the tables translate that into a resource identifier, and
 * cachedPicture() decodes it once and shares it through JUCE's image cache. An unknown name or
 * index gives an invalid image, which callers have to check for.
 */
#include "modules/QV_core/practice/ui/TunerResources.h"

#include <cstring>

#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/UiArtResources.h"

namespace
{
constexpr const char* tunerBundle = "@qv_core_tuner_assets";

// Role names on the left are what callers pass, identifiers on the right are what the resource
// table knows; a renamed resource needs a change only here.
constexpr std::pair<const char*, const char*> pictures[] = {
    { "TunerBackground", "tuner_bg_jpg" },
    { "TunerArrow", "Arrow_red_56x64_png" },
    { "TunerDelete", "Delete_button_51x51_png" },
    { "TunerDropdown", "Dropdown_arrow_24x18_png" },
    { "TunerUpDownArrow", "Updown_arrow_24x18_png" },
    { "TunerMuteButton", "Mute_button_198x77px_png" },
    { "up_normal", "finetune_up_normal_png" },
    { "up_hover", "finetune_up_hover_png" },
    { "up_down", "finetune_up_down_png" },
    { "down_normal", "finetune_down_normal_png" },
    { "down_hover", "finetune_down_hover_png" },
    { "down_down", "finetune_down_down_png" },
    { "tuner_button_off", "tuner_button_off_png" },
    { "tuner_button_on", "tuner_button_on_png" },
    { "TunerLegendCents", "TunerLegend_cents_png" },
    { "TunerLegendNote", "TunerLegend_note_png" },
    { "TunerLegendCalibration", "TunerLegend_calibration_png" },
};

// In the order of TunerComponent::noteNames, starting at E: setNote() uses one index for both.
constexpr const char* notePictures[qv::tuner::numNotes] = {
    "E_png", "F_png", "Fsharp_png", "G_png", "Gsharp_png", "A_png", "Asharp_png", "B_png", "C_png", "Csharp_png", "D_png", "Dsharp_png",
};

// From the left end of the arc to the right, like lampTable, so index 0 is the flattest lamp and
// index 10 the centre one.
constexpr const char* lampPictures[qv::tuner::numLamps] = {
    "Led_n10_100x77px_png", "Led_n9_107x72px_png", "Led_n8_110x71px_png", "Led_n7_110x68px_png", "Led_n6_108x66px_png",
    "Led_n5_108x65px_png",  "Led_n4_108x63px_png", "Led_n3_104x61px_png", "Led_n2_105x59px_png", "Led_n1_105x58px_png",
    "Led_0_104x56px_png",   "Led_1_105x58px_png",  "Led_2_104x59px_png",  "Led_3_105x61px_png",  "Led_4_105x63px_png",
    "Led_5_108x65px_png",   "Led_6_108x66px_png",  "Led_7_105x68px_png",  "Led_8_109x71px_png",  "Led_9_109x72px_png",
    "Led_10_100x77px_png",
};

/** The picture cached under the key's hash, decoding the resource on a miss. Only valid pictures are
    cached, so a resource missing from the linked table is asked for again next time. */
juce::Image cachedPicture (const juce::String& key, const char* identifier)
{
    // The bundle name is part of the key along with the role or index.
    const auto hash = qv::imageCacheKey (key, tunerBundle);
    if (auto image = juce::ImageCache::getFromHashCode (hash); image.isValid())
        return image;

    int size = 0;
    const auto* data = UiArt::getNamedResource (identifier, size);
    if (data == nullptr || size <= 0)
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    // JUCE's cache ignores an invalid image, so a failed decode is tried again on the next
    // request. It may also drop a picture that nobody holds any longer, which then costs a new
    // decode.
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}
} // namespace

juce::Image getTunerImageFromAssets (const char* name)
{
    if (name == nullptr)
        return {};
    for (const auto& [role, identifier] : pictures)
        if (std::strcmp (role, name) == 0)
            return cachedPicture (role, identifier);
    return {};
}

juce::Image getTunerNoteImageFromAssets (int index)
{
    // Guards the array access below; a negative index must not reach it.
    if (index < 0 || index >= qv::tuner::numNotes)
        return {};
    // The index makes each note's key distinct, e.g. "Tuner_Note_5" for A; lamps use another
    // prefix, so note 5 and lamp 5 don't collide in the cache.
    return cachedPicture ("Tuner_Note_" + juce::String (index), notePictures[index]);
}

juce::Image getTunerDiodeImageFromAssets (int index)
{
    if (index < 0 || index >= qv::tuner::numLamps)
        return {};
    return cachedPicture ("Tuner_Diode_" + juce::String (index), lampPictures[index]);
}

TunerFonts::TunerFonts()
{
    const auto face = qv::createEmbeddedTypeface ("tuner_digital_font_ttf");
    // A typeface that can't be created leaves JUCE's default font, so text still shows, in another
    // face.
    digital = face != nullptr ? juce::Font (face) : juce::Font();
    const auto letterFace = qv::createEmbeddedTypeface ("Montserrat_Medium_ttf");
    letters = letterFace != nullptr ? juce::Font (letterFace) : juce::Font();
}
