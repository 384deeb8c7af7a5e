#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"

/** The small value popup that a slider or knob shows above itself while it is touched: a rounded
    plate with a ring and the value in bold. Its owner creates it as a sibling of the control, places it
    and decides when it shows; the popup only formats, draws, and hides itself 400 ms after an
    alt-release or a double click (hidePending meanwhile).
*/
class QVSliderValueLabel : public FloatPrecisionComponent, public juce::Timer
{
public:
    QVSliderValueLabel (juce::Colour textColour, juce::Colour fillColour, juce::Colour frameColour, float fontHeightRatio);

    /** Formats the value (valueFormatter when set, else floored to numDecimals) and repaints. */
    virtual void setValue (float value);
    /** The 400 ms hide timer ran out. */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    /** The built-in formatting: value x scale floored to `decimals` places, with exactly that many
        written. The floor works in double on the float's exact value plus a thousandth of the last place,
        so a float stored just below a step (0.7f is 0.699999988) still shows that step. */
    static juce::String formatFloored (float value, float scale, int decimals, bool trimTrailingZero);

    std::function<juce::String (float, int)> valueFormatter;
    juce::String valueText;
    juce::String valueSuffix;
    bool hidePending = false;
    bool drawFrame = true;
    float labelWidth = 1.0f;
    float labelHeight = 1.0f;
    float labelLift = 1.0f;
    float valueScale = 1.0f;
    bool trimTrailingZero = true;
    int numDecimals = 2;
    float fontHeightRatio;

private:
    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;

public:
    juce::Colour textColour, fillColour, frameColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVSliderValueLabel)
};

namespace qv
{
/** How a control's value popup follows the mouse. The film-strip knobs and the linear sliders share it
    but differ in four ways, chosen by `isKnob`: the slider brings the popup to the front when showing
    it; a knob's drag shows the popup, a slider's drag only updates it; a knob's hover timer hides a
    popup that is up when the mouse has gone, a slider's only shows; only the knob calls
    onValueChangeExtra.
*/
template <typename SliderBase, bool isKnob>
class PopupLabelSliderBase : public SliderBase, public juce::Timer
{
public:
    template <typename... Args>
    explicit PopupLabelSliderBase (Args&&... args) : SliderBase (std::forward<Args> (args)...)
    {
        setValueChangeLambda();
    }

    ~PopupLabelSliderBase() override { juce::Timer::stopTimer(); }

    /** Centre at x + floatBounds width x valueLabelXFactor; bottom edge valueLabelYFactor of the
        height above the top, and the popup's own lift higher. */
    virtual void placeValueLabel()
    {
        if (valueLabel == nullptr)
            return;
        placeLabelAt ((float) this->getX() + this->floatBounds.getWidth() * valueLabelXFactor,
                      (float) this->getY() - this->floatBounds.getHeight() * valueLabelYFactor);
    }

    /** The hover timer: 1000 ms after the mouse came in. */
    void timerCallback() override
    {
        juce::Timer::stopTimer();
        if (valueLabel == nullptr)
            return;

        if constexpr (isKnob)
        {
            if (valueLabel->isVisible())
            {
                if (! this->isMouseOverOrDragging (true))
                    valueLabel->setVisible (false);
                return;
            }
        }
        placeValueLabel();
        updateValueLabel();
        showLabel();
    }

    virtual void updateValueLabel()
    {
        if (valueLabel == nullptr)
            return;
        valueLabel->setValue ((float) this->getValue());
        if (valueLabel->isVisible())
            placeValueLabel();
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        juce::Timer::startTimer (1000);
        juce::Slider::mouseEnter (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        juce::Timer::stopTimer();
        if (valueLabel != nullptr && ! valueLabel->hidePending)
            valueLabel->setVisible (false);
        juce::Slider::mouseExit (e);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        juce::Timer::stopTimer();
        additionalOnMouseDown();
        SliderBase::mouseDown (e); // drops ctrl+command
        if (! this->isEnabled() || valueLabel == nullptr)
            return;
        showLabel();
        updateValueLabel();
        if (e.mods.isAltDown())
            hideSoon();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        SliderBase::mouseDrag (e);
        if (! this->isEnabled() || valueLabel == nullptr)
            return;
        if constexpr (isKnob)
        {
            showLabel();
            valueLabel->stopTimer();
            valueLabel->hidePending = false;
        }
        updateValueLabel();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (isKitFilteredMouseEvent (e))
            return;
        SliderBase::mouseUp (e);
        if (! this->isEnabled() || valueLabel == nullptr)
            return;
        if (e.mods.isAltDown())
            hideSoon();
        else
            valueLabel->setVisible (false);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        SliderBase::mouseDoubleClick (e);
        if (! this->isEnabled() || valueLabel == nullptr)
            return;
        showLabel();
        updateValueLabel();
        hideSoon();
    }

    /** Called first on every press. */
    std::function<void()> additionalOnMouseDown = [] {};

    float valueLabelXFactor = isKnob ? 0.44f : 0.0f;
    float valueLabelYFactor = isKnob ? 0.12f : 0.0f;

    /** Not owned: a sibling in the same parent, set by the owner. */
    QVSliderValueLabel* valueLabel = nullptr;

    /** From the "Show values" preference; decides whether a popup that is brought up becomes visible. */
    static inline bool shouldDisplayPopupLabels = true;

protected:
    /** Gives the popup its size from its own fields, centred on centreX with its bottom edge at
        bottom minus its lift (parent coordinates). */
    void placeLabelAt (float centreX, float bottom)
    {
        const float w = valueLabel->labelWidth, h = valueLabel->labelHeight;
        valueLabel->setBoundsFloat (centreX - w / 2.0f, bottom - valueLabel->labelLift - h, w, h);
    }

    /** Hooked in as the slider's onValueChange by the constructor. */
    void setValueChangeLambda()
    {
        this->onValueChange = [this] {
            updateValueLabel();
            if (valueLabel != nullptr)
            {
                valueLabel->stopTimer();
                valueLabel->hidePending = false;
            }
            if constexpr (isKnob)
                onValueChangeExtraHook();
        };
    }

    virtual void onValueChangeExtraHook() {}

private:
    void showLabel()
    {
        valueLabel->setVisible (shouldDisplayPopupLabels);
        if constexpr (! isKnob)
            valueLabel->toFront (false);
    }

    void hideSoon()
    {
        valueLabel->startTimer (400);
        valueLabel->hidePending = true;
    }
};
} // namespace qv
