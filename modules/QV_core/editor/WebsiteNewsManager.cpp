/*
 * Lights the dots when the store version of the fetched news document differs from the one kept in
 * the settings, and stores that version once the user has looked.
 */
#include "WebsiteNewsManager.h"

#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

void WebsiteNewsManager::checkWebsiteNewsAsync (std::shared_ptr<WebsiteNewsManager>& manager)
{
    if (manager == nullptr)
        return;
    if (manager->newsGetter != nullptr)
        manager->newsGetter->startFetch();

    // The timer holds only a weak pointer, so a waiting check does not keep the manager alive.
    juce::Timer::callAfterDelay (500, [weakManager = std::weak_ptr<WebsiteNewsManager> (manager)] {
        if (const auto alive = weakManager.lock())
            alive->checkWebsiteNews();
    });
}

void WebsiteNewsManager::checkWebsiteNews()
{
    if (newsGetter == nullptr)
        return;
    const auto news = newsGetter->getWebsiteNews (2000);
    if (news == nullptr || news->state == nullptr)
        return;

    const int version = news->state->storeVersion;
    storeVersion = version;

    auto& settings = *SettingsManager::getInstance();
    // With nothing stored yet, the first version only becomes the baseline. With 8 stored, a 9
    // lights the dots, and so does a 7.
    if (! settings.settingExists (LAST_STORE_VERSION_CHECKED))
    {
        settings.setIntSetting (LAST_STORE_VERSION_CHECKED, version);
        return;
    }
    if (version != settings.getIntSettingFor (LAST_STORE_VERSION_CHECKED))
        setNotificationDotsVisible (true);
}

void WebsiteNewsManager::setWebsiteNewsChecked()
{
    SettingsManager::getInstance()->setIntSetting (LAST_STORE_VERSION_CHECKED, (int) storeVersion);
    setNotificationDotsVisible (false);
}
