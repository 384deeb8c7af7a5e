/*
 * Checks the drawing-based buttons and images by painting them off screen and by calling their
 * mouse handlers directly. Sampled pixels show which drawing was used and where the notification
 * dot lies, and counters in the callbacks show which presses count as clicks. Bounds have to be
 * set before painting, since the image takes its size from the widget.
 */
#include "modules/QV_core/ui/SvgWidgets.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
const ModifierKeys left (ModifierKeys::leftButtonModifier);

// Calls the button's own paint method with the chosen states, so neither a real mouse nor a window
// is needed. It is a template because it calls paintButton on the concrete type, where that method
// has to be accessible.
template <typename Button>
juce::Image paintButton (Button& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}
} // namespace

TEST (SvgToggleButton, AMissingHoverDrawingShowsNothingWhileHovered)
{
    SVGToggleButton button ("Record", "SettingsOff_svg", "no_such_drawing_svg");
    button.setBoundsFloat (0.0f, 0.0f, 99.0f, 92.0f);
    EXPECT_EQ (button.getName(), "Record");
    ASSERT_NE (button.normalDrawable, nullptr);
    EXPECT_EQ (button.hoverDrawable, nullptr);

    EXPECT_FALSE (paintButton (button, false, false).getPixelAt (50, 46).isTransparent());
    // The pixel is near the middle of the 99 x 92 button, where the normal drawing is opaque
    // enough to show. Both hovering and pressing select the hover drawing, and a missing one does
    // not fall back to the normal one.
    EXPECT_TRUE (paintButton (button, true, false).getPixelAt (50, 46).isTransparent());
    EXPECT_TRUE (paintButton (button, false, true).getPixelAt (50, 46).isTransparent());

    // Two widgets on one drawing parse their own copies.
    SVGToggleButton other ("Other", "SettingsOff_svg", "SettingsHover_svg");
    other.setBoundsFloat (0.0f, 0.0f, 99.0f, 92.0f);
    EXPECT_NE (other.normalDrawable.get(), button.normalDrawable.get());
    EXPECT_NE (paintButton (other, true, false).getPixelAt (50, 46), paintButton (other, false, false).getPixelAt (50, 46));
}

TEST (MenuButton, TheNotificationDotScalesWithTheButton)
{
    MenuButton<TonedialColors> menu;
    menu.setBoundsFloat (0.0f, 0.0f, 107.3f, 100.0f);
    EXPECT_EQ (menu.getName(), "Menu");
    // Painted before the dot is switched on, as the reference for every point the dot must leave
    // alone.
    const auto plain = paintButton (menu, false, false);
    menu.showNotificationDot = true;
    const auto dotted = paintButton (menu, false, false);

    const juce::Colour red (0xFFF80D1B);
    // Diameter 18, top-left at (12.6, 12.6): it spans 12.6 to 30.6 on both axes.
    for (auto [x, y] : { std::pair { 21, 21 }, std::pair { 14, 21 }, std::pair { 29, 21 }, std::pair { 21, 14 }, std::pair { 21, 29 } })
        EXPECT_EQ (dotted.getPixelAt (x, y), red) << x << ", " << y;
    // The first four points lie just outside the dot's square. The last, (14, 14), is inside the
    // square but outside the circle: from the centre at 21.6 its pixel centre is about 10 away,
    // more than the radius of 9, so a square dot would fail here.
    for (auto [x, y] : { std::pair { 11, 21 }, std::pair { 32, 21 }, std::pair { 21, 11 }, std::pair { 21, 32 }, std::pair { 14, 14 } })
        EXPECT_EQ (dotted.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}

TEST (MenuButton, ACtrlPressRunsTheExtraCallbackButIsNoClick)
{
    MenuButton<TonedialColors> menu;
    juce::Component parent;
    parent.setSize (200, 200);
    parent.addAndMakeVisible (menu);
    menu.setBoundsFloat (0.0f, 0.0f, 50.0f, 50.0f);
    int extra = 0, clicks = 0;
    menu.onMouseDownExtra = [&extra] { ++extra; };
    menu.onClick = [&clicks] { ++clicks; };

    const juce::Point<float> at (25, 25);
    // The left button stays set and ctrl is added. The extra callback runs on both presses and
    // ends at 2, while only the plain press counts as a click.
    const auto ctrl = left.withFlags (ModifierKeys::ctrlModifier);
    menu.mouseDown (uitest::mouseEventOn (menu, at, ctrl, at));
    menu.mouseUp (uitest::mouseEventOn (menu, at, ctrl, at));
    EXPECT_EQ (extra, 1);
    EXPECT_EQ (clicks, 0);

    menu.mouseDown (uitest::mouseEventOn (menu, at, left, at));
    menu.mouseUp (uitest::mouseEventOn (menu, at, left, at));
    EXPECT_EQ (extra, 2);
    EXPECT_EQ (clicks, 1);
}

TEST (SvgImage, CallsBackOnAReleaseAfterADragThatEndsOutside)
{
    SVGImage image ("RecRedCircleIndicator", "SettingsOff_svg");
    image.setBoundsFloat (0.0f, 0.0f, 40.0f, 40.0f);
    EXPECT_EQ (image.getName(), "RecRedCircleIndicator");
    int clicks = 0;
    image.onClick = [&clicks] { ++clicks; };

    image.mouseDown (uitest::mouseEventOn (image, { 20, 20 }, left, { 20, 20 }));
    // The pointer ends far outside the 40 x 40 image and the release still counts. A juce::Button
    // would ignore it, so this handler must not gain a check that the mouse is over it.
    image.mouseDrag (uitest::mouseEventOn (image, { 400, -50 }, left, { 20, 20 }));
    image.mouseUp (uitest::mouseEventOn (image, { 400, -50 }, left, { 20, 20 }));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (uitest::paintToImage (image).getPixelAt (20, 20).isTransparent());

    // A drawing that cannot be found leaves the widget usable: it paints nothing.
    SVGImage missing ("none", "no_such_drawing_svg");
    missing.setBoundsFloat (0.0f, 0.0f, 40.0f, 40.0f);
    EXPECT_TRUE (uitest::paintToImage (missing).getPixelAt (20, 20).isTransparent());
}
