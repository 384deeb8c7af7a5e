/*
 * Hands out the web addresses and the year that the build passes in as macros, with defaults for
 * those it leaves out, and appends campaign queries to a website the caller supplies.
 */
#include "MakerLinks.h"

#ifndef TONEDIAL_WEBSITE_URL
 #define TONEDIAL_WEBSITE_URL ""
#endif
#ifndef TONEDIAL_WEBSITE_TEXT
 #define TONEDIAL_WEBSITE_TEXT ""
#endif
#ifndef TONEDIAL_NEWS_URL
 #define TONEDIAL_NEWS_URL ""
#endif
#ifndef TONEDIAL_BUILD_YEAR
 #define TONEDIAL_BUILD_YEAR "2025"
#endif

namespace qv::MakerLinks
{
namespace
{
const juce::String productTag = "TonedialRZT450Gnarler";

juce::String withQuery (const juce::String& website, const juce::String& query)
{
    // The query is appended as it stands, so the website must not carry a '?' or '#' part of its
    // own; the product tag becomes the value of utm_id.
    return website.isEmpty() ? juce::String() : website + query + productTag;
}
} // namespace

juce::String websiteAddress() { return TONEDIAL_WEBSITE_URL; }

juce::String websiteText()
{
    const juce::String text (TONEDIAL_WEBSITE_TEXT);
    return text.isNotEmpty() ? text : websiteAddress();
}

juce::String newsDocumentAddress() { return TONEDIAL_NEWS_URL; }

juce::String buildYear() { return TONEDIAL_BUILD_YEAR; }

juce::String productPageAddress (const juce::String& website)
{
    return withQuery (website, "?utm_source=App&utm_medium=menu&utm_campaign=seeOurProducts&utm_id=");
}

juce::String aboutLinkAddress (const juce::String& website)
{
    return withQuery (website, "?utm_source=App&utm_medium=licensing&utm_campaign=about&utm_id=");
}
} // namespace qv::MakerLinks
