#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

namespace
{
// The glass around the legends stays below a tenth of full brightness; at their smallest the letters' thin
// strokes come out a little above 0.15 (the bar of the T, the 4's slant), the gaps between letters below.
constexpr float inkBrightness = 0.15f;

/** Groups of neighbouring columns with a light pixel in `area`: the letters of a light legend on the dark
    glass. */
int inkedColumnRuns (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    int runs = 0;
    bool inRun = false;
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        bool inked = false;
        for (int y = area.getY(); y < area.getBottom() && ! inked; ++y)
            inked = image.getPixelAt (x, y).getBrightness() > inkBrightness;
        runs += inked && ! inRun ? 1 : 0;
        inRun = inked;
    }
    return runs;
}

/** Rows of `area` with a light pixel: how tall the legend is drawn. */
int inkedRows (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    int rows = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool inked = false;
        for (int x = area.getX(); x < area.getRight() && ! inked; ++x)
            inked = image.getPixelAt (x, y).getBrightness() > inkBrightness;
        rows += inked ? 1 : 0;
    }
    return rows;
}
} // namespace

// The legends printed in the glass ("CENTS", "NOTE", "CALIBRATION  A4") are drawn with every letter, at least
// 8 pixels high, or not at all. At the smallest window they were 3-pixel smears and "CALIBRATION" lost its
// I's; at 729 wide the first I was faint. The popup is drawn at every window size as the editor places it;
// written as tuner_legends_<width>.png at 486, 810, 972 and 2430 wide.
TEST (TunerOnTheProductArt, TheLegendsHaveAllTheirLettersOrAreLeftOut)
{
    uitest::NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr };
    TunerPopupWindow popup { parameters };
    auto& display = *popup.tunerComponent;
    const int letters[] = { 5, 4, 13 }; // C E N T S; N O T E; C A L I B R A T I O N A 4

    int shown = 0, leftOut = 0;
    for (int editorWidth = 486; editorWidth <= 4860; editorWidth += 81)
    {
        const auto width = 0.957f * (float) editorWidth;
        popup.setBoundsFloat (0.0f, 0.0f, width, 0.317f * width);
        const auto picture = popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f);
        if (editorWidth == 486 || editorWidth == 810 || editorWidth == 972 || editorWidth == 2430)
            uitest::keepPicture (picture, "tuner_legends_" + juce::String (editorWidth));

        const auto fits = TunerComponent::legendsFit (display.backgroundArea.getWidth(), 1.0f);
        for (size_t i = 0; i < TunerComponent::legends.size(); ++i)
        {
            const auto area = (display.legendArea (i) + display.getPosition().toFloat()).getSmallestIntegerContainer();
            ASSERT_FALSE (area.isEmpty()) << TunerComponent::legends[i].picture;
            const auto runs = inkedColumnRuns (picture, area);
            if (fits)
            {
                EXPECT_EQ (runs, letters[i]) << TunerComponent::legends[i].picture << " at " << editorWidth << ": a letter is missing";
                EXPECT_GE (inkedRows (picture, area), 8) << TunerComponent::legends[i].picture << " at " << editorWidth;
            }
            else
            {
                EXPECT_EQ (runs, 0) << TunerComponent::legends[i].picture << " at " << editorWidth << ": an illegible legend is drawn";
            }
        }
        ++(fits ? shown : leftOut);
    }

    // The small windows leave the legends out; from the plug-in's start size up they are drawn.
    EXPECT_GT (leftOut, 0);
    EXPECT_GT (shown, 0);
    EXPECT_TRUE (TunerComponent::legendsFit (0.9776728f * 0.957f * 810.0f, 1.0f));
    EXPECT_FALSE (TunerComponent::legendsFit (0.9776728f * 0.957f * 729.0f, 1.0f));
    // Twice the pixels per unit on a retina screen: drawn at half the width.
    EXPECT_TRUE (TunerComponent::legendsFit (0.9776728f * 0.957f * 486.0f, 2.0f));
}

// The legends' pictures lie where the artwork cut them from the body: the places the display keeps are the
// manifest's, and each picture has the manifest's size.
TEST (TunerOnTheProductArt, TheLegendsLieWhereTheArtworkCutThem)
{
    std::map<juce::String, uitest::ManifestRow> rows;
    for (const auto& row : uitest::readManifest())
        rows[row.identifier] = row;

    const std::pair<const char*, const char*> identifiers[] = { { "TunerLegendCents", "TunerLegend_cents_png" },
                                                                { "TunerLegendNote", "TunerLegend_note_png" },
                                                                { "TunerLegendCalibration", "TunerLegend_calibration_png" } };
    for (size_t i = 0; i < TunerComponent::legends.size(); ++i)
    {
        const auto& legend = TunerComponent::legends[i];
        ASSERT_STREQ (legend.picture, identifiers[i].first);
        const auto& row = rows[identifiers[i].second];
        ASSERT_TRUE (row.present) << identifiers[i].second;
        EXPECT_EQ (legend.place, juce::Point<int> ((int) row.x, (int) row.y)) << identifiers[i].second;
        const auto picture = getTunerImageFromAssets (legend.picture);
        EXPECT_EQ (picture.getWidth(), (int) row.width);
        EXPECT_EQ (picture.getHeight(), (int) row.height);
    }
}
