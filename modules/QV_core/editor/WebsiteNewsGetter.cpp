#include "WebsiteNewsGetter.h"

namespace
{
// The news document's address is a setting of ours; an environment override lets testers point it elsewhere.
juce::URL defaultNewsAddress()
{
    const auto overrideAddress = juce::SystemStats::getEnvironmentVariable ("TESSIK_NEWS_URL", {});
    return juce::URL (overrideAddress.isNotEmpty() ? overrideAddress
                                                   : juce::String ("https://www.tessikaudio.com/news/tonedial.json"));
}
} // namespace

WebsiteNewsGetter::WebsiteNewsGetter()
    : newsAddress (defaultNewsAddress()), pendingResult (std::make_shared<PendingResult>())
{
}

WebsiteNewsGetter::~WebsiteNewsGetter() = default;
