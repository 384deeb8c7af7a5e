#include "WebsiteNewsGetter.h"

#include <chrono>
#include <cmath>

#include "modules/QV_core/editor/MakerLinks.h"

namespace WebsiteNews
{
WebsiteNewsInfo parseNewsDocument (const juce::String& text)
{
    WebsiteNewsInfo info;
    juce::var document;
    if (juce::JSON::parse (text, document).failed() || ! document.isObject())
        return info;

    const auto version = document.getProperty ("storeVersion", {});
    // A whole number only: JSON's 8.5, "8", true or a huge number would all turn into some int otherwise.
    const bool whole = version.isInt() || (version.isInt64() && std::abs ((juce::int64) version) <= std::numeric_limits<int>::max());
    if (! whole)
        return info;

    info.state = std::make_unique<WebsiteState>();
    info.state->storeVersion = (int) version;
    if (const auto address = document.getProperty ("url", {}); address.isString())
        info.state->url = juce::URL (address.toString());
    return info;
}
} // namespace WebsiteNews

//==============================================================================
/** Downloads the document on a thread of its own; the getter cancels and joins it when it goes, so nothing
    of ours runs after the processor (and maybe the plug-in's code) is gone. */
class WebsiteNewsGetter::FetchThread : public juce::Thread
{
public:
    FetchThread (juce::URL address, std::promise<WebsiteNews::WebsiteNewsInfo> promiseToKeep)
        : juce::Thread ("Website news"), url (std::move (address)), promise (std::move (promiseToKeep))
    {
    }

    ~FetchThread() override
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl (streamLock);
            if (stream != nullptr)
                stream->cancel();
        }
        stopThread (connectionTimeoutMs);
    }

    void run() override { promise.set_value (download()); }

private:
    WebsiteNews::WebsiteNewsInfo download()
    {
        // JUCE reaches HTTPS through libcurl, loaded when first needed; without it JUCE would crash, so
        // a machine without libcurl simply gets no news.
        juce::DynamicLibrary curl;
        if (! (curl.open ("libcurl.so.4") || curl.open ("libcurl.so")))
            return {};

        {
            const juce::ScopedLock sl (streamLock);
            if (threadShouldExit())
                return {};
            // No redirects: a redirect could leave HTTPS or the maker's host.
            stream = std::make_unique<juce::WebInputStream> (url, false);
            stream->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);
        }

        if (! stream->connect (nullptr) || stream->getStatusCode() != 200)
            return {};

        juce::MemoryBlock body;
        char buffer[1024];
        while (! stream->isExhausted() && ! threadShouldExit())
        {
            const auto read = stream->read (buffer, (int) sizeof (buffer));
            if (read <= 0)
                break;
            body.append (buffer, (size_t) read);
            if (body.getSize() > (size_t) maxDocumentBytes)
                return {};
        }
        if (threadShouldExit())
            return {};
        return WebsiteNews::parseNewsDocument (body.toString());
    }

    juce::URL url;
    std::promise<WebsiteNews::WebsiteNewsInfo> promise;
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
};

//==============================================================================
WebsiteNewsGetter::WebsiteNewsGetter() : WebsiteNewsGetter (juce::URL (qv::MakerLinks::newsDocumentAddress())) {}

WebsiteNewsGetter::WebsiteNewsGetter (juce::URL documentAddress) : newsUrl (std::move (documentAddress)) {}

WebsiteNewsGetter::~WebsiteNewsGetter()
{
    pending = {};
    fetchThread.reset();
}

void WebsiteNewsGetter::startFetch()
{
    if (pending.valid() || ! newsUrl.toString (false).startsWithIgnoreCase ("https://") || ! newsUrl.isWellFormed())
        return;

    std::promise<WebsiteNews::WebsiteNewsInfo> promise;
    pending = promise.get_future();
    fetchThread.reset(); // the previous fetch has delivered: its result was handed over
    fetchThread = std::make_unique<FetchThread> (newsUrl, std::move (promise));
    fetchThread->startThread();
}

std::unique_ptr<WebsiteNews::WebsiteNewsInfo> WebsiteNewsGetter::getWebsiteNews (int timeoutMs)
{
    if (! pending.valid())
        return {};

    if (pending.wait_until (std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs)) != std::future_status::ready)
        return {};

    return std::make_unique<WebsiteNews::WebsiteNewsInfo> (pending.get());
}
