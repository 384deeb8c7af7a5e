#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/FloatPrecision.h"

/** The face's invisible combo boxes: they lie over a picture button and forward the pointer to it, and tell
    their popup items how wide the editor is and how many cabinets there are. */
template <typename Scheme>
class WendrelComboBox : public FloatPrecisionComboBox
{
public:
    explicit WendrelComboBox (const juce::String& name = {}) : FloatPrecisionComboBox (name) {}

    void mouseEnter (const juce::MouseEvent& e) override
    {
        onMouseEnter();
        FloatPrecisionComboBox::mouseEnter (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        onMouseExit();
        FloatPrecisionComboBox::mouseExit (e);
    }

    // The popup covers the button, which would otherwise stay lit under it.
    void mouseDown (const juce::MouseEvent& e) override
    {
        onMouseExit();
        FloatPrecisionComboBox::mouseDown (e);
    }

    std::function<int()> getParentWidth = [] { return 0; };
    std::function<int()> getNumCabs = [] { return 2; };
    std::function<void()> onMouseEnter = [] {};
    std::function<void()> onMouseExit = [] {};
};

/** The impulse-response drop-down: the arrow keys step through the folder's files, Return opens it. */
template <typename Scheme>
class WendrelMicSelectorCombobox : public WendrelComboBox<Scheme>
{
public:
    explicit WendrelMicSelectorCombobox (const juce::String& name) : WendrelComboBox<Scheme> (name) {}

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getModifiers().isAnyModifierKeyDown())
            return false;
        const auto code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        {
            onUpOrLeftKey();
            return true;
        }
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        {
            onDownOrRightKey();
            return true;
        }
        if (code == juce::KeyPress::returnKey)
            return WendrelComboBox<Scheme>::keyPressed (key);
        return false;
    }

    void showPopup() override
    {
        onShowPopup();
        WendrelComboBox<Scheme>::showPopup();
    }

    std::function<void()> onUpOrLeftKey = [] {};
    std::function<void()> onDownOrRightKey = [] {};
    std::function<void()> onShowPopup = [] {};
};
