/*
 * Turns a named SVG resource into a drawable by way of parsed XML.
 */
#include "product/CabIRDropDownMenu.h"

namespace tonedial
{
std::unique_ptr<juce::Drawable> loadTechnologyLogo (const char* resourceName)
{
    const RawData raw (resourceName);
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    const auto xml = juce::parseXML (juce::String::fromUTF8 (raw.data, raw.size));
    // Malformed text parses to null, so the null test must precede the tag check.
    if (xml == nullptr || ! xml->hasTagName ("svg"))
        return {};
    return juce::Drawable::createFromSVG (*xml);
}
} // namespace tonedial
