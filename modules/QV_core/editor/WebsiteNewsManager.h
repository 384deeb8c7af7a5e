#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "modules/QV_core/editor/WebsiteNewsGetter.h"

/** The editor's side of the news check: what the last fetched document said and how to light the menu's
    notification dots. */
class WebsiteNewsManager
{
public:
    WebsiteNewsManager (std::function<void (bool)> dotsCallback, double lastStoreVersion, WebsiteNewsGetter* getter)
        : setNotificationDotsVisible (std::move (dotsCallback)), storeVersion (lastStoreVersion), newsGetter (getter)
    {
    }

    /** Asks for the news and checks half a second later, on the message thread, whether the document carries a
        store version other than the one last seen. A manager gone by then (its editor closed) checks nothing. */
    static void checkWebsiteNewsAsync (std::shared_ptr<WebsiteNewsManager>& manager);

    /** The check itself; may wait up to 2 s for a fetch still running. */
    void checkWebsiteNews();

    /** The user has looked at the product page: this version counts as seen, the dots go out. */
    void setWebsiteNewsChecked();

    std::function<void (bool visible)> setNotificationDotsVisible;
    double storeVersion;
    WebsiteNewsGetter* newsGetter;
};
