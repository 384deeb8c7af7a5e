/*
 * Builds the accessibility handlers through which a screen reader reads and works buttons,
 * sliders, combo boxes, labels and text editors. The make functions at the end pair a widget with
 * a handler derived from one shared template, which answers help requests, and with an interface
 * object that reads the widget's value or text. Those objects hold references and query the widget
 * on each call, so their answers follow its current state without copies to update. Role, actions
 * and the set of interfaces are instead chosen once, when the handler is constructed. The widget
 * must therefore outlive its handler.
 */
#include "modules/QV_core/ui/AccessibleHelp.h"

#include <functional>

namespace qv
{
namespace
{
/** A handler that gives the widget's help text as its help, and its tooltip only when it has no help text. */
template <typename Widget>
class HelpfulHandler : public juce::AccessibilityHandler
{
public:
    HelpfulHandler (Widget& widgetToWrap, juce::AccessibilityRole widgetRole, juce::AccessibilityActions widgetActions,
                    Interfaces widgetInterfaces)
        : AccessibilityHandler (widgetToWrap, widgetRole, std::move (widgetActions), std::move (widgetInterfaces)), widget (widgetToWrap)
    {
    }

    juce::String getHelp() const override
    {
        // The texts are read on each request, so help that changes while the handler exists is
        // heard in its new form.
        const auto help = widget.getHelpText();
        return help.isNotEmpty() ? help : widget.getTooltip();
    }

protected:
    // Typed reference beside the base class's plain component, so that subclasses can call members
    // such as getButtonText or isPopupActive.
    Widget& widget;
};

/** A value a screen reader can only read, as text. */
class ReadOnlyText : public juce::AccessibilityTextValueInterface
{
public:
    // The function runs on every read rather than once here, so whatever it captures has to live
    // as long as this object.
    explicit ReadOnlyText (std::function<juce::String()> textToRead) : text (std::move (textToRead)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

//==============================================================================
class ButtonHandler : public HelpfulHandler<juce::Button>
{
public:
    // A button in a radio group is announced as a radio button whatever role the caller passed;
    // plainRole counts only when the group id is 0. The helpers that build actions and interfaces
    // are static and take the button because they run before the widget member is initialised.
    ButtonHandler (juce::Button& button, juce::AccessibilityRole plainRole)
        : HelpfulHandler (button, button.getRadioGroupId() != 0 ? juce::AccessibilityRole::radioButton : plainRole, actionsOf (button),
                          interfacesOf (button))
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // The with... calls return a changed copy, so each result has to be assigned back or the
        // flag would be lost.
        auto state = AccessibilityHandler::getCurrentState();
        if (widget.isToggleable())
        {
            state = state.withCheckable();
            if (widget.getToggleState())
                state = state.withChecked();
        }
        return state;
    }

    juce::String getTitle() const override
    {
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : widget.getButtonText();
    }

private:
    static juce::AccessibilityActions actionsOf (juce::Button& button)
    {
        // triggerClick posts the click as a message, so the button's click handling runs after
        // this action has returned.
        auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); });
        // Flips the state with a notification, so that listeners hear of it as they would of a
        // change made by the user.
        if (button.isToggleable())
            actions = actions.addAction (juce::AccessibilityActionType::toggle,
                                         [&button] { button.setToggleState (! button.getToggleState(), juce::sendNotification); });
        return actions;
    }

    static Interfaces interfacesOf (juce::Button& button)
    {
        // Only a toggleable button has a value to read, "On" or "Off"; for others the empty set
        // leaves the title and role to describe it.
        if (button.isToggleable())
            return { std::make_unique<ReadOnlyText> ([&button] { return juce::String (button.getToggleState() ? "On" : "Off"); }) };
        return {};
    }
};

//==============================================================================
class SliderValue : public juce::AccessibilityValueInterface
{
public:
    explicit SliderValue (juce::Slider& s) : slider (s) {}

    bool isReadOnly() const override { return false; }
    // A two-value slider is represented by its upper thumb alone: with thumbs at 20 and 80 this
    // gives 80, and setValue moves that same thumb.
    double getCurrentValue() const override { return slider.isTwoValue() ? slider.getMaxValue() : slider.getValue(); }
    juce::String getCurrentValueAsString() const override { return slider.getTextFromValue (getCurrentValue()); }
    void setValueAsString (const juce::String& text) override { setValue (slider.getValueFromText (text)); }

    void setValue (double newValue) override
    {
        // A value set by a screen reader reaches a parameter as one gesture, as a drag does.
        const juce::Slider::ScopedDragNotification gesture (slider);
        // The notification is synchronous so that listeners get the value while the gesture is
        // still open; an asynchronous one would arrive after the gesture object has ended the
        // drag.
        if (slider.isTwoValue())
            slider.setMaxValue (newValue, juce::sendNotificationSync);
        else
            slider.setValue (newValue, juce::sendNotificationSync);
    }

    AccessibleValueRange getRange() const override
    {
        // An interval of 0 means a continuous slider, which has no step to report, so a hundredth
        // of the range is given: 0 to 10 yields 0.1. A slider with an interval of 0.5 reports 0.5.
        const auto interval = slider.getInterval();
        return { { slider.getMinimum(), slider.getMaximum() }, interval != 0.0 ? interval : 0.01 * (slider.getMaximum() - slider.getMinimum()) };
    }

private:
    juce::Slider& slider;
};

//==============================================================================
class ComboBoxHandler : public HelpfulHandler<juce::ComboBox>
{
public:
    // Press and showMenu both open the popup, and the item is chosen there; the value interface
    // only reads the current text.
    explicit ComboBoxHandler (juce::ComboBox& box)
        : HelpfulHandler (box, juce::AccessibilityRole::comboBox,
                          juce::AccessibilityActions()
                              .addAction (juce::AccessibilityActionType::press, [&box] { box.showPopup(); })
                              .addAction (juce::AccessibilityActionType::showMenu, [&box] { box.showPopup(); }),
                          { std::make_unique<ReadOnlyText> ([&box] { return box.getText(); }) })
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Expandable is set in both cases, and the popup's state at the time of the question
        // decides between expanded and collapsed.
        const auto state = AccessibilityHandler::getCurrentState().withExpandable();
        return widget.isPopupActive() ? state.withExpanded() : state.withCollapsed();
    }

    juce::String getTitle() const override
    {
        const auto title = AccessibilityHandler::getTitle();
        return title.isNotEmpty() ? title : widget.getText();
    }
};

//==============================================================================
class LabelHandler : public HelpfulHandler<juce::Label>
{
public:
    // The value is read-only even for an editable label, since its text is changed through the
    // editor that the press action opens.
    explicit LabelHandler (juce::Label& label)
        : HelpfulHandler (label, label.isEditable() ? juce::AccessibilityRole::editableText : juce::AccessibilityRole::label,
                          actionsOf (label), { std::make_unique<ReadOnlyText> ([&label] { return label.getText(); }) })
    {
    }

    // A label is read by its text; while it is edited, the editor takes the focus.
    juce::String getTitle() const override { return widget.getText(); }
    juce::AccessibleState getCurrentState() const override
    {
        // The empty state carries no flags, focusable included, so the label does not compete with
        // its own text editor.
        return widget.isBeingEdited() ? juce::AccessibleState() : AccessibilityHandler::getCurrentState();
    }

private:
    static juce::AccessibilityActions actionsOf (juce::Label& label)
    {
        // Without a press action, a label that can't be edited offers nothing to activate.
        if (! label.isEditable())
            return {};
        return juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&label] { label.showEditor(); });
    }
};

//==============================================================================
class TextEditorText : public juce::AccessibilityTextInterface
{
public:
    explicit TextEditorText (juce::TextEditor& e) : editor (e) {}

    // A password character of 0 means that the text is shown as typed.
    bool isDisplayingProtectedText() const override { return editor.getPasswordCharacter() != 0; }
    bool isReadOnly() const override { return editor.isReadOnly(); }
    int getTotalNumCharacters() const override { return editor.getText().length(); }
    juce::Range<int> getSelection() const override { return editor.getHighlightedRegion(); }
    void setSelection (juce::Range<int> range) override { editor.setHighlightedRegion (range); }
    int getTextInsertionOffset() const override { return editor.getCaretPosition(); }
    void setText (const juce::String& newText) override { editor.setText (newText); }

    juce::String getText (juce::Range<int> range) const override
    {
        // A password field is read as its mask.
        if (isDisplayingProtectedText())
            return juce::String::repeatedString (juce::String::charToString (editor.getPasswordCharacter()), getTotalNumCharacters());
        return editor.getTextInRange (range);
    }

    juce::RectangleList<int> getTextBounds (juce::Range<int> range) const override
    {
        // The editor gives areas relative to itself, while the accessibility interface works in
        // screen coordinates. For an unscaled editor at (200, 100) on screen, an area at (10, 5)
        // becomes (210, 105).
        juce::RectangleList<int> onScreen;
        for (const auto& area : editor.getTextBounds (range))
            onScreen.add (editor.localAreaToGlobal (area));
        return onScreen;
    }

    int getOffsetAtPoint (juce::Point<int> screenPoint) const override
    {
        // The reverse conversion of getTextBounds: a null source component means that the point is
        // in screen coordinates.
        return editor.getTextIndexAt (editor.getLocalPoint (nullptr, screenPoint));
    }

private:
    juce::TextEditor& editor;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> makeButtonHandler (juce::Button& button, juce::AccessibilityRole role)
{
    return std::make_unique<ButtonHandler> (button, role);
}

std::unique_ptr<juce::AccessibilityHandler> makeSliderHandler (juce::Slider& slider)
{
    // No actions are registered: a screen reader changes the slider through SliderValue, which the
    // handler owns.
    return std::make_unique<HelpfulHandler<juce::Slider>> (slider, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                           juce::AccessibilityHandler::Interfaces { std::make_unique<SliderValue> (slider) });
}

std::unique_ptr<juce::AccessibilityHandler> makeComboBoxHandler (juce::ComboBox& comboBox)
{
    return std::make_unique<ComboBoxHandler> (comboBox);
}

std::unique_ptr<juce::AccessibilityHandler> makeLabelHandler (juce::Label& label)
{
    return std::make_unique<LabelHandler> (label);
}

std::unique_ptr<juce::AccessibilityHandler> makeTextEditorHandler (juce::TextEditor& editor)
{
    // The role is fixed here, whereas TextEditorText asks the editor on each call; an editor
    // switched to or from read-only needs a new handler for its role to follow.
    const auto role = editor.isReadOnly() ? juce::AccessibilityRole::staticText : juce::AccessibilityRole::editableText;
    return std::make_unique<HelpfulHandler<juce::TextEditor>> (editor, role, juce::AccessibilityActions(),
                                                               juce::AccessibilityHandler::Interfaces { std::make_unique<TextEditorText> (editor) });
}
} // namespace qv
