/*
 * Checks the standalone in/out page: its layout, the mute button bound to a juce::Value, and the
 * device selector. A page starts with its button and caption but no selector; setup makes the
 * selector for a device manager and binds the button to the value it is given, and setBoundsFloat
 * then derives places, row heights and gaps from the page size. The devices are fakes, so the rows
 * do not depend on the hardware of the machine.
 */
#include "SettingsPageTestSupport.h"

#include "devices/DeviceSelectorTestSupport.h"
#include "modules/QV_core/editor/StandaloneInOutSettings.h"
#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"
#include "ui/UiTestHelpers.h"

using namespace settingstest;
using devicetest::FakeDevices;
using devicetest::FakeDeviceTypeSpec;

namespace
{
// floatBounds is relative to the component's own whole-pixel position, so the sum of the two is
// its exact place in the parent.
juce::Rectangle<float> placeOf (const FloatPrecisionPositioner& c)
{
    return c.floatBounds + c.owner->getPosition().toFloat();
}

void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f) << what;
}

/** How far below the selector's top its lowest control (the test button) reaches. */
float contentBottom (const QVDeviceSelector& selector)
{
    // The content's bottom is measured inside the panel; adding the panel's top gives a figure
    // that can be compared with the selector's height.
    const auto* panel = selector.getSettingsPanel();
    return (float) (panel->getY() + panel->getContentBottom());
}

// Differs from the default spec in its type name; listed beside it, it makes the selector show a
// box for choosing the type.
FakeDeviceTypeSpec secondType()
{
    FakeDeviceTypeSpec spec;
    spec.typeName = "Other";
    return spec;
}
} // namespace

TEST (InOutPage, PlacesCaptionButtonAndSelectorFromThePageSize)
{
    FakeDevices devices;
    juce::Value mute (false);
    QVStandaloneInOutSettingsComponent page;
    page.setBoundsFloat (0.0f, 0.0f, 800.0f, 600.0f);
    expectRect (placeOf (page.muteButton), { 256.0f, 18.0f, 138.72f, 40.8f }, "mute button");
    // The caption is centred on the button: 26.4 + 24 / 2 and 18 + 40.8 / 2 both give 38.4.
    expectRect (placeOf (page.feedbackLabel), { 12.0f, 26.4f, 232.0f, 24.0f }, "caption");
    EXPECT_EQ (page.deviceSelector, nullptr);

    page.setup (devices.manager, 2, 2, mute);
    // The bounds are given again because there is now a selector to place.
    page.setBoundsFloat (0.0f, 0.0f, 800.0f, 600.0f);
    auto& selector = *page.deviceSelector;
    // The selector begins 18 below the button (18 + 40.8 + 18 = 76.8) and ends 18 above the page's
    // bottom (76.8 + 505.2 = 582).
    expectRect (placeOf (selector), { 0.0f, 76.8f, 800.0f, 505.2f }, "selector");
    EXPECT_FLOAT_EQ (selector.rowHeight, 36.0f);
    EXPECT_FLOAT_EQ (selector.labelFontHeight, 24.0f);
    EXPECT_FLOAT_EQ (selector.labelWidth, 232.0f);
    EXPECT_FLOAT_EQ (selector.controlX, 256.0f);
    EXPECT_FLOAT_EQ (selector.labelX, 12.0f);
    EXPECT_EQ (selector.typeRowGap, selector.rowGap);

    // The rows at the usual gap of 18 would reach 535.8 on a selector 505.2 high: at this flat page the
    // gaps close up just enough for the test button to stay on the page.
    EXPECT_LT (selector.rowGap, 18.0f);
    EXPECT_GT (selector.rowGap, 12.0f);
    EXPECT_LE (contentBottom (selector), (float) selector.getHeight());
    // The lower bound keeps the gaps from closing further than needed: less than 10 may stay free
    // below the test button.
    EXPECT_GT (contentBottom (selector), (float) selector.getHeight() - 10.0f);
}

TEST (InOutPage, TheSettingsWindowsPageKeepsItsGapsUnlessADeviceTypeRowNeedsRoom)
{
    // The page inside the standalone settings window of 1000 x 720.
    const float w = 786.294f, h = 687.744f;
    for (const auto twoTypes : { false, true })
    {
        std::vector<FakeDeviceTypeSpec> types { FakeDeviceTypeSpec() };
        if (twoTypes)
            types.push_back (secondType());
        FakeDevices devices (types);
        juce::Value mute;
        QVStandaloneInOutSettingsComponent page;
        page.setup (devices.manager, 2, 2, mute);
        page.setBoundsFloat (0.0f, 0.0f, w, h);

        auto& selector = *page.deviceSelector;
        // The box for the device type appears when there is more than one type to choose from. Its
        // extra row needs room, so the gap falls below the usual 0.03 of the height, here about
        // 20.6; with one type the full gap fits.
        EXPECT_EQ (selector.getDeviceTypeBox() != nullptr, twoTypes);
        if (twoTypes)
            EXPECT_LT (selector.rowGap, 0.03f * h);
        else
            EXPECT_FLOAT_EQ (selector.rowGap, 0.03f * h);
        EXPECT_EQ (selector.typeRowGap, selector.rowGap);
        EXPECT_LE (contentBottom (selector), (float) selector.getHeight()) << "two types: " << twoTypes;
        ASSERT_NE (selector.getSettingsPanel()->getTestButton(), nullptr);
    }
}

TEST (InOutPage, TheMuteButtonFollowsTheHoldersInputMuteBothWays)
{
    // Declared before the holder, so the fakes are in place when its constructor runs and are
    // still there when it is destroyed.
    tessiktest::ScopedFakeAudioDevices fakes;
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);

    QVStandaloneInOutSettingsComponent page;
    // Leaves the button on while the holder's value is off, so the check after setup proves that
    // the holder's value wins over the page's own.
    click (page.muteButton);
    EXPECT_TRUE (page.muteButton.getToggleState()) << "before setup it toggles a value of its own";
    holder.shouldMuteInput = false;

    page.setup (holder.deviceManager, holder.getNumInputChannels(), holder.getNumOutputChannels(), holder.shouldMuteInput);
    EXPECT_FALSE (page.muteButton.getToggleState());
    holder.shouldMuteInput = true;
    EXPECT_TRUE (page.muteButton.getToggleState());
    click (page.muteButton);
    EXPECT_FALSE ((bool) holder.shouldMuteInput.getValue());
    // The atomic flag is a separate copy of the setting, so it is checked beside the Value the
    // button writes to.
    EXPECT_FALSE (holder.muteInput.load()) << "the audio callback hands the device input through again";

    // A second setup replaces the selector; the old one leaves the page, the binding stays.
    auto* first = page.deviceSelector.get();
    // A SafePointer turns null when its component is deleted, which shows that the old selector is
    // destroyed and not just taken off the page.
    juce::Component::SafePointer<juce::Component> firstWatch (first);
    page.setup (holder.deviceManager, holder.getNumInputChannels(), holder.getNumOutputChannels(), holder.shouldMuteInput);
    EXPECT_EQ (firstWatch.getComponent(), nullptr);
    // Button, caption and one selector; an old selector left behind would make four.
    EXPECT_EQ (page.getNumChildComponents(), 3);
    EXPECT_EQ (page.deviceSelector->getParentComponent(), &page);
    click (page.muteButton);
    EXPECT_TRUE ((bool) holder.shouldMuteInput.getValue());
}

TEST (InOutPage, MuteButtonShowsItsState)
{
    QVStandaloneInOutSettingsComponent page;
    page.setBoundsFloat (0.0f, 0.0f, 800.0f, 600.0f);
    EXPECT_EQ (page.muteButton.getName(), "Mute");
    EXPECT_EQ (page.muteButton.getHelpText(), "Mutes output to prevent feedback loop if I/O is not set up properly.");

    const auto off = uitest::paintToImage (page.muteButton);
    click (page.muteButton);
    const auto on = uitest::paintToImage (page.muteButton);
    // Taken near the left edge at about half the button's height, to read the background and not
    // the text.
    EXPECT_EQ (off.getPixelAt (4, 20), juce::Colour (0xFF414141));
    // "Mute on" and "Mute off" differ in their text only.
    int differing = 0;
    // The button keeps its size between the two pictures, so the coordinates of one are valid in
    // the other.
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            differing += off.getPixelAt (x, y) != on.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20);
}
