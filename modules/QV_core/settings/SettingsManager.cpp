#include "SettingsManager.h"

#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <limits>

JUCE_IMPLEMENT_SINGLETON (SettingsManager)

const juce::String SettingsManager::rootTag { "TonedialRZT450Gnarler" };

juce::File SettingsManager::getDefaultSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tessik Audio")
        .getChildFile ("Tonedial - RZT 450 Gnarler")
        .getChildFile ("Settings.xml");
}

juce::File SettingsManager::getUserManualFile()
{
    return getDefaultSettingsFile().getSiblingFile ("Tonedial - RZT 450 Gnarler - User Manual.pdf");
}

SettingsManager::SettingsManager() : SettingsManager (getDefaultSettingsFile())
{
}

SettingsManager::SettingsManager (juce::File fileToUse) : settingsFile (std::move (fileToUse))
{
    load();
}

SettingsManager::~SettingsManager()
{
    clearSingletonInstance();
}

void SettingsManager::load()
{
    settingsFile.getParentDirectory().createDirectory();

    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
    {
        juce::XmlElement (rootTag).writeTo (settingsFile);
    }

    // Read only as a regular file of a settings file's size (a FIFO would block the host's thread, a link
    // to a device never end), and only what JUCE's reader can take. An editor may have put a byte-order mark
    // in front.
    juce::MemoryBlock data;
    juce::String whyNot;

    if (qv::readRegularFile (settingsFile, maxSettingsFileBytes, data, whyNot))
        rootElement = qv::parseUntrustedXmlFile (data, "the settings file " + settingsFile.getFullPathName());
    else
        juce::Logger::writeToLog ("Error: the settings file is not read, " + whyNot);

    if (rootElement == nullptr)
    {
        // An unreadable file would otherwise swallow every later change: keep it aside for the user and
        // start again from the defaults.
        setAsideFile = settingsFile.getSiblingFile ("Settings.unreadable.xml").getNonexistentSibling (false);
        if (! settingsFile.moveFileTo (setAsideFile))
            setAsideFile = juce::File();

        juce::Logger::writeToLog ("Error: settings file could not be read, starting from defaults: "
                                  + settingsFile.getFullPathName());
        rootElement = std::make_unique<juce::XmlElement> (rootTag);
        write();
    }
}

bool SettingsManager::write()
{
    const bool written = rootElement->writeTo (settingsFile);
    if (! written)
        juce::Logger::writeToLog ("Error: could not write settings file " + settingsFile.getFullPathName());
    return written;
}

bool SettingsManager::settingExists (const juce::String& key) const
{
    return rootElement->hasAttribute (key);
}

bool SettingsManager::getBoolSettingFor (const juce::String& key) const
{
    return rootElement->getBoolAttribute (key, false);
}

// The file is the user's to edit: a number no caller could use ("nan", "1e999", "4294967298", which JUCE would
// wrap round to 2) reads as the value of a missing setting.
int SettingsManager::getIntSettingFor (const juce::String& key) const
{
    return qv::documentInteger (rootElement->getStringAttribute (key)).value_or (0);
}

double SettingsManager::getDoubleSettingFor (const juce::String& key) const
{
    return qv::documentNumber (rootElement->getStringAttribute (key), std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::max())
        .value_or (0.0);
}

juce::String SettingsManager::getStringSettingFor (const juce::String& key) const
{
    return rootElement->getStringAttribute (key);
}

template <typename ValueType>
bool SettingsManager::setAttribute (const juce::String& key, const ValueType& value)
{
    rootElement->setAttribute (key, value);
    const bool written = write();
    notifyCallbacks (key);
    return written;
}

bool SettingsManager::setBoolSetting (const juce::String& key, bool value)
{
    return setAttribute (key, value ? 1 : 0);
}

bool SettingsManager::setIntSetting (const juce::String& key, int value)
{
    return setAttribute (key, value);
}

bool SettingsManager::setDoubleSetting (const juce::String& key, double value)
{
    return setAttribute (key, value);
}

bool SettingsManager::setStringSetting (const juce::String& key, const juce::String& value)
{
    return setAttribute (key, value);
}

void SettingsManager::removeSetting (const juce::String& key)
{
    if (! rootElement->hasAttribute (key))
        return;

    rootElement->removeAttribute (key);
    write();
}

void SettingsManager::addOnSettingsChangeCallback (Listener* owner, const juce::String& key, std::function<void()> callback)
{
    callbacks[key].emplace_back (owner, std::move (callback));
}

void SettingsManager::removeCallbacks (Listener* owner)
{
    for (auto& [key, list] : callbacks)
        list.erase (std::remove_if (list.begin(), list.end(), [owner] (const auto& entry) { return entry.first == owner; }),
                    list.end());
}

void SettingsManager::doInitialCallbacksUpdate (Listener* owner)
{
    for (auto& [key, list] : callbacks)
        for (auto& [entryOwner, callback] : list)
            if (entryOwner == owner && callback)
                callback();
}

void SettingsManager::notifyCallbacks (juce::String key)
{
    // Copy first: a callback may register or remove callbacks.
    const auto list = callbacks[key];
    for (const auto& [owner, callback] : list)
        if (callback)
            callback();
}
