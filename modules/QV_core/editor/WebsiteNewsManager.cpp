#include "WebsiteNewsManager.h"

#include "modules/QV_core/settings/SettingsManager.h"

void WebsiteNewsManager::setWebsiteNewsChecked()
{
    SettingsManager::getInstance()->setIntSetting ("last_store_version_checked", (int) storeVersion);
    setNotificationDotsVisible (false);
}
