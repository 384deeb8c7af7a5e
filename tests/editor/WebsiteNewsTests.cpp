#include <gtest/gtest.h>

#include <future>

#include "EditorTestHelpers.h"
#include "modules/QV_core/editor/WebsiteNewsManager.h"
#include "modules/QV_core/settings/SettingsManager.h"

using namespace editortest;

namespace
{
const juce::String lastSeenKey = "last_store_version_checked";

std::future<WebsiteNews::WebsiteNewsInfo> readyNews (const juce::String& document)
{
    std::promise<WebsiteNews::WebsiteNewsInfo> promise;
    promise.set_value (WebsiteNews::parseNewsDocument (document));
    return promise.get_future();
}

std::future<WebsiteNews::WebsiteNewsInfo> newsWithVersion (int version)
{
    return readyNews ("{\"storeVersion\": " + juce::String (version) + ", \"url\": \"https://example.com/new\"}");
}

/** One editor's check, as a product editor starts it: lights recorded, the editor closed after the wait. */
std::vector<bool> checkWithEditor (ToneDialProcessor& processor, int waitMs = 700)
{
    TestEditor editor (processor);
    std::vector<bool> dots;
    editor.websiteNewsManager->setNotificationDotsVisible = [&dots] (bool visible) { dots.push_back (visible); };
    WebsiteNewsManager::checkWebsiteNewsAsync (editor.websiteNewsManager);
    pumpMessages (waitMs);
    return dots;
}
} // namespace

TEST (WebsiteNews, TheParserAcceptsOnlyAWholeStoreVersion)
{
    const auto good = WebsiteNews::parseNewsDocument ("{\"storeVersion\": 8, \"url\": \"https://example.com/x\"}");
    ASSERT_NE (good.state, nullptr);
    EXPECT_EQ (good.state->storeVersion, 8);
    EXPECT_EQ (good.state->url.toString (false), "https://example.com/x");

    for (const char* bad : { "", "garbage", "[8]", "8", "{}", "{\"storeVersion\": \"8\"}", "{\"storeVersion\": 8.5}",
                             "{\"storeVersion\": true}", "{\"storeVersion\": null}", "{\"storeVersion\": [8]}",
                             "{\"version\": 8}", "{\"storeVersion\": 8" })
        EXPECT_EQ (WebsiteNews::parseNewsDocument (bad).state, nullptr) << bad;

    // A url that is not text is simply not carried.
    const auto odd = WebsiteNews::parseNewsDocument ("{\"storeVersion\": 2, \"url\": {\"x\": 1}}");
    ASSERT_NE (odd.state, nullptr);
    EXPECT_TRUE (odd.state->url.isEmpty());
}

TEST (WebsiteNews, StoreVersionsOutsideZeroToTheLargestIntAreRefused)
{
    struct Case
    {
        const char* number;
        int expected; // -1: refused
    };
    for (const auto& c : {
             Case { "0", 0 },
             Case { "-0", 0 },
             Case { "2147483647", 2147483647 },
             Case { "2147483648", -1 },
             Case { "-1", -1 },
             Case { "-3", -1 },
             Case { "-2147483648", -1 },
             Case { "99999999999", -1 },
             // 2^64 + 8 and the smallest 64-bit integer: a reader that wraps them gives 8 and, through the
             // magnitude of the latter, undefined behaviour
             Case { "18446744073709551624", -1 },
             Case { "18446744073709551615", -1 },
             Case { "-9223372036854775808", -1 },
             Case { "-9223372036854775809", -1 },
             Case { "9223372036854775807", -1 },
             Case { "4294967304", -1 }, // 2^32 + 8
             Case { "100000000000000000000000000000000000000000000000000000000000000000000000000008", -1 },
             Case { "8.0", -1 },
             Case { "8e0", -1 },
             Case { "1E400", -1 },
             Case { "-1e-400", -1 },
         })
    {
        const auto news = WebsiteNews::parseNewsDocument (juce::String ("{\"storeVersion\": ") + c.number + "}");
        if (c.expected < 0)
            EXPECT_EQ (news.state, nullptr) << c.number;
        else if (news.state == nullptr)
            ADD_FAILURE() << c.number << " refused";
        else
            EXPECT_EQ (news.state->storeVersion, c.expected) << c.number;
    }
}

TEST (WebsiteNews, AResultIsHandedOverOnceAndAnUnreadyOneStaysPending)
{
    WebsiteNewsGetter getter { juce::URL() };
    EXPECT_EQ (getter.getWebsiteNews (2000), nullptr); // nothing pending: at once

    std::promise<WebsiteNews::WebsiteNewsInfo> slow;
    getter.setPending (slow.get_future());
    EXPECT_EQ (getter.getWebsiteNews (20), nullptr);
    slow.set_value (WebsiteNews::parseNewsDocument ("{\"storeVersion\": 4}"));
    const auto news = getter.getWebsiteNews (20);
    ASSERT_NE (news, nullptr);
    ASSERT_NE (news->state, nullptr);
    EXPECT_EQ (news->state->storeVersion, 4);
    EXPECT_EQ (getter.getWebsiteNews (20), nullptr);
}

TEST (WebsiteNews, OnlyAnHttpsAddressIsEverFetched)
{
    // Nothing is reached over the network here: none of these addresses may start a fetch.
    for (const char* address : { "", "http://example.com/qv.json", "ftp://example.com/qv.json", "file:///etc/passwd" })
    {
        WebsiteNewsGetter getter { juce::URL (address) };
        getter.startFetch();
        EXPECT_EQ (getter.getWebsiteNews (0), nullptr) << address;
    }
    // The build's own address is empty unless configured.
    EXPECT_TRUE (WebsiteNewsGetter().getNewsAddress().isEmpty());
}

TEST (WebsiteNews, VersionsLightTheDotsOnlyWhenTheyChange)
{
    auto& settings = *SettingsManager::getInstance();
    settings.removeSetting (lastSeenKey);
    ProcessorUnderTest plugin (false);
    auto& getter = plugin.processor->websiteNewsGetter;

    // First run: 7 is recorded, nothing lights; 7 again lights nothing; 8 lights the dots.
    getter.setPending (newsWithVersion (7));
    EXPECT_TRUE (checkWithEditor (*plugin.processor).empty());
    EXPECT_EQ (settings.getIntSettingFor (lastSeenKey), 7);
    getter.setPending (newsWithVersion (7));
    EXPECT_TRUE (checkWithEditor (*plugin.processor).empty());
    getter.setPending (newsWithVersion (8));
    EXPECT_EQ (checkWithEditor (*plugin.processor), std::vector<bool> { true });

    // Visiting the product page after 8 was fetched records 8; the next 8 lights nothing.
    {
        TestEditor editor (*plugin.processor);
        getter.setPending (newsWithVersion (8));
        editor.websiteNewsManager->checkWebsiteNews();
        editor.burgerMenu.seeOurProductsButton.onClick();
        EXPECT_EQ (settings.getIntSettingFor (lastSeenKey), 8);
    }
    getter.setPending (newsWithVersion (8));
    EXPECT_TRUE (checkWithEditor (*plugin.processor).empty());

    // A document without a version changes nothing.
    getter.setPending (readyNews ("{\"storeVersion\": \"9\"}"));
    EXPECT_TRUE (checkWithEditor (*plugin.processor).empty());
    EXPECT_EQ (settings.getIntSettingFor (lastSeenKey), 8);
}

TEST (WebsiteNews, AnEditorClosedEarlyChecksNothingAndTheNextOneCollects)
{
    auto& settings = *SettingsManager::getInstance();
    settings.setIntSetting (lastSeenKey, 3);
    ProcessorUnderTest plugin (false);
    auto& getter = plugin.processor->websiteNewsGetter;

    // Closed within 500 ms: the scheduled check finds no manager and leaves the result pending.
    getter.setPending (newsWithVersion (5));
    EXPECT_TRUE (checkWithEditor (*plugin.processor, 100).empty());
    pumpMessages (600);
    EXPECT_EQ (settings.getIntSettingFor (lastSeenKey), 3);

    // A result not ready in time for one editor goes to the next.
    std::promise<WebsiteNews::WebsiteNewsInfo> late;
    getter.setPending (late.get_future());
    {
        TestEditor editor (*plugin.processor);
        editor.websiteNewsManager->checkWebsiteNews(); // waits its 2 s, finds nothing
    }
    late.set_value (WebsiteNews::parseNewsDocument ("{\"storeVersion\": 6}"));
    EXPECT_EQ (checkWithEditor (*plugin.processor), std::vector<bool> { true });
}
