#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/PopupWrapper.h"

/** The gate panel: switches the input gate and sets its threshold. */
class QVGateSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit QVGateSettingsComponent (juce::AudioProcessorValueTreeState& valueTreeState);

    /** Makes the panel follow the gate's on/off state. */
    void refreshGateActiveUI();

    bool gateActive = false;

private:
    juce::AudioProcessorValueTreeState& parameters;
};

/** The gate settings popup, opened from the menu of products that have gate settings. */
class QVGateSettingsWindow : public PopupWrapper
{
public:
    explicit QVGateSettingsWindow (juce::AudioProcessorValueTreeState& valueTreeState);

    QVGateSettingsComponent* gateSettingsComponent;
};
