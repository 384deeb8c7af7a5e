#pragma once

#include <JuceHeader.h>

// The maker's addresses as the build was given them. Each may be empty, and then whatever would use it
// opens or fetches nothing.
namespace qv::MakerLinks
{
juce::String websiteAddress();
/** The website as the about window shows it; the address itself when the build gave no text. */
juce::String websiteText();
juce::String newsDocumentAddress();
/** The year the build was made, for the copyright notice. */
juce::String buildYear();

/** The product page with the menu's campaign query; empty for an empty website. */
juce::String productPageAddress (const juce::String& website);
/** The about window's link with its campaign query; empty for an empty website. */
juce::String aboutLinkAddress (const juce::String& website);
} // namespace qv::MakerLinks
