#pragma once

#include <JuceHeader.h>

// The user's preferences shared by every instance and the standalone app: one attribute per setting on the
// root element of "Settings.xml", rewritten on every change, with per-key change callbacks.
class SettingsManager : public juce::DeletedAtShutdown
{
public:
    // Only a tag: callbacks are grouped and removed by the owner that registered them.
    struct Listener
    {
        virtual ~Listener() = default;
    };

    // A store on a file of its own (tests, tools).
    explicit SettingsManager (juce::File fileToUse);
    ~SettingsManager() override;

    static juce::File getDefaultSettingsFile();
    // Where the product's user manual is installed: beside the settings, in the product's own folder.
    static juce::File getUserManualFile();
    static const juce::String rootTag;
    // A settings file holds a few short attributes; anything far larger is not one.
    static constexpr juce::int64 maxSettingsFileBytes = 1 << 20;

    bool settingExists (const juce::String& key) const;
    bool getBoolSettingFor (const juce::String& key) const;
    int getIntSettingFor (const juce::String& key) const;
    // 0 for a setting that is missing or not a finite number.
    double getDoubleSettingFor (const juce::String& key) const;
    juce::String getStringSettingFor (const juce::String& key) const;

    // Each setter returns whether the file was written; the value and the callbacks apply either way.
    bool setBoolSetting (const juce::String& key, bool value);
    bool setIntSetting (const juce::String& key, int value);
    bool setDoubleSetting (const juce::String& key, double value);
    bool setStringSetting (const juce::String& key, const juce::String& value);
    void removeSetting (const juce::String& key);

    void addOnSettingsChangeCallback (Listener* owner, const juce::String& key, std::function<void()> callback);
    void removeCallbacks (Listener* owner);
    void doInitialCallbacksUpdate (Listener* owner);
    void notifyCallbacks (juce::String key);

    const juce::File& getSettingsFile() const noexcept { return settingsFile; }
    // Where an unreadable settings file was moved before starting from defaults (empty when none was).
    const juce::File& getSetAsideFile() const noexcept { return setAsideFile; }

    // getInstance(): the process-wide store, on the default settings file.
    JUCE_DECLARE_SINGLETON (SettingsManager, false)

private:
    SettingsManager();
    void load();
    bool write();
    template <typename ValueType>
    bool setAttribute (const juce::String& key, const ValueType& value);

    juce::File settingsFile;
    std::unique_ptr<juce::XmlElement> rootElement;
    std::map<juce::String, std::vector<std::pair<Listener*, std::function<void()>>>> callbacks;
    juce::File setAsideFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsManager)
};
