#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/PopupMenuExtras.h"
#include "modules/QV_core/ui/SmartResize.h"
#include "product/CabIRDropDownMenu.h"
#include "product/CustomIrDropdownItem.h"

/** Hosts one of the editor's components as an item of a combo box's popup, sized against the editor and
    the number of cabinets. A click inside it does not close the popup, except the custom-IR row's file
    name, which picks the item. The component is not owned and may outlive the item or die before it. */
template <typename Scheme>
class PresetButtonComponentWrapper : public juce::PopupMenu::CustomComponent
{
public:
    PresetButtonComponentWrapper (juce::Component& contentToHost, juce::ComboBox& box, bool limitWidthToUse, float widthFactorToUse,
                                  std::function<int()>& parentWidth, std::function<int()>& numCabs)
        : juce::PopupMenu::CustomComponent (false),
          widthSource (&parentWidth),
          countSource (&numCabs),
          widthFactor (widthFactorToUse),
          limitWidth (limitWidthToUse),
          content (&contentToHost),
          comboBox (&box)
    {
        addAndMakeVisible (contentToHost);
        setWantsKeyboardFocus (true);
        if (auto* row = customIrRow())
            row->onCustomIrClicked = [this] { triggerMenuItem(); };
    }

    ~PresetButtonComponentWrapper() override
    {
        // The row may have moved into a newer item, which then owns its callback.
        if (auto* row = customIrRow(); row != nullptr && row->getParentComponent() == this)
            row->onCustomIrClicked = [] {};
    }

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        const auto referenceWidth = (float) (*widthSource)();
        const SmartResize resize { 0.1f, referenceWidth, 0.0f };
        idealWidth = (int) resize.calculateAdjustedWidth (0.37f * referenceWidth, 300.0f);

        const auto cabs = (*countSource)();
        const auto rows = cabs + 1;
        const auto h0 = (float) idealWidth * 0.10666666f * (float) rows;
        idealHeight = (int) h0;
        if (dynamic_cast<CabIrMenuTextButton<Scheme>*> (content.getComponent()) != nullptr)
            idealHeight = (int) std::floor (h0 / (float) rows);
        else if (customIrRow() != nullptr)
            idealHeight = (int) (h0 * (cabs == 3 ? 0.17f : cabs == 2 ? 0.25f : 0.375f));
    }

    void paint (juce::Graphics& g) override
    {
        if (dynamic_cast<CabIrMenuTextButton<Scheme>*> (content.getComponent()) != nullptr)
            g.fillAll ((*colours)[4]);
    }

    void resized() override
    {
        auto* child = getChildComponent (0);
        if (child == nullptr)
            return;
        const auto bounds = getLocalBounds();
        auto w = bounds.getWidth();
        const auto h = bounds.getHeight();
        if (limitWidth)
            w = juce::jmin (w, (int) std::floor ((float) w * widthFactor));
        if (auto* precise = dynamic_cast<FloatPrecisionPositioner*> (child))
            precise->setBoundsFloat ((float) (bounds.getX() + w / 2) - 0.5f * (float) w, (float) (bounds.getY() + h / 2) - 0.5f * (float) h,
                                        (float) w, (float) h);
        else
            child->setBounds (bounds.getX(), bounds.getY(), w, h);
    }

    juce::SharedResourcePointer<Scheme> colours;
    std::function<int()>* widthSource;
    std::function<int()>* countSource;
    float widthFactor;
    bool limitWidth;
    juce::Component::SafePointer<juce::Component> content;
    juce::ComboBox* comboBox;

private:
    CustomIrDropdownItem<Scheme>* customIrRow() const { return dynamic_cast<CustomIrDropdownItem<Scheme>*> (content.getComponent()); }
};

/** The face's invisible combo boxes: they lie over a picture button and forward the pointer to it, and tell
    their popup items how wide the editor is and how many cabinets there are. Their popups follow the
    look-and-feel's extras (the impulse-response drop-down stays open while its files are picked). */
template <typename Scheme>
class WendrelComboBox : public qv::ComboBoxWithMenuExtras
{
public:
    explicit WendrelComboBox (const juce::String& name = {}) : qv::ComboBoxWithMenuExtras (name) {}

    /** Adds `content` to the popup as item `itemId`, sized by getIdealSize of the wrapper. */
    void addCustomItem (int itemId, juce::Component& content, const juce::String& title, bool limitWidth, float widthFactor)
    {
        this->getRootMenu()->addCustomItem (
            itemId, std::make_unique<PresetButtonComponentWrapper<Scheme>> (content, *this, limitWidth, widthFactor, getParentWidth, getNumCabs),
            nullptr, title);
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        onMouseEnter();
        qv::ComboBoxWithMenuExtras::mouseEnter (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        // Moving onto the box's own text label is no exit.
        if (! this->isMouseOver (true))
            onMouseExit();
        qv::ComboBoxWithMenuExtras::mouseExit (e);
    }

    // The popup covers the button, which would otherwise stay lit under it.
    void mouseDown (const juce::MouseEvent& e) override
    {
        onMouseExit();
        qv::ComboBoxWithMenuExtras::mouseDown (e);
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

    /** Opens the popup as Return does: JUCE counts its popup as open (isPopupActive) only when it opened it
        itself, and the editor closes an open popup on presses elsewhere and on resizes. */
    void openPopup() { juce::ComboBox::keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); }

    std::function<void()> onUpOrLeftKey = [] {};
    std::function<void()> onDownOrRightKey = [] {};
    std::function<void()> onShowPopup = [] {};
};
