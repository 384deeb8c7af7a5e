#pragma once

#include <JuceHeader.h>

#include <memory>

#include "modules/QV_core/ui/AccessibleHelp.h"

/** Lets a component be placed at fractional bounds. The kit lays everything out in fractions of a design
    canvas, so positions come out between pixels: the component gets the smallest whole-pixel rectangle
    that encloses the request, and remembers where inside it the exact rectangle lies, so that it can
    draw at the sub-pixel place and size.

    Mixed into the kit's classes beside their JUCE base; never deleted through this type.
*/
class FloatPrecisionPositioner
{
public:
    /** Places the owner at (x, y, width, height) in its parent's coordinates, and always calls its
        resized(), also when the whole-pixel bounds did not change (the sub-pixel offset may have). */
    virtual void setBoundsFloat (float x, float y, float width, float height);

    /** The exact drawing rectangle in the owner's own coordinates. */
    juce::Rectangle<float> floatBounds;
    juce::Rectangle<float> localFloatBounds;

    juce::Component* owner = nullptr;

    /** The canvas in which a panel that lays out in design pixels places its children. */
    int designWidth = 2430;
    int designHeight = 1733;

protected:
    explicit FloatPrecisionPositioner (juce::Component& ownerToPosition) : owner (&ownerToPosition) {}
    ~FloatPrecisionPositioner() = default;

    FloatPrecisionPositioner (const FloatPrecisionPositioner&) = delete;
    FloatPrecisionPositioner& operator= (const FloatPrecisionPositioner&) = delete;
};

namespace qv
{
/** Presses, drags and releases made with both ctrl and command held are dropped by the kit's toggles and
    sliders. JUCE reports command as ctrl on Linux and Windows, so there ctrl alone is enough. */
inline bool isKitFilteredMouseEvent (const juce::MouseEvent& e) noexcept
{
    return e.mods.isCtrlDown() && e.mods.isCommandDown();
}

/** A JUCE widget joined to the positioner. */
template <typename JuceBase>
class FloatPrecisionWidget : public JuceBase, public FloatPrecisionPositioner
{
public:
    template <typename... Args>
    explicit FloatPrecisionWidget (Args&&... args)
        : JuceBase (std::forward<Args> (args)...), FloatPrecisionPositioner (static_cast<juce::Component&> (*this))
    {
    }
};

/** A JUCE widget that drops ctrl+command presses, drags and releases. */
template <typename JuceBase>
class FilteredFloatPrecisionWidget : public FloatPrecisionWidget<JuceBase>
{
public:
    using FloatPrecisionWidget<JuceBase>::FloatPrecisionWidget;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isKitFilteredMouseEvent (e))
            JuceBase::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isKitFilteredMouseEvent (e))
            JuceBase::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isKitFilteredMouseEvent (e))
            JuceBase::mouseUp (e);
    }
};

/** The kit's sliders: keyboard focus from the start, their help text heard as help, and the filter also on
    double-clicks (which would otherwise reset the value). */
class FloatPrecisionSliderBase : public FilteredFloatPrecisionWidget<juce::Slider>
{
public:
    template <typename... Args>
    explicit FloatPrecisionSliderBase (Args&&... args) : FilteredFloatPrecisionWidget (std::forward<Args> (args)...)
    {
        setWantsKeyboardFocus (true);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isKitFilteredMouseEvent (e))
            juce::Slider::mouseDoubleClick (e);
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return makeSliderHandler (*this); }
};
/** Places the component by its centre, as the kit's layout tables give it. */
inline void centreOn (FloatPrecisionPositioner& component, float centreX, float centreY, float width, float height)
{
    component.setBoundsFloat (centreX - width / 2.0f, centreY - height / 2.0f, width, height);
}
} // namespace qv

class FloatPrecisionComponent : public qv::FloatPrecisionWidget<juce::Component>
{
public:
    FloatPrecisionComponent() = default;
    explicit FloatPrecisionComponent (const juce::String& nameOfComponent) : FloatPrecisionWidget (nameOfComponent) {}
};

class FloatPrecisionLabel : public qv::FloatPrecisionWidget<juce::Label>
{
public:
    explicit FloatPrecisionLabel (const juce::String& nameOfComponent = {}, const juce::String& labelText = {})
        : FloatPrecisionWidget (nameOfComponent, labelText)
    {
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return qv::makeLabelHandler (*this); }
};

class FloatPrecisionTextButton : public qv::FloatPrecisionWidget<juce::TextButton>
{
public:
    explicit FloatPrecisionTextButton (const juce::String& buttonName = {}) : FloatPrecisionWidget (buttonName)
    {
        setWantsKeyboardFocus (true);
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return qv::makeButtonHandler (*this, juce::AccessibilityRole::button);
    }
};

class FloatPrecisionToggleButton : public qv::FilteredFloatPrecisionWidget<juce::ToggleButton>
{
public:
    explicit FloatPrecisionToggleButton (const juce::String& buttonText = {}) : FilteredFloatPrecisionWidget (buttonText) {}

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return qv::makeButtonHandler (*this, juce::AccessibilityRole::toggleButton);
    }
};

class FloatPrecisionHorizontalSlider : public qv::FloatPrecisionSliderBase
{
public:
    /** A named slider is also announced by its name until its owner gives it a title of its own. */
    explicit FloatPrecisionHorizontalSlider (const juce::String& nameOfComponent = {}) : FloatPrecisionSliderBase (nameOfComponent)
    {
        setTitle (nameOfComponent);
        setSliderStyle (juce::Slider::LinearHorizontal);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
};

class FloatPrecisionMinimalSlider : public qv::FloatPrecisionSliderBase
{
public:
    explicit FloatPrecisionMinimalSlider (const juce::String& nameOfComponent = {}) : FloatPrecisionSliderBase (nameOfComponent)
    {
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
};

class FloatPrecisionRotarySlider : public FloatPrecisionMinimalSlider
{
public:
    explicit FloatPrecisionRotarySlider (const juce::String& nameOfComponent = {}) : FloatPrecisionMinimalSlider (nameOfComponent)
    {
        setSliderStyle (juce::Slider::RotaryVerticalDrag);
    }
};

class FloatPrecisionVerticalSlider : public qv::FloatPrecisionSliderBase
{
public:
    explicit FloatPrecisionVerticalSlider (const juce::String& nameOfComponent = {}) : FloatPrecisionSliderBase (nameOfComponent)
    {
        setSliderStyle (juce::Slider::LinearVertical);
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
};

class FloatPrecisionTextEditor : public qv::FloatPrecisionWidget<juce::TextEditor>
{
public:
    explicit FloatPrecisionTextEditor (const juce::String& nameOfComponent = {}) : FloatPrecisionWidget (nameOfComponent) {}

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return qv::makeTextEditorHandler (*this); }
};

class FloatPrecisionComboBox : public qv::FloatPrecisionWidget<juce::ComboBox>
{
public:
    explicit FloatPrecisionComboBox (const juce::String& nameOfComponent = {}) : FloatPrecisionWidget (nameOfComponent) {}

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return qv::makeComboBoxHandler (*this); }
};
