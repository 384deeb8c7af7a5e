/*
 * Draws the preset bar's buttons from embedded drawings, widens their mouse area, wraps components
 * for use in popup menus and ticks the selected preset's path in a menu. A button loads its
 * drawings once, when it is built, and hands them to JUCE's button states; blinking reuses that
 * same hand-over with a different normal drawing. The menu ticking works on nested items by
 * recursion and keeps no state of its own.
 */
#include "modules/QV_core/presets/PresetWidgets.h"

#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ImageAssets.h"

namespace QV_Core::PresetManager
{
namespace
{
juce::Font embeddedFont (const char* resourceName)
{
    // A typeface that cannot be created falls back to JUCE's default font, so the text still
    // shows.
    const auto face = qv::createEmbeddedTypeface (resourceName);
    return face != nullptr ? juce::Font (face) : juce::Font();
}
} // namespace

Fonts::Fonts() : mediumFont (embeddedFont ("Montserrat_Medium_ttf")), regularFont (embeddedFont ("Montserrat_Regular_ttf"))
{
}
} // namespace QV_Core::PresetManager

//==============================================================================
SvgButton::SvgButton (juce::String name, std::string imageBaseName)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted), FloatPrecisionPositioner (static_cast<juce::Component&> (*this))
{
    setClickingTogglesState (true);
    // The drawings are the whole look; the look-and-feel would otherwise fill the on state's background.
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    static constexpr std::array<const char*, 4> suffixes { "_svg", "_off_svg", "_hover_svg", "_on_svg" };

    for (size_t i = 0; i < suffixes.size(); ++i)
    {
        // For the base "undo_icon" the second round looks up "undo_icon_off_svg" and fills
        // drawables[offImage]. The suffix order must match the Image enum, and a resource that is
        // not found leaves its slot null.
        const auto resourceName = imageBaseName + suffixes[i];
        const RawData raw (resourceName.c_str());

        if (raw.data != nullptr)
            if ((drawables[i] = juce::Drawable::createFromImageData (raw.data, (size_t) raw.size)) != nullptr)
                drawables[i]->setName (resourceName);
    }

    setImagesWithNormal (normalLook());
}

juce::Drawable* SvgButton::normalLook() const noexcept
{
    return drawables[offImage] != nullptr ? drawables[offImage].get() : drawables[plainImage].get();
}

void SvgButton::setImagesWithNormal (const juce::Drawable* normal)
{
    const auto* over = drawables[hoverImage].get();
    const auto* on = drawables[onImage].get();
    // The null fourth image is the disabled look: JUCE then shows the normal drawing faded. While
    // toggled on, the on drawing takes the normal, pressed and disabled places. JUCE copies the
    // drawings, so passing the same one several times is fine.
    setImages (normal, over, on, nullptr, on, over, on, on);
}

juce::Rectangle<float> SvgButton::getImageBounds() const
{
    return QV_Core::drawingArea (*this, *this);
}

//==============================================================================
SvgButtonWithBlinking::SvgButtonWithBlinking (juce::String name, std::string imageBaseName)
    : SvgButton (std::move (name), std::move (imageBaseName))
{
}

void SvgButtonWithBlinking::timerCallback()
{
    // With blinkCount at 4 the ticks see 4, 3, 2 and 1: on, normal, on, then stop with the normal
    // look. Even counts show the on drawing, so an even start makes the first tick visible.
    const auto count = blinkCount--;

    // A timer started without a count stops at once instead of blinking for ever.
    if (count <= 1)
    {
        stopTimer();
        setImagesWithNormal (normalLook());
        return;
    }

    setImagesWithNormal (count % 2 != 0 ? normalLook() : drawables[onImage].get());
}

//==============================================================================
ExpandedButtonOverlay::ExpandedButtonOverlay (juce::Component& target) : targetButton (target)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setName (target.getName());
}

juce::MouseEvent ExpandedButtonOverlay::forTarget (const juce::MouseEvent& e) const
{
    // The position must be in the target's own coordinates. With the overlay at (0, 0) and the
    // target at (10, 10) in the same parent, a press at (2, 2) arrives as (-8, -8).
    return e.getEventRelativeTo (&targetButton);
}

void ExpandedButtonOverlay::mouseMove (const juce::MouseEvent& e)  { targetButton.mouseMove (forTarget (e)); }
void ExpandedButtonOverlay::mouseEnter (const juce::MouseEvent& e) { targetButton.mouseEnter (forTarget (e)); }
void ExpandedButtonOverlay::mouseExit (const juce::MouseEvent& e)  { targetButton.mouseExit (forTarget (e)); }
void ExpandedButtonOverlay::mouseDown (const juce::MouseEvent& e)  { targetButton.mouseDown (forTarget (e)); }
void ExpandedButtonOverlay::mouseUp (const juce::MouseEvent& e)    { targetButton.mouseUp (forTarget (e)); }

//==============================================================================
namespace QV_Core
{
juce::Rectangle<float> drawingArea (const FloatPrecisionPositioner& positioner, const juce::Component& component)
{
    return positioner.floatBounds.isEmpty() ? component.getLocalBounds().toFloat() : positioner.floatBounds;
}

// Passing true lets a click on the item trigger it and close the menu. The content is added as a
// child but not owned, so it must outlive this wrapper.
PresetButtonComponentWrapper::PresetButtonComponentWrapper (juce::Component& content, juce::ComboBox* comboBox)
    : juce::PopupMenu::CustomComponent (true), ownerComboBox (comboBox)
{
    addAndMakeVisible (content);
    setWantsKeyboardFocus (true);
}

void PresetButtonComponentWrapper::getIdealSize (int& width, int& height)
{
    const auto standardHeight = ownerComboBox != nullptr ? ownerComboBox->getHeight() : 38;
    getLookAndFeel().getIdealPopupMenuItemSize ("SAVE AS...", false, standardHeight, width, height);
}

void PresetButtonComponentWrapper::resized()
{
    if (auto* content = getChildComponent (0))
        content->setBounds (getLocalBounds());
}
} // namespace QV_Core

//==============================================================================
bool TickSelectedItemPath (int id, juce::PopupMenu::Item* item)
{
    if (item == nullptr)
        return false;

    if (item->subMenu == nullptr)
        return item->itemID == id;

    auto holdsSelected = false;

    // The iterator stays on one level because the recursion goes deeper by itself. For id 7 inside
    // "Rock" inside "User", the leaf answers true, then "Rock" and "User" are ticked on the way
    // back. The loop does not stop at the match, so later siblings lose their old ticks.
    for (juce::PopupMenu::MenuItemIterator it (*item->subMenu, false); it.next();)
    {
        auto& child = it.getItem();
        child.isTicked = TickSelectedItemPath (id, &child);
        holdsSelected = holdsSelected || child.isTicked;
    }

    return holdsSelected;
}
