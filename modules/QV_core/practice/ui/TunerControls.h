#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/PopupWrapper.h"
#include "modules/QV_core/ui/QVComponentNames.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** Accessibility texts of the tuner's controls; shared like the other text tables. */
struct TunerComponentNames
{
    AccessibleTexts tunerButton { "Tuner", "Open tuner window", "Opens a floating tuner window." };
};

/** The toolbar button that opens the tuner. */
class TunerButton : public SVGToggleButton
{
public:
    TunerButton() : SVGToggleButton ("TunerButton", "tuner_button_off_svg", "tuner_button_on_svg") {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        additionalOnMouseDown();
        SVGToggleButton::mouseDown (e);
    }

    std::function<void()> additionalOnMouseDown = [] {};
};

/** The reference-pitch control, 400 to 480 Hz in whole hertz, with its value shown as "<n> Hz". */
class FineTuneSliderExtended : public FloatPrecisionHorizontalSlider
{
public:
    FineTuneSliderExtended();

    void setValueLabelValue (int hertz);

    FloatPrecisionLabel valueLabel;
};

class TunerMuteButton : public FloatPrecisionToggleButton
{
public:
    TunerMuteButton() : FloatPrecisionToggleButton ("Mute") {}
};

/** The tuner display: reference pitch and mute switch; the owner learns of their changes through the two
    callbacks. */
class TunerComponent : public FloatPrecisionComponent
{
public:
    TunerComponent();

    void resized() override;

    FineTuneSliderExtended fineTuneSlider;
    /** The reference the display measures against; follows the slider. */
    float referencePitch = 440.0f;
    TunerMuteButton muteButton;

    std::function<void (bool muted)> muteButtonClicked = [] (bool) {};
    std::function<void (float hertz)> onFineTuneValueChange = [] (float) {};
};

/** The floating tuner: a popup wrapper around one tuner display. */
class TunerPopupWindow : public PopupWrapper
{
public:
    explicit TunerPopupWindow (juce::AudioProcessorValueTreeState& valueTreeState);

    TunerComponent* tunerComponent;
};
