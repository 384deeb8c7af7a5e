#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/practice/ui/TunerComponent.h"
#include "modules/QV_core/practice/ui/TunerResources.h"
#include "modules/QV_core/ui/PopupWrapper.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** The toolbar button that opens the tuner. additionalOnMouseDown runs on every press, also on one
    with ctrl and command held, which is no click. */
class TunerButton : public SVGToggleButton
{
public:
    TunerButton();

    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> additionalOnMouseDown = [] {};
};

/** A picture close button that looks the same whatever the mouse does; the metronome popup closes with
    it too. */
class TunerQuitButton : public FloatPrecisionTextButton
{
public:
    TunerQuitButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    juce::Image image;
};

/** The floating tuner: a popup wrapper around one tuner display along its bottom. The display's body
    picture is the whole look, so the wrapper draws no frame; its close button straddles the right edge. */
class TunerPopupWindow : public PopupWrapper
{
public:
    explicit TunerPopupWindow (juce::AudioProcessorValueTreeState& parameters);
    ~TunerPopupWindow() override;

    /** The wrapped display (owned by the wrapper). */
    TunerComponent* tunerComponent = nullptr;
};
