#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/editor/SettingsLookAndFeel.h"
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/QVComponentNames.h"
#include "modules/QV_core/ui/Sliders.h"

/** A flat light tick box: filled when ticked, outlined when not; hover and press change nothing. */
class QVSettingsTickToggleButton : public FloatPrecisionToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::SharedResourcePointer<QVColors> colours;
};

/** One row of a settings section: a right-aligned title, then the row's own controls. Rows are found by
    their title, which is also the component's title. */
class QVBaseSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit QVBaseSettingsComponent (const juce::String& title);

    void resized() override;
    /** The text of the row's first choice; it sizes the first choice column of every row. */
    virtual juce::String getOnText() const = 0;

    HalcyraLabel titleLabel { {}, {}, juce::Justification::centredRight };
    float titleWidth = 0.0f;
    float choiceWidth = 0.0f;

protected:
    juce::SharedResourcePointer<QVFonts> fonts;
};

/** A two-way choice: two tick boxes in one radio group with their labels. The first box's click handler sees
    every change (JUCE tells it also when a click on the second box clears it) and reports the choice, then
    writes the row's key when it has one. */
class QVToggleSettingComponent : public QVBaseSettingsComponent
{
public:
    QVToggleSettingComponent (const juce::String& title, const juce::String& settingKey, int radioGroupId);

    void resized() override;
    juce::String getOnText() const override { return firstChoiceLabel.getText(); }

    void setButtonLabels (const juce::String& first, const juce::String& second);
    void setButtonTexts (const AccessibleTexts& first, const AccessibleTexts& second);
    /** Ticks the first box (or the second) and clears the other, telling nobody. */
    void showChoice (bool firstTicked);
    void refreshState();

    std::function<void (bool firstTicked)> onChoiceChanged;
    HalcyraLabel firstChoiceLabel { {}, "On", juce::Justification::centredLeft };
    HalcyraLabel secondChoiceLabel { {}, "Off", juce::Justification::centredLeft };
    QVSettingsTickToggleButton firstTickBox, secondTickBox;
    const juce::String settingKey;
    bool invertStoredValue = false;
};

/** A titled group of rows on a dark rounded panel; the owning page sets its four sizes before laying it out. */
class QVSettingsSectionComponent : public FloatPrecisionComponent
{
public:
    explicit QVSettingsSectionComponent (const juce::String& title);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getTitleText() const noexcept { return title; }
    int getNumRows() const noexcept { return settings.size(); }
    QVBaseSettingsComponent* findSetting (const juce::String& rowTitle) const;
    bool hasRow (const juce::String& rowTitle) const { return findSetting (rowTitle) != nullptr; }

    /** Creates, appends and shows a row; null (and nothing created) when a row of that title is there. */
    template <typename Row, typename... Args>
    Row* addSetting (const juce::String& rowTitle, Args&&... args)
    {
        if (hasRow (rowTitle))
            return nullptr;
        auto* row = new Row (std::forward<Args> (args)...);
        settings.add (row);
        addAndMakeVisible (row);
        return row;
    }

    void removeSetting (const juce::String& rowTitle);
    juce::String getLongestTitle() const;
    juce::String getLongestOnText() const;
    /** Where the format row's second tick box starts; the folder row lines its path up there. */
    float getSecondLabelX() const;

    HalcyraLabel headerLabel { {}, {}, juce::Justification::centredLeft };
    juce::OwnedArray<QVBaseSettingsComponent> settings;
    float rowUnit = 0.0f;
    float sideInset = 0.0f;
    float topInset = 0.0f;
    float titleWidth = 0.0f;

private:
    const juce::String title;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVFonts> fonts;
};

/** The page of user settings both settings windows show: "Audio" (DSP quality, input mode), "Preferences"
    (value popups) and "Recording" (only when built for the standalone), "Recording" always last. */
class QVSettingsComponent : public FloatPrecisionComponent
{
public:
    QVSettingsComponent (bool showRecordingSection, bool showDspQuality);
    ~QVSettingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setIsStereoAvailable (bool isAvailable);
    /** Show the processor's state without reporting it back. */
    void refreshMonoStereoButtons (bool isMono);
    void setLastQualityState (bool isHigh);
    void addShowValuePopupsSettingsOption();

    void updateSection (const juce::String& title, bool shouldShow);
    QVSettingsSectionComponent* findSection (const juce::String& title) const;
    QVSettingsSectionComponent* getAudioSection() const    { return findSection ("Audio"); }
    QVSettingsSectionComponent* getRecordingSection() const { return findSection ("Recording"); }
    QVSettingsSectionComponent* getSettingsSection() const  { return findSection ("Preferences"); }
    /** The two-way row of that title in that section, or null. */
    QVToggleSettingComponent* findToggleRow (const juce::String& section, const juce::String& rowTitle) const;
    /** Whether the "DSP quality:" row shows "High". */
    bool isHighQualityTicked() const;

    void addStereoOption();
    void removeStereoOption();
    juce::String getLongestTitle() const;
    juce::String getLongestOnText() const;

    std::function<void (bool mono)> setMonoStatus = [] (bool) {};
    std::function<void (bool high)> setUltraQualityStatus = [] (bool) {};
    std::function<void (bool show)> setValuePopupsStatus = [] (bool) {};

    QVSettingsLookAndFeel settingsLookAndFeel;
    bool isStereoAvailable = false;
    const bool showRecordingSection;
    const bool showDspQuality;
    juce::OwnedArray<QVSettingsSectionComponent> sections;

private:
    void addRecordingRows();

    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVComponentNames> names;
};
