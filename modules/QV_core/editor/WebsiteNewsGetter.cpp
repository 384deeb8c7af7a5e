#include "WebsiteNewsGetter.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "modules/QV_core/editor/MakerLinks.h"

namespace WebsiteNews
{
namespace
{
std::optional<int> storeVersionOf (const nlohmann::json& value)
{
    // Integers only: JSON's 8.5, 1e3, "8" and true are no version, and neither is a number beyond 64 bits,
    // which the parser keeps as a float rather than wrapping it.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        if (v <= (std::uint64_t) maxStoreVersion)
            return (int) v;
    }
    else if (value.is_number_integer())
    {
        const auto v = value.get<std::int64_t>();
        if (v >= 0 && v <= maxStoreVersion)
            return (int) v;
    }
    return std::nullopt;
}
} // namespace

WebsiteNewsInfo parseNewsDocument (const juce::String& text)
{
    // JUCE's reader wraps a long run of digits round 64 bits (18446744073709551624 reads as 8), by a signed
    // overflow at that; this parser keeps every number as the document wrote it.
    WebsiteNewsInfo info;
    const auto document = nlohmann::json::parse (text.toStdString(), nullptr, false);
    if (document.is_discarded() || ! document.is_object())
        return info;

    const auto version = document.find ("storeVersion");
    if (version == document.end())
        return info;
    const auto number = storeVersionOf (*version);
    if (! number.has_value())
        return info;

    info.state = std::make_unique<WebsiteState>();
    info.state->storeVersion = *number;
    if (const auto address = document.find ("url"); address != document.end() && address->is_string())
        info.state->url = juce::URL (juce::String::fromUTF8 (address->get_ref<const std::string&>().c_str()));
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
