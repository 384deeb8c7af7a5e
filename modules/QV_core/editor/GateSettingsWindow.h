#pragma once

#include <JuceHeader.h>

#include <memory>

#include "modules/QV_core/editor/SettingsComponent.h"
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/Indicators.h"
#include "modules/QV_core/ui/PopupWrapper.h"
#include "modules/QV_core/ui/QVComponentNames.h"
#include "modules/QV_core/ui/Sliders.h"
#include "modules/QV_core/ui/ValuePopup.h"

/** The threshold slider: only its handle, a downward triangle, is drawn; the meter under it is the track. */
class GateHorizontalSlider : public PopupLabelSlider
{
public:
    GateHorizontalSlider();

    void paint (juce::Graphics&) override;
    void placeValueLabel() override;

    juce::Path handle;
    juce::SharedResourcePointer<QVColors> qvColours;
};

/** The gate meter's colours in the maker's scheme. */
struct GateMeterEntries
{
    static constexpr size_t activeTrack = 20, idleTrack = 21, bar = 22, clip = 23, glow = 18;
};

/** The level after the gate, drawn like the product's meters in the maker's greys. */
class QVGateLevelMeter : public LevelMeter<QVColors, GateMeterEntries>
{
public:
    using LevelMeter::LevelMeter;
};

/** A small text shown beside the reset dot while the mouse is over it. */
class QVGateButtonTooltip : public FloatPrecisionComponent
{
public:
    explicit QVGateButtonTooltip (juce::String text);

    void paint (juce::Graphics&) override;

    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    juce::String text;
};

/** The round reset button under the threshold slider; it shows its tooltip while hovered. */
class QVGateDotButton : public FloatPrecisionTextButton
{
public:
    QVGateDotButton();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    juce::SharedResourcePointer<QVColors> colours;
    /** Not owned; set before the mouse can reach the button. */
    QVGateButtonTooltip* tooltip = nullptr;
};

/** The gate panel: switches the input gate and sets its threshold while showing the level after the gate. */
class QVGateSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit QVGateSettingsComponent (juce::AudioProcessorValueTreeState& valueTreeState);
    ~QVGateSettingsComponent() override;

    /** Makes the panel follow the gate's on/off state. */
    void refreshGateActiveUI();

    void paint (juce::Graphics&) override;
    void resized() override;

    GateHorizontalSlider thresholdSlider;
    HalcyraLabel titleLabel { "Gate settings", juce::Justification::centred };
    HalcyraLabel gateLabel { "Gate:", juce::Justification::centredRight };
    HalcyraLabel onLabel { "On", juce::Justification::centredLeft };
    HalcyraLabel offLabel { "Off", juce::Justification::centredLeft };
    QVSettingsTickToggleButton onTickBox;
    QVSettingsTickToggleButton offTickBox;
    HalcyraLabel thresholdLabel { "Gate threshold:", juce::Justification::centredRight };
    QVGateLevelMeter levelMeter { true };
    QVGateDotButton resetButton;
    QVGateButtonTooltip resetTooltip { "Reset gate" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> thresholdAttachment;
    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVComponentNames> componentNames;
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;
    QVSliderValueLabel thresholdValueLabel;
    const juce::ParameterID gateEnableId { "Gate-Enable", 1 };
    const juce::ParameterID gateThresholdId { "Gate-Threshold", 1 };
};

/** The gate settings popup, opened from the menu of products that have gate settings. */
class QVGateSettingsWindow : public PopupWrapper
{
public:
    explicit QVGateSettingsWindow (juce::AudioProcessorValueTreeState& valueTreeState);

    QVGateSettingsComponent* gateSettingsComponent;
};
