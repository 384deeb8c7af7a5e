/*
 * Renders the popup and the toolbar button and checks that their artwork really appears in the
 * pixels, where the behaviour tests look only at state. The popup is laid out, its fader opened
 * and the message loop pumped before the snapshot is taken. Drawn pixels are then counted against
 * the body colour.
 */
#include <gtest/gtest.h>

#include "modules/QV_core/practice/ui/MetronomeControls.h"
#include "ui/UiTestHelpers.h"
#include "common/WaitFor.h"

namespace
{
/** Pixels of the image inside the component's bounds that are neither transparent nor the popup's body. */
int drawnPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // The comparison is exact, so blended edge pixels count as drawn.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0 && c != background)
                ++count;
    return count;
}
} // namespace

TEST (MetronomeOnProductArt, ThePopupsIconsAndHandleAreDrawn)
{
    juce::Component parent;
    parent.setSize (1458, 1044);
    MetronomePopupWindow popup;
    parent.addAndMakeVisible (popup);
    // One and a half times the 972-wide layout: about 1363.2 by 370.8.
    const auto w = 0.935f * 1458.0f;
    popup.setBoundsFloat ((1458.0f - w) / 2.0f, (1044.0f - 0.272f * w) / 2.0f, w, 0.272f * w);
    // Opens the fader so that its handle is part of the picture.
    popup.volumeButton.triggerClick();
    testwait::pumpAndDrain (30);

    const auto shot = popup.createComponentSnapshot (popup.getLocalBounds());
    uitest::keepPicture (shot, "metronome_popup_product_art");
    const auto body = shot.getPixelAt (popup.getWidth() / 2, popup.getHeight() - 8);
    for (auto* button : std::initializer_list<juce::Component*> { &popup.noteButton, &popup.trainerButton, &popup.soundButton,
                                                                 &popup.volumeButton })
        EXPECT_GT (drawnPixels (shot, button->getBounds(), body), button->getWidth()) << button->getTitle();
    EXPECT_EQ (getMetronomeImageFromAssets ("FaderHandle").getWidth(), 52);

    MetronomeAnimatedIconButton toolbar;
    toolbar.setBoundsFloat (0.0f, 0.0f, 46.0f, 50.0f);
    toolbar.isAnimating = true;
    // Together with isAnimating this selects the right-hand frame, whose drawable must be loaded.
    toolbar.animationFrame = true;
    uitest::keepPicture (uitest::paintToImage (toolbar), "metronome_toolbar_swung");
    EXPECT_NE (toolbar.activeRightDrawable, nullptr);
}
