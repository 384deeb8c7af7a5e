#pragma once

#include "modules/QV_core/editor/SettingsLookAndFeel.h"
#include "modules/QV_core/standalone/QVDeviceSelector.h"
#include "modules/QV_core/ui/QVComponentNames.h"
#include "modules/QV_core/ui/Sliders.h"

#include <memory>

/** The feedback-protection switch: "Mute on" / "Mute off" on a flat button. */
class QVMuteToggleButton : public FloatPrecisionToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::String onText { "Mute on" }, offText { "Mute off" };
};

/** The standalone settings window's "Input"/"Output" page: feedback protection above the audio device
    selector. The selector and the mute binding arrive with setup, once the editor has found the standalone
    host. */
class QVStandaloneInOutSettingsComponent : public FloatPrecisionComponent
{
public:
    QVStandaloneInOutSettingsComponent();
    ~QVStandaloneInOutSettingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Replaces the device selector with one on this manager and binds the mute button to muteValue (the
        holder's "shouldMuteInput"). The next layout places the selector. */
    void setup (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels, juce::Value& muteValue);

    QVSettingsLookAndFeel settingsLookAndFeel;
    QVMuteToggleButton muteButton;
    std::unique_ptr<QVDeviceSelector> deviceSelector;
    HalcyraLabel feedbackLabel { {}, "Feedback protection:", juce::Justification::centred };

private:
    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVComponentNames> names;
};
