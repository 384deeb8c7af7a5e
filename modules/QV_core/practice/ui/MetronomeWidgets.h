#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/Sliders.h"

/** The metronome's one text face, Montserrat Regular; users take `withHeight` of it. */
struct MetronomeFonts
{
    MetronomeFonts();

    juce::Font textFont;
};

/** The metronome's pictures by role ("metronome", "metronome_hover", "metronome_active_right",
    "metronome_active_left", "FaderHandle", "FaderHoverHandle"); decoded once and cached under the
    metronome's bundle suffix. Any other name gives an invalid image. */
juce::Image getMetronomeImageFromAssets (const char* name);

/** An invisible vertical drag area over a number label: dragging changes the value, a double click opens
    the label's editor for typing it. The label shows the value; attachValueLabel connects the two. */
class MetronomeVerticalTextSlider : public FloatPrecisionMinimalSlider
{
public:
    MetronomeVerticalTextSlider (int minimum, int maximum, int defaultVal, int digits);

    /** Makes the label the slider's face (replacing the mouse callbacks, onValueChange and the label's
        onTextChange); onValueChangeExtra stays the owner's. */
    void attachValueLabel (HalcyraLabel* label);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    std::function<void()> onDoubleClick = [] {};
    std::function<void()> onMouseEnter = [] {};
    std::function<void()> onMouseExit = [] {};
    std::function<void()> onMouseDown = [] {};
    std::function<void()> onMouseUp = [] {};
    std::function<void()> onValueChangeExtra = [] {};

    juce::SharedResourcePointer<MetronomeFonts> fonts;
    juce::SharedResourcePointer<MetronomeColors> colours;

    const int minimumValue, maximumValue, defaultValue, maxDigits;
};

/** The tempo fader: a black track on a grey lip, with the handle picture. */
class MetronomeBpmHorizontalSlider : public FloatPrecisionHorizontalSlider
{
public:
    void paint (juce::Graphics&) override;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
};

/** The click-volume fader: a thin white track with a downward triangle as its thumb. */
class MetronomePopupSlider : public FloatPrecisionHorizontalSlider
{
public:
    void paint (juce::Graphics&) override;

    juce::Path thumb;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
};

class MetronomeTapTempoButton : public FloatPrecisionTextButton
{
public:
    MetronomeTapTempoButton() : FloatPrecisionTextButton ("tap tempo button") {}

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
    juce::SharedResourcePointer<MetronomeFonts> fonts;
};

/** A button drawn as a plain symbol whose grey follows the button's state. */
class MetronomeSymbolButton : public FloatPrecisionTextButton
{
public:
    enum class Symbol { play, pause, minus, plus };

    explicit MetronomeSymbolButton (Symbol symbolToDraw) : symbol (symbolToDraw) {}

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    const Symbol symbol;

private:
    juce::SharedResourcePointer<MetronomeColors> colours;
};

class MetronomePopupPlayButton : public MetronomeSymbolButton
{
public:
    MetronomePopupPlayButton() : MetronomeSymbolButton (Symbol::play) {}
};

class MetronomePopupPauseButton : public MetronomeSymbolButton
{
public:
    MetronomePopupPauseButton() : MetronomeSymbolButton (Symbol::pause) {}
};

class MetronomePopupMinusButton : public MetronomeSymbolButton
{
public:
    MetronomePopupMinusButton() : MetronomeSymbolButton (Symbol::minus) {}
};

class MetronomePopupPlusButton : public MetronomeSymbolButton
{
public:
    MetronomePopupPlusButton() : MetronomeSymbolButton (Symbol::plus) {}
};

/** A square icon button of the popup's bottom row; the owner writes the subclass's fields, then calls
    resetIcon and repaints. */
class MetronomePopupCircleTextButton : public FloatPrecisionTextButton
{
public:
    MetronomePopupCircleTextButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
    virtual void resetIcon() {}

    std::unique_ptr<juce::Drawable> hoverFrame;
    std::unique_ptr<juce::Drawable> icon;
    bool isSelected = false;
    /** The embedded drawing icon was last built from (empty before the first resetIcon). */
    juce::String iconName;

protected:
    void setIcon (const juce::String& resourceName);
};

class MetronomeNoteButton : public MetronomePopupCircleTextButton
{
public:
    MetronomeNoteButton() { resetIcon(); }
    void resetIcon() override;

    int notesValue = 0;
};

class MetronomeTrainerButton : public MetronomePopupCircleTextButton
{
public:
    MetronomeTrainerButton() { resetIcon(); }
    void resetIcon() override;

    bool isTrainerOn = false;
};

class MetronomeSoundButton : public MetronomePopupCircleTextButton
{
public:
    MetronomeSoundButton() { resetIcon(); }
    void resetIcon() override;

    int chosenSound = 0;
};

class MetronomeVolumeButton : public MetronomePopupCircleTextButton
{
public:
    MetronomeVolumeButton() { resetIcon(); }
    void resetIcon() override;
};
