#pragma once

#include "modules/QV_core/ui/FloatPrecision.h"

#include <array>
#include <string>

// The small widgets and shared tables of the preset bar, its panels and its list.
namespace QV_Core::PresetManager
{
struct Colors
{
    juce::Colour windowBackground { 40, 40, 44 };
    juce::Colour quitButtonDownFill { 70, 70, 70 };
    juce::Colour quitButtonOverFill { 55, 55, 55 };
    juce::Colour editorBackground { 55, 55, 55 };
    juce::Colour editorHighlight { 70, 70, 70 };
    juce::Colour brightText { 200, 200, 200 };
    juce::Colour dimText { 150, 150, 150 };
};

struct Fonts
{
    Fonts();

    juce::Font mediumFont;
    juce::Font regularFont;
};
} // namespace QV_Core::PresetManager

// A button drawn from up to four embedded drawings named after one base: base + "_svg" (plain),
// "_off_svg", "_hover_svg" and "_on_svg" (pressed or toggled on). A missing drawing draws nothing in its
// state; without an off drawing the plain one is the normal look. Every click toggles the button.
class SvgButton : public juce::DrawableButton, public FloatPrecisionPositioner
{
public:
    enum Image
    {
        plainImage = 0,
        offImage,
        hoverImage,
        onImage
    };

    SvgButton (juce::String name, std::string imageBaseName);

    // The float area the layout asked for, so the drawing fills it to the sub-pixel.
    juce::Rectangle<float> getImageBounds() const override;

    // Each drawing is named after its resource.
    std::array<std::unique_ptr<juce::Drawable>, 4> drawables;

protected:
    juce::Drawable* normalLook() const noexcept;
    void setImagesWithNormal (const juce::Drawable* normal);
};

// An SvgButton that its owner makes blink: set blinkCount and start the timer. Each tick alternates the
// normal look between the on and the normal drawing and the last one restores the normal look.
class SvgButtonWithBlinking : public SvgButton, public juce::Timer
{
public:
    SvgButtonWithBlinking (juce::String name, std::string imageBaseName);

    void timerCallback() override;

    int blinkCount = 0;
};

// A transparent area above a small button that passes the mouse to it, so the button is easier to hit.
class ExpandedButtonOverlay : public juce::Component
{
public:
    explicit ExpandedButtonOverlay (juce::Component& target);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::Component& targetButton;

private:
    juce::MouseEvent forTarget (const juce::MouseEvent& e) const;
};

namespace QV_Core
{
// Where a float-placed widget draws: the float area its layout asked for, or its whole bounds when it was
// placed with plain setBounds.
juce::Rectangle<float> drawingArea (const FloatPrecisionPositioner& positioner, const juce::Component& component);

// Any component as a custom item of a popup menu, sized like the menu's "SAVE AS..." item.
class PresetButtonComponentWrapper : public juce::PopupMenu::CustomComponent
{
public:
    PresetButtonComponentWrapper (juce::Component& content, juce::ComboBox* comboBox);

    void getIdealSize (int& width, int& height) override;
    void resized() override;

    juce::ComboBox* ownerComboBox = nullptr;
};
} // namespace QV_Core

// Ticks the item with this id and every sub-menu entry on the path to it, unticks everything else below
// item, and returns whether item is or holds the selected one (the caller sets item's own tick from it).
bool TickSelectedItemPath (int id, juce::PopupMenu::Item* item);
