#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "modules/QV_core/ui/Buttons.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"

namespace tonedial
{
/** A file name as the custom-IR row shows it: names over 60 characters keep their first and last nine. */
juce::String shortenedIrName (const juce::String& name);

/** The WAV files directly inside a folder (hidden ones too, the extension in any case), sorted ignoring
    case. A host's project can name any folder, and this runs on the message thread: the scan stops after
    maxEntries directory entries. */
juce::StringArray listImpulseResponseFiles (const juce::File& folder, int maxEntries = 10000);

/** Where the editor asks the user for an impulse-response file. */
class IrFileChooser
{
public:
    virtual ~IrFileChooser() = default;

    /** Asks for one file, starting at `start`; onResult gets the file, or no file when the user cancels.
        A result still pending when the chooser is destroyed is never delivered. */
    virtual void choose (juce::Component& parent, const juce::File& start, std::function<void (const juce::File&)> onResult) = 0;
};

/** The desktop's own file dialog (zenity or kdialog when installed, else JUCE's dialog). */
class NativeIrFileChooser : public IrFileChooser
{
public:
    void choose (juce::Component& parent, const juce::File& start, std::function<void (const juce::File&)> onResult) override;

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace tonedial

/** The text-button twin of the kit's tooltip-connected toggle button. */
class QVTooltipConnectedTextButton : public FloatPrecisionTextButton
{
public:
    using FloatPrecisionTextButton::FloatPrecisionTextButton;

    void mouseEnter (const juce::MouseEvent& e) override { juce::Button::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Button::mouseExit (e); }
};

template <typename Scheme>
class WendrelTextButton : public QVTooltipConnectedTextButton
{
public:
    WendrelTextButton() { setWantsKeyboardFocus (true); }

    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;
};

/** A chevron that steps to the previous or next file of the custom impulse response's folder. Its colours
    follow whether the custom impulse response is the active cabinet. */
template <typename Scheme>
class WendrelPrevNextButton : public WendrelTextButton<Scheme>
{
public:
    explicit WendrelPrevNextButton (bool next) : isNext (next) {}

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        const auto b = this->floatBounds;
        const auto h = b.getHeight(), w = b.getWidth();
        const auto active = isActive();
        juce::Colour colour (105, 105, 105);
        if (this->isEnabled())
            colour = isDown ? juce::Colours::white.withAlpha (0.85f)
                            : (active != isHighlighted ? juce::Colours::white : juce::Colour (180, 180, 180));

        const auto ah = 0.4f * h, aw = 0.7f * ah;
        const auto top = (h - ah) / 2.0f;
        const auto left = isNext ? w - aw - 0.1f * h : b.getX() + 0.1f * h;
        juce::Path chevron;
        if (isNext)
        {
            chevron.startNewSubPath (left, top);
            chevron.lineTo (left + aw, top + ah / 2.0f);
            chevron.lineTo (left, top + ah);
        }
        else
        {
            chevron.startNewSubPath (left + aw, top);
            chevron.lineTo (left, top + ah / 2.0f);
            chevron.lineTo (left + aw, top + ah);
        }
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (0.08f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    std::function<bool()> isActive = [] { return false; };
    const bool isNext;
};

template <typename Scheme>
class WendrelToggleButton : public QVTooltipConnectedToggleButton
{
public:
    explicit WendrelToggleButton (const juce::String& name) : QVTooltipConnectedToggleButton (name) {}

    std::function<void()> onMouseDownExtra = [] {};
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;
};

/** The loaded file's name in the custom-IR row. A click turns it on; while on, clicks leave it on. */
template <typename Scheme>
class WendrelCustomIRToggleButton : public WendrelToggleButton<Scheme>
{
public:
    explicit WendrelCustomIRToggleButton (const juce::String& name) : WendrelToggleButton<Scheme> (name)
    {
        this->setButtonText ("Custom IR");
        this->setClickingTogglesState (true);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (passesOn (e))
            WendrelToggleButton<Scheme>::mouseDown (e);
        this->onMouseDownExtra();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (passesOn (e))
            WendrelToggleButton<Scheme>::mouseUp (e);
    }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool) override
    {
        const auto W = (float) this->getWidth(), H = (float) this->getHeight();
        if (isHighlighted)
        {
            g.setColour ((*this->colours)[10].withAlpha (0.8f));
            g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.05f * this->floatBounds.getHeight());
        }
        g.setColour (isActive() ? juce::Colours::white : (*this->colours)[67].withAlpha (0.5f));
        g.setFont ((*this->fonts)[2].withHeight (0.58f * H));
        g.drawText (tonedial::shortenedIrName (this->getButtonText()), juce::Rectangle<float> (0.068f * W, 0.0f, W - 0.136f * W, H),
                    juce::Justification::centred, true);
    }

    std::function<bool()> isActive = [] { return false; };

private:
    bool passesOn (const juce::MouseEvent& e) const { return ! this->getToggleState() && ! qv::isKitFilteredMouseEvent (e); }
};

/** The drop-down's row for the user's impulse response: the loaded file's name between previous and next
    arrows that step through its folder. */
template <typename Scheme>
class CustomIrDropdownItem : public FloatPrecisionComponent
{
public:
    explicit CustomIrDropdownItem (const juce::String& name) : FloatPrecisionComponent (name)
    {
        addAndMakeVisible (customIrButton);
        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
        addMouseListener (this, true);
    }

    ~CustomIrDropdownItem() override { removeMouseListener (this); }

    /** Whether the custom impulse response is the active cabinet, for the colours of all three buttons. */
    void setLambdas (std::function<bool()> isActive)
    {
        previousButton.isActive = isActive;
        nextButton.isActive = isActive;
        customIrButton.isActive = std::move (isActive);
    }

    void resized() override
    {
        const auto W = (float) getWidth(), H = (float) getHeight();
        customIrButton.setBoundsFloat (0.0f, 0.0f, W, H);
        previousButton.setBoundsFloat (0.47f * H, 0.075f * H, 0.5f * H, H);
        nextButton.setBoundsFloat (W - 0.5f * H - 0.47f * H, 0.075f * H, 0.5f * H, H);
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == &customIrButton)
            onCustomIrClicked();
        else if (e.eventComponent == &previousButton || e.eventComponent == &nextButton)
            prevNextPressed = true;
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (! prevNextPressed)
            return;
        prevNextPressed = false;
        onLeaveAfterPrevNext();
    }

    std::function<void()> onLeaveAfterPrevNext = [] {};
    std::function<void()> onCustomIrClicked = [] {};
    WendrelPrevNextButton<Scheme> previousButton { false }, nextButton { true };
    WendrelCustomIRToggleButton<Scheme> customIrButton { "custom ir button" };
    bool prevNextPressed = false;
};
