#pragma once

#include <JuceHeader.h>

#include <functional>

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

    /** The user has looked at the product page: this version counts as seen, the dots go out. */
    void setWebsiteNewsChecked();

    std::function<void (bool visible)> setNotificationDotsVisible;
    double storeVersion;
    WebsiteNewsGetter* newsGetter;
};
