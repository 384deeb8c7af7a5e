#include <gtest/gtest.h>

#include <cmath>

#include "modules/QV_core/practice/ui/TunerControls.h"
#include "ui/UiTestHelpers.h"

// On a full-size editor the popup shows the body picture at one body pixel per screen pixel, so the drawn
// lenses, note window and keys must sit under the rectangles the display gives them.
TEST (TunerOnTheProductArt, LampsLightInTheirColoursWhereTheDisplayDrawsThem)
{
    uitest::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr };
    TunerPopupWindow popup { parameters };
    const auto width = 0.957f * 2430.0f;
    popup.setBoundsFloat (0.0f, 0.0f, width, 0.317f * width);
    auto& display = *popup.tunerComponent;
    display.fineTuneSlider.setValue (440.0, juce::sendNotificationSync);
    display.setNote (880.0f * std::pow (2.0f, 0.01f / 12.0f)); // A, a cent sharp: lamp 10 full, lamp 11 a little

    const auto shot = popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    uitest::keepPicture (shot, "tuner_popup_product_art");

    const auto at = [&] (juce::Point<float> p) {
        return shot.getPixelAt ((int) p.x + display.getX(), (int) p.y + display.getY());
    };
    const auto centre = at (display.diodeRects[10].getCentre());
    // The lit centre lens burns near white in its core, green the strongest.
    EXPECT_GT (centre.getGreen(), 200);
    EXPECT_GT (centre.getGreen(), centre.getRed() + 20);
    EXPECT_GE (centre.getGreen(), centre.getBlue());

    // Far lamps are unlit red lenses: dark, but red above the glass around them.
    for (const int lamp : { 0, 20 })
    {
        const auto lens = at (display.diodeRects[(size_t) lamp].getCentre());
        EXPECT_LT (lens.getBrightness(), 0.5f) << lamp;
        EXPECT_GT (lens.getRed(), lens.getBlue() + 15) << lamp;
    }

    // Between the scale's ticks above the lamps is dark glass.
    const auto glass = at ({ display.diodeRects[10].getCentreX() + 0.02f * display.getWidth(), display.diodeRects[10].getY() - 0.03f * display.getHeight() });
    EXPECT_LT (glass.getBrightness(), 0.25f);

    // The same popup on the plug-in's start size (810 wide), for people to look at: the smallest "440 Hz".
    const auto smallWidth = 0.957f * 810.0f;
    popup.setBoundsFloat (0.0f, 0.0f, smallWidth, 0.317f * smallWidth);
    uitest::keepPicture (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f), "tuner_popup_product_art_810");

    // And on the app's start size (972 wide), where the legends must read at a glance.
    const auto startWidth = 0.957f * 972.0f;
    popup.setBoundsFloat (0.0f, 0.0f, startWidth, 0.317f * startWidth);
    uitest::keepPicture (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f), "tuner_popup_product_art_972");
}
