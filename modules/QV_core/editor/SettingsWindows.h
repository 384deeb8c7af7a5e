#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/editor/SettingsComponent.h"
#include "modules/QV_core/editor/StandaloneInOutSettings.h"
#include "modules/QV_core/ui/PopupWrapper.h"

/** A page tab of the standalone settings window: lighter while its page is shown. */
class QVSettingsTabButton : public FloatPrecisionToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    virtual void paintText (juce::Graphics&) {}

protected:
    /** One centred line of the tab's text, its middle at yFactor x the tab's height. */
    void paintLine (juce::Graphics&, const juce::String& line, float yFactor);

    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
};

class QVInOutTabButton : public QVSettingsTabButton
{
public:
    void paintText (juce::Graphics&) override;
};

class QVPreferencesTabButton : public QVSettingsTabButton
{
public:
    void paintText (juce::Graphics&) override;
};

/** The two pages of the standalone settings window with their tabs on the left; it opens on "Input"/"Output"
    and keeps the last chosen page afterwards. */
class QVTabbedSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit QVTabbedSettingsComponent (QVSettingsComponent& settings);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    QVStandaloneInOutSettingsComponent inOutComponent;
    QVSettingsComponent& settingsComponent;
    QVInOutTabButton inOutTab;
    QVPreferencesTabButton settingsTab;
    float outlineThickness = 1.0f;
    float cornerRadius = 1.0f;

private:
    juce::Rectangle<float> bodyArea() const;

    juce::SharedResourcePointer<QVColors> colours;
};

/** The standalone's settings window: the tabbed pages under a strip whose press closes the window. */
class QVTabbedSettingsWindow : public QVPopupWindow
{
public:
    QVTabbedSettingsWindow (bool showRecordingSection, bool showDspQuality);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void placeComponents() override;
    void placeQuitButton() override;

    QVSettingsComponent settingsComponent;
    QVTabbedSettingsComponent tabbedComponent;
    /** Where the editor hands over the standalone host's device manager. */
    QVStandaloneInOutSettingsComponent* inOutSettings;
};

/** The plug-in's settings page. Its "Audio Settings" header lies behind the page. */
class QVPreferencesComponent : public FloatPrecisionComponent
{
public:
    QVPreferencesComponent (bool showRecordingSection, bool showDspQuality);

    void resized() override;

    QVSettingsComponent settingsComponent;
    HalcyraLabel headerLabel { {}, "Audio Settings", juce::Justification::centred };

private:
    juce::SharedResourcePointer<QVFonts> fonts;
};

/** The plug-in's preferences window: a popup wrapper around the settings page, without the wrapper's frame. */
class QVPreferencesWindow : public PopupWrapper
{
public:
    QVPreferencesWindow (bool showRecordingSection, bool showDspQuality);

    void paint (juce::Graphics&) override {}

    QVPreferencesComponent* preferencesComponent;
};
