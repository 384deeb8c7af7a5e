#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <future>
#include <memory>

namespace WebsiteNews
{
/** What one news document says. */
struct WebsiteState
{
    int storeVersion = 0;
    /** Carried along from the document; nothing opens it. */
    juce::URL url;
};

/** The result of one fetch: without state when the fetch or the document failed. */
struct WebsiteNewsInfo
{
    std::unique_ptr<WebsiteState> state;
};

/** The largest store version a document may give: what the settings store keeps as an int. */
constexpr std::int64_t maxStoreVersion = 2147483647;

/** Reads a news document ({"storeVersion": 8, "url": "..."}): a JSON object whose "storeVersion" is a whole
    number from 0 to maxStoreVersion, written as an integer; anything else gives a result without state. */
WebsiteNewsInfo parseNewsDocument (const juce::String& text);
} // namespace WebsiteNews

/** Holds the address of the maker's news document and the pending result of a fetch. It lives in the
    processor, so a result that was not ready for one editor is collected by the next. Constructing it starts
    nothing: a download happens only when an editor asks for one, over HTTPS, off the message thread, with a
    time limit and a size cap. Its pending result is used on the message thread only. */
class WebsiteNewsGetter
{
public:
    /** The document's address as the build was given it (empty: nothing is ever fetched). */
    WebsiteNewsGetter();
    explicit WebsiteNewsGetter (juce::URL documentAddress);
    ~WebsiteNewsGetter();

    /** Starts a fetch unless one is pending or the address is not an https one. */
    void startFetch();

    /** The fetched result, handed over once; empty when nothing is pending or the fetch has not finished
        within timeoutMs (it then stays pending for a later call). */
    std::unique_ptr<WebsiteNews::WebsiteNewsInfo> getWebsiteNews (int timeoutMs);

    /** Makes the given future the pending result (what a fetch does; tests hand in their own). */
    void setPending (std::future<WebsiteNews::WebsiteNewsInfo> result) { pending = std::move (result); }

    const juce::URL& getNewsAddress() const noexcept { return newsUrl; }

    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int maxDocumentBytes = 16 * 1024;

private:
    class FetchThread;

    juce::URL newsUrl;
    std::future<WebsiteNews::WebsiteNewsInfo> pending;
    std::unique_ptr<FetchThread> fetchThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebsiteNewsGetter)
};
