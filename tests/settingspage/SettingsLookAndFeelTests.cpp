#include "modules/QV_core/editor/SettingsLookAndFeel.h"
#include "modules/QV_core/ui/SegmentMeter.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const juce::Colour black (0xFF000000), normal (0xFF414141), hovered (0xFF505050), litSegment (0xFFA22D28), darkSegment (0xFF141414);

juce::Image paintButton (QVSettingsLookAndFeel& look, juce::Button::ButtonState state)
{
    juce::TextButton button; // no name, so no text over the faces
    button.setLookAndFeel (&look);
    button.setSize (100, 40);
    button.setState (state);
    auto image = uitest::paintToImage (button);
    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (SettingsLook, TextButtonSinksIntoItsShadowWhenPressed)
{
    QVSettingsLookAndFeel look;
    struct Case
    {
        juce::Button::ButtonState state;
        int bodyTop;
        juce::Colour body;
    };
    for (const auto& c : { Case { juce::Button::buttonNormal, 0, normal }, Case { juce::Button::buttonDown, 2, hovered },
                           Case { juce::Button::buttonOver, 0, hovered } })
    {
        const auto image = paintButton (look, c.state);
        // Body (0, top, 100, 38) over the shadow (0, 32, 100, 8); sampled down the middle column.
        EXPECT_EQ (image.getPixelAt (50, c.bodyTop + 1), c.body);
        EXPECT_EQ (image.getPixelAt (50, c.bodyTop + 36), c.body);
        // Released, the shadow shows below the body; pressed, the body covers it and leaves a gap above.
        EXPECT_EQ (image.getPixelAt (50, 38), c.bodyTop == 0 ? black : c.body);
        EXPECT_EQ (image.getPixelAt (50, 39), c.bodyTop == 0 ? black : c.body);
        EXPECT_EQ (image.getPixelAt (50, 0).getAlpha(), c.bodyTop == 0 ? 255 : 0);
        uitest::keepPicture (image, "settings_button_" + juce::String ((int) c.state));
    }
}

// The device page's input meter: at silence every segment is dark (the first one used to be lit red whatever
// came in), at full level all seven are lit.
TEST (SettingsLook, LevelMeterLightsAsManySegmentsAsTheRoundedLevelAndNoneAtSilence)
{
    QVSettingsLookAndFeel look;
    struct Case
    {
        float level;
        int lit;
    };
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.05f, 0 }, Case { 0.1f, 1 }, Case { 0.5f, 4 } /* 3.5 rounds to even */,
                           Case { 0.3f, 2 }, Case { 1.0f, 7 }, Case { -0.2f, 0 }, Case { 3.0f, 7 },
                           // Whatever the audio brings, nothing it lights is undefined.
                           Case { std::numeric_limits<float>::quiet_NaN(), 0 }, Case { std::numeric_limits<float>::infinity(), 7 },
                           Case { -std::numeric_limits<float>::infinity(), 0 }, Case { 1.0e30f, 7 } })
    {
        const auto image = uitest::draw (140, 10, [&] (juce::Graphics& g) { look.drawLevelMeter (g, 140, 10, c.level); });
        for (int i = 0; i < 7; ++i)
        {
            EXPECT_EQ (image.getPixelAt (21 * i + 7, 5), i < c.lit ? litSegment : darkSegment) << c.level << " segment " << i;
            EXPECT_EQ (image.getPixelAt (21 * i + 1, 5).getAlpha(), 255) << "segment " << i << " starts at " << 21 * i;
            EXPECT_EQ (image.getPixelAt (21 * i + 17, 5).getAlpha(), 0) << "gap after segment " << i;
        }
    }
    EXPECT_EQ (qv::segmentMeter::litSegments (2.5f / 7.0f), 2);
    EXPECT_EQ (qv::segmentMeter::litSegments (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (qv::segmentMeter::litSegments (std::numeric_limits<float>::max()), 7);
}

TEST (SettingsLook, ComboBoxArrowSitsAtTheRightEnd)
{
    const auto down = QVSettingsLookAndFeel::getComboBoxArrow (200.0f, 30.0f, false).getBounds();
    EXPECT_NEAR (down.getX(), 175.052f, 1e-3f);
    EXPECT_NEAR (down.getWidth(), 13.86f, 1e-3f);
    EXPECT_NEAR (down.getHeight(), 6.6f, 1e-3f);
    EXPECT_NEAR (down.getY(), 11.7f, 1e-3f);

    // Pointing down while closed: the tip is at the bottom in the middle.
    const auto closed = QVSettingsLookAndFeel::getComboBoxArrow (200.0f, 30.0f, false);
    const auto open = QVSettingsLookAndFeel::getComboBoxArrow (200.0f, 30.0f, true);
    EXPECT_TRUE (closed.getBounds() == open.getBounds());
    EXPECT_NEAR (closed.getPointAlongPath (closed.getLength() / 2.0f).y, 18.3f, 1e-3f);
    EXPECT_NEAR (open.getPointAlongPath (open.getLength() / 2.0f).y, 11.7f, 1e-3f);

    QVSettingsLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (200, 30);
    const auto image = uitest::paintToImage (box);
    box.setLookAndFeel (nullptr);
    EXPECT_EQ (image.getPixelAt (100, 3), juce::Colour (0xFF27282B));
    EXPECT_GT (image.getPixelAt (182, 17).getBrightness(), 0.5f) << "the arrow's tip";
    uitest::keepPicture (image, "settings_combo");
}
