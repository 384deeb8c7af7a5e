#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/PopupWrapper.h"

/** One titled group of setting rows; rows are known by their titles. */
class QVSettingsSectionComponent : public FloatPrecisionComponent
{
public:
    explicit QVSettingsSectionComponent (const juce::String& title);

    const juce::String& getTitleText() const noexcept { return title; }
    int getNumRows() const noexcept { return rowTitles.size(); }
    bool hasRow (const juce::String& rowTitle) const { return rowTitles.contains (rowTitle); }
    /** Adds the row unless one of that title is there; false when it was. */
    bool addRow (const juce::String& rowTitle);
    void removeSetting (const juce::String& rowTitle) { rowTitles.removeString (rowTitle); }

    float rowUnit = 1.0f;
    float sideInset = 1.0f;
    float topInset = 1.0f;

private:
    juce::String title;
    juce::StringArray rowTitles;
};

/** The page of user settings both settings windows show: "Audio" (DSP quality, input mode), "Recording" (only
    when built for the standalone) and "Preferences" (value popups), "Recording" always last. */
class QVSettingsComponent : public FloatPrecisionComponent
{
public:
    QVSettingsComponent (bool showRecordingSection, bool showDspQuality);

    void setIsStereoAvailable (bool isAvailable);
    void refreshMonoStereoButtons (bool isMono);
    void setLastQualityState (bool isHigh);
    void addShowValuePopupsSettingsOption();

    void updateSection (const juce::String& title, bool shouldShow);
    QVSettingsSectionComponent* findSection (const juce::String& title) const;

    std::function<void (bool mono)> setMonoStatus = [] (bool) {};
    std::function<void (bool high)> setUltraQualityStatus = [] (bool) {};

    juce::OwnedArray<QVSettingsSectionComponent> sections;
    bool isStereoAvailable = false;
    const bool showRecordingSection;
    const bool showDspQuality;
    /** What the choice rows show; the rows write them back through the callbacks above. */
    bool monoShown = true;
    bool highQualityShown = false;
};

/** The standalone's settings window (its "Settings" page; the input/output page comes with the device panel). */
class QVTabbedSettingsWindow : public QVPopupWindow
{
public:
    QVTabbedSettingsWindow (bool showRecordingSection, bool showDspQuality);

    void placeComponents() override;

    QVSettingsComponent settingsComponent;
};

/** The plug-in's settings page with its header. */
class QVPreferencesComponent : public FloatPrecisionComponent
{
public:
    QVPreferencesComponent (bool showRecordingSection, bool showDspQuality);

    void resized() override;

    QVSettingsComponent settingsComponent;
};

/** The plug-in's preferences window: a popup wrapper around the settings page. */
class QVPreferencesWindow : public PopupWrapper
{
public:
    QVPreferencesWindow (bool showRecordingSection, bool showDspQuality);

    QVPreferencesComponent* preferencesComponent;
};
