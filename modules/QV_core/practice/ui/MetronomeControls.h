#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/SvgWidgets.h"

/** The toolbar button of the metronome: a left click opens its popup, a right click starts or stops it. */
class MetronomeAnimatedIconButton : public SVGToggleButton
{
public:
    MetronomeAnimatedIconButton() : SVGToggleButton ("Metronome", "metronome_button_off_svg", "metronome_button_on_svg") {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        additionalOnMouseDown();
        if (! e.mods.isRightButtonDown())
            SVGToggleButton::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
            onRightClick();
        else
            SVGToggleButton::mouseUp (e);
    }

    std::function<void()> onRightClick = [] {};
    std::function<void()> additionalOnMouseDown = [] {};
    bool isClickPhase = false;
    bool isPlaying = false;
};

/** The metronome popup (tempo, beats, sounds and trainer come with the metronome's own controls). */
class MetronomePopupWindow : public QVPopupWindow
{
public:
    MetronomePopupWindow() { setName ("Metronome"); }
};

/** The speed-trainer popup opened from the metronome popup; it holds no bit of the editor's own. */
class MetronomeTrainerPopupWindow : public QVPopupWindow
{
public:
    MetronomeTrainerPopupWindow() { setName ("Speed trainer"); }
};
