#pragma once

#include <JuceHeader.h>

// Fetches the maker's public news document so the editor can light its notification dots.
// Constructing it starts nothing; a download only happens when the editor asks for it.
class WebsiteNewsGetter
{
public:
    WebsiteNewsGetter();
    ~WebsiteNewsGetter();

    const juce::URL& getNewsAddress() const noexcept { return newsAddress; }

    struct PendingResult
    {
        std::atomic<bool> finished { false };
        juce::String storeVersion;
    };

private:
    juce::URL newsAddress;
    std::shared_ptr<PendingResult> pendingResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebsiteNewsGetter)
};
