#include "modules/QV_core/ui/AccessibleHelp.h"

#include <functional>

namespace qv
{
namespace
{
template <typename Widget>
juce::String helpOf (Widget& widget)
{
    const auto help = widget.getHelpText();
    return help.isNotEmpty() ? help : widget.getTooltip();
}

/** A value a screen reader can only read, as text. */
class ReadOnlyText : public juce::AccessibilityTextValueInterface
{
public:
    explicit ReadOnlyText (std::function<juce::String()> textToRead) : text (std::move (textToRead)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

//==============================================================================
class ButtonHandler : public juce::AccessibilityHandler
{
public:
    ButtonHandler (juce::Button& buttonToWrap, juce::AccessibilityRole plainRole)
        : AccessibilityHandler (buttonToWrap, buttonToWrap.getRadioGroupId() != 0 ? juce::AccessibilityRole::radioButton : plainRole,
                                actionsOf (buttonToWrap), interfacesOf (buttonToWrap)),
          button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = AccessibilityHandler::getCurrentState();
        if (button.isToggleable())
        {
            state = state.withCheckable();
            if (button.getToggleState())
                state = state.withChecked();
        }
        return state;
    }

    juce::String getTitle() const override
    {
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : button.getButtonText();
    }

    juce::String getHelp() const override { return helpOf (button); }

private:
    static juce::AccessibilityActions actionsOf (juce::Button& button)
    {
        auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); });
        if (button.isToggleable())
            actions = actions.addAction (juce::AccessibilityActionType::toggle,
                                         [&button] { button.setToggleState (! button.getToggleState(), juce::sendNotification); });
        return actions;
    }

    static Interfaces interfacesOf (juce::Button& button)
    {
        if (button.isToggleable())
            return { std::make_unique<ReadOnlyText> ([&button] { return juce::String (button.getToggleState() ? "On" : "Off"); }) };
        return {};
    }

    juce::Button& button;
};

//==============================================================================
class SliderHandler : public juce::AccessibilityHandler
{
public:
    explicit SliderHandler (juce::Slider& sliderToWrap)
        : AccessibilityHandler (sliderToWrap, juce::AccessibilityRole::slider, {}, { std::make_unique<Value> (sliderToWrap) }),
          slider (sliderToWrap)
    {
    }

    juce::String getHelp() const override { return helpOf (slider); }

private:
    class Value : public juce::AccessibilityValueInterface
    {
    public:
        explicit Value (juce::Slider& s) : slider (s) {}

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return slider.isTwoValue() ? slider.getMaxValue() : slider.getValue(); }
        juce::String getCurrentValueAsString() const override { return slider.getTextFromValue (getCurrentValue()); }
        void setValueAsString (const juce::String& text) override { setValue (slider.getValueFromText (text)); }

        void setValue (double newValue) override
        {
            // A value set by a screen reader reaches a parameter as one gesture, as a drag does.
            const juce::Slider::ScopedDragNotification gesture (slider);
            if (slider.isTwoValue())
                slider.setMaxValue (newValue, juce::sendNotificationSync);
            else
                slider.setValue (newValue, juce::sendNotificationSync);
        }

        AccessibleValueRange getRange() const override
        {
            const auto interval = slider.getInterval();
            return { { slider.getMinimum(), slider.getMaximum() },
                     interval != 0.0 ? interval : 0.01 * (slider.getMaximum() - slider.getMinimum()) };
        }

    private:
        juce::Slider& slider;
    };

    juce::Slider& slider;
};

//==============================================================================
class ComboBoxHandler : public juce::AccessibilityHandler
{
public:
    explicit ComboBoxHandler (juce::ComboBox& boxToWrap)
        : AccessibilityHandler (boxToWrap, juce::AccessibilityRole::comboBox,
                                juce::AccessibilityActions()
                                    .addAction (juce::AccessibilityActionType::press, [&boxToWrap] { boxToWrap.showPopup(); })
                                    .addAction (juce::AccessibilityActionType::showMenu, [&boxToWrap] { boxToWrap.showPopup(); }),
                                { std::make_unique<ReadOnlyText> ([&boxToWrap] { return boxToWrap.getText(); }) }),
          box (boxToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        const auto state = AccessibilityHandler::getCurrentState().withExpandable();
        return box.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

    juce::String getTitle() const override
    {
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : box.getText();
    }

    juce::String getHelp() const override { return helpOf (box); }

private:
    juce::ComboBox& box;
};
//==============================================================================
class LabelHandler : public juce::AccessibilityHandler
{
public:
    explicit LabelHandler (juce::Label& labelToWrap)
        : AccessibilityHandler (labelToWrap, labelToWrap.isEditable() ? juce::AccessibilityRole::editableText : juce::AccessibilityRole::label,
                                actionsOf (labelToWrap),
                                { std::make_unique<ReadOnlyText> ([&labelToWrap] { return labelToWrap.getText(); }) }),
          label (labelToWrap)
    {
    }

    // A label is read by its text; while it is edited, the editor takes the focus.
    juce::String getTitle() const override { return label.getText(); }
    juce::AccessibleState getCurrentState() const override
    {
        return label.isBeingEdited() ? juce::AccessibleState() : AccessibilityHandler::getCurrentState();
    }

    juce::String getHelp() const override { return helpOf (label); }

private:
    static juce::AccessibilityActions actionsOf (juce::Label& label)
    {
        if (! label.isEditable())
            return {};
        return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&label] { label.showEditor(); });
    }

    juce::Label& label;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> makeLabelHandler (juce::Label& label)
{
    return std::make_unique<LabelHandler> (label);
}

std::unique_ptr<juce::AccessibilityHandler> makeButtonHandler (juce::Button& button, juce::AccessibilityRole role)
{
    return std::make_unique<ButtonHandler> (button, role);
}

std::unique_ptr<juce::AccessibilityHandler> makeSliderHandler (juce::Slider& slider)
{
    return std::make_unique<SliderHandler> (slider);
}

std::unique_ptr<juce::AccessibilityHandler> makeComboBoxHandler (juce::ComboBox& comboBox)
{
    return std::make_unique<ComboBoxHandler> (comboBox);
}
} // namespace qv
