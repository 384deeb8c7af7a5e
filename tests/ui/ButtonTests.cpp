/*
 * Drives the picture switches and buttons with made-up mouse events and checks their toggle state,
 * their value and single pixels of what they paint. Expected colours come from the corner pixel of
 * the same pictures the widgets draw, blended by a small src-over calculation where two pictures
 * overlap. That works as long as a picture has the same colour at its corner as at the sampled
 * point. Some tests go on from the state an earlier step left behind, so their steps can't be
 * reordered freely.
 */
#include "modules/QV_core/ui/Buttons.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using Switch = BypassButton<TonedialColors>;
using PowerSwitch = FadeableBypassButton<TonedialColors>;

const ModifierKeys left (ModifierKeys::leftButtonModifier);
const ModifierKeys ctrlLeft (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier);

/** Presses at `from`, drags through `path` and releases at its end, as one gesture. */
void gesture (juce::Component& c, ModifierKeys mods, juce::Point<float> from, std::initializer_list<juce::Point<float>> path = {})
{
    // The last argument is the point where the press began; it stays `from` for the whole gesture,
    // so a widget can measure how far the pointer has moved.
    c.mouseDown (uitest::mouseEventOn (c, from, mods, from));
    auto at = from;
    for (auto p : path)
        c.mouseDrag (uitest::mouseEventOn (c, at = p, mods, from));
    // With an empty path `at` is still `from`, which makes the gesture a plain click.
    c.mouseUp (uitest::mouseEventOn (c, at, mods, from));
}

// Reads the corner pixel, which stands for the whole picture in the comparisons below.
juce::Colour colourOf (const char* identifier)
{
    return getImageFromAssets (juce::String (identifier)).getPixelAt (0, 0);
}

/** src-over of two unpremultiplied colours, the overlay at an extra opacity. */
juce::Colour over (juce::Colour base, juce::Colour overlay, float opacity)
{
    // With an opaque base, an opaque overlay and opacity 0.5, a is 0.5 and b is 1, so outA is 1
    // and each channel is the mean of the two. outA is also the divisor, so the base or the scaled
    // overlay must have some alpha.
    const float a = overlay.getFloatAlpha() * opacity, b = base.getFloatAlpha();
    const float outA = a + b * (1.0f - a);
    const auto mix = [&] (float o, float s) { return (o * a + s * b * (1.0f - a)) / outA; };
    return juce::Colour::fromFloatRGBA (mix (overlay.getFloatRed(), base.getFloatRed()), mix (overlay.getFloatGreen(), base.getFloatGreen()),
                                        mix (overlay.getFloatBlue(), base.getFloatBlue()), outA);
}

// Allows 3 of 255 steps per channel, because painting rounds to 8 bits at each blend while the
// expected colour is worked out in floats.
void expectNear (juce::Colour actual, juce::Colour expected)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 3) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 3) << actual.toString() << " vs " << expected.toString();
}

// Gives a widget a visible place in a parent for tests that send it mouse events. The parent does
// not own the widget, which stays the caller's local variable.
struct Placed
{
    explicit Placed (juce::Component& c)
    {
        parent.setSize (300, 300);
        parent.addAndMakeVisible (c);
    }
    juce::Component parent;
};
} // namespace

TEST (PictureSwitch, CtrlSuppressesAPressButADragStillSets)
{
    Switch button ("PowerSwitchOn_png", "PowerSwitchOff_png");
    Placed placed (button);
    button.setBoundsFloat (10.0f, 10.0f, 116.0f, 145.75f);
    int extra = 0;
    button.onMouseDownExtra = [&extra] { ++extra; };

    gesture (button, left, { 50, 50 });
    EXPECT_TRUE (button.getToggleState()) << "a plain click toggles";

    gesture (button, ctrlLeft, { 50, 50 });
    EXPECT_TRUE (button.getToggleState()) << "ctrl alone suppresses the click";
    // The extra callback ran for both presses, so ctrl holds back the toggle but not this
    // callback.
    EXPECT_EQ (extra, 2);

    // The height is 145.75, so the middle line lies at 72.875 and y = 120 is below it. The drag
    // sets the state from the position, and the release must not toggle it back on.
    gesture (button, ctrlLeft, { 50, 20 }, { { 50, 120 } });
    EXPECT_FALSE (button.getToggleState()) << "dragged below the middle line with ctrl held";
}

TEST (PictureSwitch, ADragFollowsThePointerAndItsReleaseNeverToggles)
{
    struct Case
    {
        // An initializer_list only points at its elements. They live as long as `cases`, so a Case
        // must not be kept beyond it.
        std::initializer_list<juce::Point<float>> path;
        bool start, end;
    };
    // The middle line lies at 72.875 (half of 145.75).
    const Case cases[] = {
        { { { 50, 120 }, { 50, 20 } }, false, true }, // down then back up within one drag ends on
        { { { 50, 20 }, { 50, 130 } }, true, false },
        { { { 50, 72 } }, false, true },
        { { { 50, 73 } }, true, false },
        { { { 50, 20 } }, true, true }, // already on: the release must not toggle it off
    };
    for (const auto& c : cases)
    {
        // A new button for each case, so that no drag state is carried over from the one before.
        UnidialImageToggleButton<TonedialColors> button ("Switch1_Up_jpg", "Switch1_Down_jpg");
        Placed placed (button);
        button.setBoundsFloat (0.0f, 0.0f, 116.0f, 145.75f);
        button.setToggleState (c.start, juce::dontSendNotification);
        // In the third case the button starts off and the drag to y = 72, just above 72.875, turns
        // it on. If the release toggled as well, it would end off and the check would fail. A drag
        // to y = 73 falls on the other side of the line.
        gesture (button, left, { 50, 60 }, c.path);
        EXPECT_EQ (button.getToggleState(), c.end);
    }
}

TEST (PowerSwitch, TheLampFadesBetweenItsPictures)
{
    PowerSwitch power ("PowerSwitchOn_png", "PowerSwitchOff_png", "PowerSwitchOnOff_png", "PowerSwitchOffOn_png");
    power.setBoundsFloat (0.0f, 0.0f, 116.0f, 145.75f);
    // The loop further down indexes all four pictures, so a missing one has to stop the test here.
    ASSERT_EQ (power.normalImages.size(), 4);

    const auto on = colourOf ("PowerSwitchOn_png"), off = colourOf ("PowerSwitchOff_png");
    const auto onUnlit = colourOf ("PowerSwitchOnOff_png"), offLit = colourOf ("PowerSwitchOffOn_png");
    for (float alpha : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (alpha);
        power.fadeAlpha = alpha;
        power.setToggleState (false, juce::dontSendNotification);
        // The unlit picture is the base and the lit one lies over it at fadeAlpha: 0 shows the
        // unlit picture alone, 1 puts the lit one on at full strength.
        expectNear (uitest::paintToImage (power).getPixelAt (58, 72), over (off, offLit, alpha));
        // When on, the base is the third picture and the overlay the first; when off, they are the
        // second and the fourth.
        power.setToggleState (true, juce::dontSendNotification);
        expectNear (uitest::paintToImage (power).getPixelAt (58, 72), over (onUnlit, on, alpha));
    }

    // The display-scaled pictures, blitted at the origin, follow the same table.
    for (int i = 0; i < 4; ++i)
    {
        // Small swatches in the order of normalImages, so that index i means the same picture in
        // both lists.
        juce::Image small (juce::Image::ARGB, 20, 20, true);
        small.clear (small.getBounds(), power.normalImages[i]->getPixelAt (0, 0));
        power.resampledImages.add (new juce::Image (small));
    }
    // The resampled pictures are painted once the retina flag is off and resampling is reported as
    // finished.
    power.setIsRetina (false);
    power.setResamplingFinished (true);
    power.fadeAlpha = 0.5f;
    const auto image = uitest::paintToImage (power);
    // The loop above left the switch on, hence the pair onUnlit and on.
    expectNear (image.getPixelAt (10, 10), over (onUnlit, on, 0.5f));
    // A resampled picture is drawn 1:1, so nothing lies beyond its 20 x 20 pixels. A stretched one
    // would cover this point.
    EXPECT_TRUE (image.getPixelAt (40, 40).isTransparent());
}

TEST (PictureSwitch, BypassPicturesKeepTheirAspectAtTheTop)
{
    Switch button ("PowerSwitchOn_png", "PowerSwitchOff_png");
    button.setBoundsFloat (0.0f, 0.0f, 200.0f, 200.0f); // wider than the 464 x 583 picture
    button.setToggleState (true, juce::dontSendNotification);
    // The height limits the size: 200 * 464 / 583 gives a width of about 159, which leaves about
    // 20 empty pixels on either side. So x = 5 is outside the picture and x = 30 inside.
    const auto image = uitest::paintToImage (button);
    expectNear (image.getPixelAt (100, 2), colourOf ("PowerSwitchOn_png"));
    EXPECT_TRUE (image.getPixelAt (5, 100).isTransparent()) << "centred across, not stretched";
    EXPECT_FALSE (image.getPixelAt (30, 100).isTransparent());
}

TEST (ComponentFactory, BuildsAFreshSwitchEachCall)
{
    using Silver = SilverSwitchButton<TonedialColors>;
    // The factory keeps the two names and builds a switch from them on each create(). It is used
    // through its interface, as a caller that doesn't know the argument types would.
    std::shared_ptr<IComponentFactory<Silver>> factory =
        std::make_shared<ComponentFactory<Silver, juce::String, juce::String>> ("Switch1_Up_jpg", "Switch1_Down_jpg");

    auto a = factory->create();
    auto b = factory->create();
    ASSERT_NE (a.get(), b.get());
    ASSERT_TRUE (a->normalImages[0]->isValid());
    // The switches are separate objects but share one block of pixels, so a further switch does
    // not decode the picture again.
    EXPECT_EQ (a->normalImages[0]->getPixelData(), b->normalImages[0]->getPixelData());

    a->setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (b->getToggleState());
    a->setBoundsFloat (0.0f, 0.0f, 24.0f, 23.6f);
    expectNear (uitest::paintToImage (*a).getPixelAt (12, 12), colourOf ("Switch1_Up_jpg"));
    a->setToggleState (false, juce::dontSendNotification);
    expectNear (uitest::paintToImage (*a).getPixelAt (12, 12), colourOf ("Switch1_Down_jpg"));
}

TEST (PngToggleButton, ChoosesItsPictureByEnabledAndToggleState)
{
    const auto flat = [] (juce::Colour c) {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        image.clear (image.getBounds(), c);
        return image;
    };
    // The pictures are passed as enabled on, enabled off, disabled on, disabled off, the same
    // order as the cases below.
    PngToggleButton button ("png", flat (juce::Colours::red), flat (juce::Colours::green), flat (juce::Colours::blue), flat (juce::Colours::yellow));
    button.setBoundsFloat (0.0f, 0.0f, 60.0f, 60.0f);

    struct Case
    {
        bool enabled, on;
        juce::Colour colour;
    };
    for (const auto& c : { Case { true, true, juce::Colours::red }, Case { true, false, juce::Colours::green },
                           Case { false, true, juce::Colours::blue }, Case { false, false, juce::Colours::yellow } })
    {
        button.setEnabled (c.enabled);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = uitest::paintToImage (button);
        EXPECT_EQ (image.getPixelAt (30, 30), c.colour);
        // The 40 pixel picture leaves a margin of (60 - 40) / 2 = 10 in the 60 pixel button, so
        // (5, 5) stays empty.
        EXPECT_TRUE (image.getPixelAt (5, 5).isTransparent()) << "centred and never enlarged";
    }

    button.setUIScale (0.5);
    button.getResampledAssets();
    EXPECT_TRUE (button.resamplingFinished.load());
    // At a scale of 0.5 the 40 pixel picture becomes 20 wide.
    EXPECT_EQ (button.disabledOnImageResampled.getWidth(), 20);
    button.setIsRetina (false);
    // The last case left the button disabled and off, hence yellow. Pixel 19 is the last one of a
    // 20 pixel picture drawn from the origin.
    EXPECT_EQ (uitest::paintToImage (button).getPixelAt (19, 19), juce::Colours::yellow);
    EXPECT_TRUE (uitest::paintToImage (button).getPixelAt (30, 30).isTransparent());

    // Painting and setting the state from code don't count as a press.
    EXPECT_FALSE (button.hasBeenPressed);
    // The loop left the button disabled, so it is enabled again before the press.
    button.setEnabled (true);
    Placed placed (button);
    button.mouseDown (uitest::mouseEventOn (button, { 30, 30 }, left, { 30, 30 }));
    EXPECT_TRUE (button.hasBeenPressed);
}

TEST (FourPositionSwitch, ClicksStepRoundTurnsDoNot)
{
    const auto flat = [] (juce::Colour c) {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        image.clear (image.getBounds(), c);
        return image;
    };
    FourPositionPngSwitchKnob knob (flat (juce::Colours::red), flat (juce::Colours::green), flat (juce::Colours::blue), flat (juce::Colours::white));
    Placed placed (knob);
    knob.setBoundsFloat (0.0f, 0.0f, 100.0f, 100.0f);

    juce::Array<double> seen;
    for (int i = 0; i < 5; ++i)
    {
        // Released 2 pixels from where the press began, well under the limit of 15 (15 % of the
        // height of 100), so each release counts as a click.
        knob.mouseUp (uitest::mouseEventOn (knob, { 50, 50 }, left, { 50, 52 }));
        seen.add (knob.getValue());
    }
    // The first click leads to 2, and after 4 the value wraps round to 1.
    EXPECT_EQ (seen, juce::Array<double> ({ 2.0, 3.0, 4.0, 1.0, 2.0 }));
    EXPECT_EQ (uitest::paintToImage (knob).getPixelAt (50, 50), juce::Colours::green);

    // Here the distance is 66 - 50 = 16, just over the limit.
    knob.mouseUp (uitest::mouseEventOn (knob, { 50, 50 }, left, { 50, 66 })); // over 15 % of the height: a turn
    knob.mouseDoubleClick (uitest::mouseEventOn (knob, { 50, 50 }, left, { 50, 50 }, 2));
    knob.mouseUp (uitest::mouseEventOn (knob, { 50, 50 }, left.withFlags (ModifierKeys::altModifier), { 50, 50 }));
    // One check is enough for the three events: even three steps would go 2, 3, 4, 1 and not get
    // back to 2.
    EXPECT_EQ (knob.getValue(), 2.0);

    knob.paintEnabled = false;
    EXPECT_TRUE (uitest::paintToImage (knob).getPixelAt (50, 50).isTransparent());
}
