#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/practice/ui/TunerResources.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/Sliders.h"

/** One of the two arrow buttons beside the reference pitch; three pictures, inset so that the arrow
    keeps some air around it inside its hit area. */
class FineTuneUpDownButton : public FloatPrecisionTextButton
{
public:
    explicit FineTuneUpDownButton (bool isUpButton);

    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    std::function<void()> additionalOnMouseDown = [] {};

    juce::Image normalImage, hoverImage, downImage;
};

/** A vertical slider that also answers Delete, Home, End, Page Up and Page Down. */
class FineTuneSlider : public FloatPrecisionVerticalSlider
{
public:
    FineTuneSlider();

    bool keyPressed (const juce::KeyPress&) override;
};

/** The reference pitch's text, "<number> Hz": the number in the seven-segment face, the unit in the
    interface's own face on the same baseline, since seven segments have no "z" ("440 H2"). The text itself
    stays whole, for screen readers and for the value editor. */
class FineTuneValueLabel : public HalcyraLabel
{
public:
    using HalcyraLabel::HalcyraLabel;

    /** The number's font (the label's own) and the unit's, sized together by the owner. */
    void setFonts (const juce::Font& digits, const juce::Font& unit);

    void paint (juce::Graphics&) override;

    juce::Font unitFont;
};

/** The reference pitch: a whole number followed by " Hz" (the unit in the interface's face) with an up and
    a down arrow. No track is drawn: the value is dragged vertically, typed after a double-click, stepped by the
    arrows or by the keyboard. */
class FineTuneSliderExtended : public FineTuneSlider
{
public:
    FineTuneSliderExtended();

    /** Shows "<hz> Hz" without telling anybody, for owners that preset the value. */
    void setValueLabelValue (int hz);

    /** "441 Hz", "440.5 Hz": the number as a stream prints a double by default. */
    static juce::String valueText (double value);

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    std::function<void()> onValueChangeExtra = [] {};
    std::function<void()> onDoubleClick;

private:
    void attachValueLabel();
    void openValueEditor();
    void commitTypedValue();

    juce::SharedResourcePointer<TunerFonts> fonts;
    juce::SharedResourcePointer<TunerColors> colours;

public:
    FineTuneUpDownButton upButton { true };
    FineTuneUpDownButton downButton { false };
    FineTuneValueLabel valueLabel { "fineTuneValueLabel", "_ Hz", juce::Justification::centredLeft };
};
