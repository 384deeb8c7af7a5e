#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/KeySteps.h"
#include "modules/QV_core/ui/ValuePopup.h"

/** A horizontal slider with the kit's value popup above it: shown after 1000 ms of hovering, on a
    press or double click, and brought to the front; a drag alone only updates it. */
class PopupLabelSlider : public qv::PopupLabelSliderBase<FloatPrecisionHorizontalSlider, false>
{
public:
    PopupLabelSlider() = default;
    /** Names the component and its accessibility title. */
    explicit PopupLabelSlider (juce::String name);

private:
    juce::SharedResourcePointer<QVColors> colours;
};

/** A rotary knob drawn by a given look-and-feel (not owned; it must outlive the knob), its popup
    centred at 53 % of the width with its bottom 12 % of the height below the knob's top. */
class GenericKnob : public PopupLabelSlider
{
public:
    GenericKnob (juce::LookAndFeel_V4& lookAndFeel, juce::String name);

    void placeValueLabel() override;
    /** The arrows and page keys by keySteps when set, else JUCE's arrows. */
    bool keyPressed (const juce::KeyPress& key) override;

    float knobLabelXFactor = 0.53f;
    float knobLabelYFactor = 0.12f;
    qv::KeySteps keySteps;
};

/** A fader drawn as a square handle picture over the background's track; the handle lights while the
    mouse is over it or drags it, and the popup follows the handle. */
class HorizontalFader : public PopupLabelSlider
{
public:
    HorizontalFader();

    void paint (juce::Graphics& g) override;
    void placeValueLabel() override;

    juce::Image handleImage;
    juce::Image hoverHandleImage;
};

/** The kit's caption label; the text-only constructor names it after the text in lower case with
    "_label" ("Gate settings" gives "gate settings_label"). */
class HalcyraLabel : public FloatPrecisionLabel
{
public:
    HalcyraLabel (juce::String name, juce::String text, juce::Justification textJustification);
    HalcyraLabel (juce::String text, juce::Justification textJustification);
};

class UnidialLabel : public HalcyraLabel
{
public:
    UnidialLabel (juce::String name, juce::String text, juce::Justification textJustification)
        : HalcyraLabel (std::move (name), std::move (text), textJustification)
    {
    }
};
