// "Settings.xml" as it lies on disk when the store first reads it: set aside when it cannot be read safely, and
// either way a store that reads, writes and reads its settings back.
#include "FuzzHarness.h"

#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

TESSIK_FUZZ_TARGET (settings_file)
{
    const auto file = tessikfuzz::inputAsFile ("settings", "Settings.xml", data, size);

    SettingsManager settings (file);
    settings.getBoolSettingFor (REC_OGG_FORMAT);
    settings.getStringSettingFor (REC_FOLDER_DIR);
    settings.getIntSettingFor ("last_store_version_checked");
    settings.getDoubleSettingFor ("some-level");

    settings.setBoolSetting (VALUE_POPUPS_OFF, true);
    TESSIK_FUZZ_REQUIRE (settings.getBoolSettingFor (VALUE_POPUPS_OFF));

    // The file it writes is read back as it was written, without being set aside.
    SettingsManager reread (file);
    TESSIK_FUZZ_REQUIRE (reread.getSetAsideFile() == juce::File());
    TESSIK_FUZZ_REQUIRE (reread.getBoolSettingFor (VALUE_POPUPS_OFF));
    return 0;
}
