/*
 * Checks the meters, lamps and LEDs by painting them into an image and reading single pixels, and
 * the fade by calling its timer callback by hand, so that a step is a tick and not a stretch of
 * time. State is set straight on the components' fields, then painted or queried. Lamps and LEDs
 * mostly get pictures of one flat colour, so a pixel tells which picture was drawn. A fade is
 * started by parameterChanged, advances in timerCallback and hands each new alpha to the function
 * given at construction. Real timer ticks need a running message loop, which one test pumps on
 * purpose.
 */
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Indicators.h"
#include "UiTestHelpers.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
// The colours expected on the meter, written out as numbers instead of read from TonedialColors,
// so a changed theme colour fails here.
const juce::Colour track (0xFF444444), inactiveTrack (0xFF2A2A2A), bar (0xFFE3DCCB), clip (0xFFE43131);

// A solid 20 x 20 picture. It is smaller than the 30 x 30 lamps below, so a pixel near their far
// corner shows whether it was stretched.
juce::Image flat (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST (LevelMeter, TheBarFollowsTheLevelInDecibels)
{
    // 500 wide: e = 20, track L = 454, 0 dB fills 0.96 L = 435.84.
    struct Case
    {
        // Linear gain, not decibels: 1.0 is 0 dB and 0.001 is -60 dB, the bottom of the scale.
        float level;
        bool active, clipLit;
        std::vector<std::pair<int, juce::Colour>> pixels; // x on the middle row, and its colour
    };
    // The pixels sit close to the edges they test. At level 1.0 the bar ends at 435.84, so 434 is
    // bar and 437 is track. Pixels from 482 on lie past the track, where the clip light is drawn,
    // and stay transparent while it is unlit. An inactive meter shows its darker track alone,
    // whatever its level and clip flag say.
    const Case cases[] = {
        { 1.0f, true, false, { { 20, bar }, { 434, bar }, { 437, track }, { 452, track }, { 490, juce::Colour() } } },
        { 1.0f, true, true, { { 434, bar }, { 440, track }, { 482, clip }, { 498, clip } } },
        { 0.001f, true, false, { { 20, track }, { 250, track } } },
        { 0.0f, true, false, { { 20, track }, { 450, track } } },
        { 1.0f, false, true, { { 20, inactiveTrack }, { 434, inactiveTrack }, { 490, juce::Colour() } } },
        { 1.4125f, true, false, { { 452, bar } } }, // +3 dB fills it all
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.level) + (c.active ? " active" : " inactive") + (c.clipLit ? " clip" : ""));
        LevelMeter<TonedialColors> meter (true);
        meter.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f);
        meter.meterLevel = c.level;
        meter.isActive = c.active;
        meter.clipLit = c.clipLit;
        const auto image = uitest::paintToImage (meter);
        for (const auto& [x, colour] : c.pixels)
            EXPECT_EQ (image.getPixelAt (x, 10), colour) << "at x " << x;
    }

    // The fraction of the track that is filled: 0 dB gives 0.96, which leaves headroom above it,
    // and -60 dB gives 0. A negative level, which has no logarithm, also gives 0.
    EXPECT_FLOAT_EQ (qv::meterFraction (1.0f), 0.96f);
    EXPECT_FLOAT_EQ (qv::meterFraction (0.001f), 0.0f);
    EXPECT_FLOAT_EQ (qv::meterFraction (-1.0f), 0.0f);

    // Built with false, the meter paints its bar but no track: at 0.1, or -20 dB, the bar ends
    // before x 400 and nothing lies behind it.
    LevelMeter<TonedialColors> bare (false);
    bare.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f);
    bare.meterLevel = 0.1f;
    const auto image = uitest::paintToImage (bare);
    EXPECT_TRUE (image.getPixelAt (400, 10).isTransparent());
    EXPECT_EQ (image.getPixelAt (20, 10), bar);
}

// A meter is repainted only when what it draws moved: the bar's end by a 256th of a pixel or more, the clip
// light, the active state or the glow. Below -60 dB, or by less than the renderer resolves, it costs nothing.
TEST (LevelMeter, RepaintsOnlyWhenWhatItDrawsMoves)
{
    LevelMeter<TonedialColors> meter (true);
    meter.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f); // track 454 pixels
    meter.meterLevel = 0.5f;
    // The first call reports a change and remembers the state it saw, which is what the following
    // calls are compared with.
    ASSERT_TRUE (meter.repaintIfChanged());
    EXPECT_FALSE (meter.repaintIfChanged()) << "nothing moved";

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool repaints;
    };
    // The cases run in this order on one meter, and each starts from the state the one before left
    // behind. "Decaying further" expects no repaint only because the level is already below -60
    // dB, and "a level while off" only because the meter was switched off just before. Moving a
    // case can change its expected answer. As sizes, 0.5 to 0.495 is about 0.09 dB, and 0.0009 is
    // about -60.9 dB.
    const Case cases[] = {
        { "a 1 % lower level moves the bar", [&] { meter.meterLevel = 0.495f; }, true },
        { "a change far below a 256th of a pixel", [&] { meter.meterLevel = std::nextafter (meter.meterLevel, 1.0f); }, false },
        { "the clip light", [&] { meter.clipLit = true; }, true },
        { "the clip hold count alone", [&] { meter.clipHoldCount = 12; }, false },
        { "the clip light off", [&] { meter.clipLit = false; }, true },
        { "below -60 dB", [&] { meter.meterLevel = 0.0009f; }, true },
        { "decaying further below -60 dB", [&] { meter.meterLevel *= 0.95f; }, false },
        { "silence after that", [&] { meter.meterLevel = 0.0f; }, false },
        { "switched off", [&] { meter.isActive = false; }, true },
        { "a level while off", [&] { meter.meterLevel = 0.8f; }, false },
        { "switched on with that level", [&] { meter.isActive = true; }, true },
        { "the glow", [&] { meter.drawGlow = true; }, true },
        { "resized", [&] { meter.setBoundsFloat (0.0f, 0.0f, 400.0f, 20.0f); }, true },
    };
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_EQ (meter.repaintIfChanged(), c.repaints) << c.what;
        // Asking twice shows that the first call took over the new state; otherwise one change
        // would be reported again and again.
        EXPECT_FALSE (meter.repaintIfChanged()) << c.what << ", asked again";
    }
}

TEST (LevelMeter, TheGlowIsGreenFadingOut)
{
    LevelMeter<TonedialColors> meter (false);
    meter.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f);
    meter.drawGlow = true;
    const auto image = uitest::paintToImage (meter);
    // Centre at 0.17 L = 77.2, outer stop at 0.83 L = 376.8: half way, at 227, the 0.65 stop.
    const auto middle = image.getPixelAt (227, 10);
    // The 0.65 stop gives 0.65 x 255 = 165.75, hence 166. The tolerance of 3 leaves room for
    // rounding in the gradient and in the stored colour.
    EXPECT_NEAR (middle.getAlpha(), 166, 3);
    EXPECT_NEAR (middle.getGreen(), 0xC8, 3);
    EXPECT_NEAR (middle.getRed(), 0x13, 3);
    // Just right of the centre at 77.2 the glow is still almost clear, and at 70, left of it,
    // nothing is drawn.
    EXPECT_LT (image.getPixelAt (80, 10).getAlpha(), 10);
    EXPECT_TRUE (image.getPixelAt (70, 10).isTransparent());
}

TEST (PedalLamp, DrawsItsPictureForTheStateOrNothing)
{
    // The two lamps are opposites: `single` has both flags off and no off picture, `both` has both
    // flags on and a blue off picture.
    PedalLampIndicator single (flat (juce::Colours::red), false, false, {});
    PedalLampIndicator both (flat (juce::Colours::red), true, true, flat (juce::Colours::blue));
    for (auto* lamp : { &single, &both })
        lamp->setBoundsFloat (0.0f, 0.0f, 30.0f, 30.0f);

    // Both lamps start unlit. Without an off picture the area stays transparent.
    EXPECT_TRUE (uitest::paintToImage (single).getPixelAt (15, 15).isTransparent());
    EXPECT_EQ (uitest::paintToImage (both).getPixelAt (15, 15), juce::Colours::blue);
    single.isLampOn = both.isLampOn = true;
    EXPECT_EQ (uitest::paintToImage (single).getPixelAt (15, 15), juce::Colours::red);
    EXPECT_EQ (uitest::paintToImage (both).getPixelAt (28, 28), juce::Colours::red) << "stretched into the bounds";

    int clicks = 0;
    // Both lamps get the same callback and counter, so the count has to be read after each press.
    single.onClick = both.onClick = [&clicks] { ++clicks; };
    const auto press = [] (juce::Component& c) { c.mouseDown (uitest::mouseEventOn (c, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 })); };
    press (single);
    // This lamp ignores the press although onClick is set.
    EXPECT_EQ (clicks, 0);
    press (both);
    // The press alone counts as the click; no release is sent.
    EXPECT_EQ (clicks, 1);

    // The product's off picture is absent: the lookup gives an invalid picture and the lamp draws nothing.
    PedalLampIndicator product (getImageFromAssets ("PedalLampOn_png"), true, false, getImageFromAssets ("PedalLampOff"));
    // A tenth of the picture's 252 x 225, which puts (12, 11) near the middle of the lamp.
    product.setBoundsFloat (0.0f, 0.0f, 25.2f, 22.5f);
    EXPECT_TRUE (uitest::paintToImage (product).getPixelAt (12, 11).isTransparent());
}

TEST (BypassLed, NeverTakesTheMouse)
{
    juce::Component parent;
    parent.setSize (100, 100);
    // A JUCE component starts out invisible, and getComponentAt finds nothing in an invisible
    // parent, so without this the lookup below would give null.
    parent.setVisible (true);
    BypassLed led ("Lamp_0000_png", "Lamp_0001_png", "Lamp_0002_png");
    parent.addAndMakeVisible (led);
    led.setBoundsFloat (10.0f, 10.0f, 50.0f, 50.0f);
    // The LED covers 10 to 60 in both directions, so (30, 30) is well inside it, yet the parent is
    // the one found.
    EXPECT_EQ (parent.getComponentAt (30, 30), &parent);
    // The entry for a missing picture exists and holds an invalid image, so it can be
    // dereferenced.
    EXPECT_FALSE (led.normalImages[0]->isValid()) << "not among this product's pictures";

    BypassLed drawn (flat (juce::Colours::red), flat (juce::Colours::green), flat (juce::Colours::blue));
    drawn.setBoundsFloat (0.0f, 0.0f, 10.0f, 10.0f);
    // The frame is an index into the pictures in constructor order, so 2 is the third one, blue.
    drawn.currentFrame = 2;
    EXPECT_EQ (uitest::paintToImage (drawn).getPixelAt (5, 5), juce::Colours::blue);
}

TEST (BackgroundLed, IsCentredAndNeverEnlarged)
{
    BackgroundLEDIndicator led ("PedalLampOn_png"); // 252 x 225
    led.setBoundsFloat (0.0f, 0.0f, 400.0f, 400.0f);
    const auto image = uitest::paintToImage (led);
    // At its own size the picture is centred in 400: (400 - 252) / 2 = 74, so it spans x 74 to
    // 326. That leaves 60 outside and 80 inside; an enlarged picture would cover 60 too.
    EXPECT_FALSE (image.getPixelAt (200, 200).isTransparent());
    EXPECT_TRUE (image.getPixelAt (60, 200).isTransparent());
    EXPECT_FALSE (image.getPixelAt (80, 200).isTransparent());

    BackgroundLedOn product;
    EXPECT_FALSE (product.normalImages[0]->isValid());
}

TEST (FadeAnimation, RampsAfterADelayAndReversesFromWhereItIs)
{
    juce::AudioParameterBool parameter ({ "on", 1 }, "On", false);
    juce::Array<float> reports;
    FadeAnimation fade (&parameter, [&reports] (float alpha) { reports.add (alpha); });
    fade.stopTimer(); // ticks are driven by hand below
    // Construction reports the alpha for the parameter's current value once, so the owner starts
    // in the right state without a fade.
    EXPECT_EQ (reports, juce::Array<float> ({ 0.0f }));
    reports.clear();

    fade.parameterChanged (1.0f);
    // Of the ten ticks the first five are the delay and report nothing; the other five raise the
    // step from 1 to 5, each reported as step / 32.
    for (int i = 0; i < 10; ++i)
        fade.timerCallback();
    EXPECT_EQ (reports, juce::Array<float> ({ 1 / 32.0f, 2 / 32.0f, 3 / 32.0f, 4 / 32.0f, 5 / 32.0f }));

    reports.clear();
    // Reversed in the middle of a fade, it goes on from step 5, and the very next tick reports 4 /
    // 32.
    fade.parameterChanged (0.0f);
    fade.timerCallback();
    EXPECT_EQ (reports, juce::Array<float> ({ 4 / 32.0f })) << "no second delay";
    // Four of these ticks bring the step from 4 to 0 and end the fade. The remaining six must do
    // nothing, which is why there are five reports in all.
    for (int i = 0; i < 10; ++i)
        fade.timerCallback();
    EXPECT_FALSE (fade.isFading);
    EXPECT_EQ (fade.fadeStep, 0);
    EXPECT_EQ (reports.size(), 5);
    EXPECT_EQ (reports.getLast(), 0.0f);

    // A full rise takes 5 + 32 ticks and ends with 1.0.
    reports.clear();
    fade.parameterChanged (1.0f);
    for (int i = 0; i < 37; ++i)
        fade.timerCallback();
    EXPECT_FALSE (fade.isFading);
    EXPECT_EQ (fade.fadeStep, 32);
    EXPECT_EQ (reports.size(), 32);
    EXPECT_EQ (reports.getLast(), 1.0f);

    // A trigger toward the end it holds steps one beyond, reports 1.0 and ends; the fall then takes 33.
    reports.clear();
    fade.parameterChanged (1.0f);
    for (int i = 0; i < 6; ++i)
        fade.timerCallback();
    EXPECT_EQ (fade.fadeStep, 33);
    EXPECT_EQ (reports, juce::Array<float> ({ 1.0f }));
    fade.parameterChanged (0.0f);
    int ticks = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test.
    while (fade.isFading && ticks < 100)
    {
        fade.timerCallback();
        ++ticks;
    }
    // The fade had ended before this trigger, so the five ticks of delay apply again, followed by
    // 33 steps from 33 down to 0.
    EXPECT_EQ (ticks, 5 + 33);
}

TEST (FadeAnimation, FollowsItsParameterOnTheMessageThread)
{
    juce::AudioParameterBool parameter ({ "on", 1 }, "On", true);
    float last = -1.0f;
    FadeAnimation fade (&parameter, [&last] (float alpha) { last = alpha; });
    // A parameter that is already on starts the fade at its upper end, with alpha 1.0 and step 32.
    EXPECT_EQ (last, 1.0f);
    EXPECT_EQ (fade.fadeStep, 32);

    parameter.setValueNotifyingHost (0.0f);
    // The change arrives through the message loop, so it must be pumped. The condition holds at
    // any later moment: during the delay isFading is true while the step is still 32, and after
    // that the step is below 32, even if the fade has already finished.
    testwait::pumpUntil ([&] { return ! fade.fadingIn && (fade.isFading || fade.fadeStep < 32); });
    EXPECT_FALSE (fade.fadingIn);
    EXPECT_TRUE (fade.isFading || fade.fadeStep < 32);

    // A null parameter is allowed; the fade then rests at step 0.
    FadeAnimation without (nullptr, [&last] (float alpha) { last = alpha; });
    EXPECT_EQ (without.fadeStep, 0);
}

// The fade's timer ticks only while a fade is under way.
TEST (FadeAnimation, TicksOnlyWhileFading)
{
    juce::AudioParameterBool parameter ({ "on", 1 }, "On", false);
    FadeAnimation fade (&parameter, [] (float) {});
    EXPECT_FALSE (fade.isTimerRunning()) << "settled at construction";

    fade.parameterChanged (1.0f);
    ASSERT_TRUE (fade.isTimerRunning());
    // Integer division gives 33 ms, so a full fade of 37 ticks lasts about 1.2 seconds.
    EXPECT_EQ (fade.getTimerInterval(), 1000 / 30);
    int ticks = 0;
    // The message loop does not run during this loop, so the ticks made by hand are the only ones.
    // The callback itself stops the timer, which ends the loop; 100 is just a bound.
    for (; ticks < 100 && fade.isTimerRunning(); ++ticks)
        fade.timerCallback();
    EXPECT_EQ (ticks, 5 + 32) << "the delay and the ramp, then it stops";
    EXPECT_FALSE (fade.isFading);

    FadeAnimation without (nullptr, [] (float) {});
    EXPECT_FALSE (without.isTimerRunning());
}
