/*
 * Covers the film-strip knobs, the frames they draw and the value popup that knobs and sliders
 * share. A knob turns its value's proportion of the range into a frame number and draws that
 * frame, either decoded through the image cache or scaled from a set shared by knobs of the same
 * strip and scale, which a background worker completes. The popup tests put a control and its
 * label into one parent and send mouse events by hand. Hover and hide delays are JUCE timers, so
 * they pass only while the message loop is pumped. Whether popups show is a static flag per class,
 * so a test that clears it must set it again.
 */
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Knobs.h"
#include "modules/QV_core/ui/ResamplingThread.h"
#include "modules/QV_core/ui/Sliders.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>
#include "common/WaitFor.h"

namespace
{
using juce::ModifierKeys;

const ModifierKeys left (ModifierKeys::leftButtonModifier);
const ModifierKeys altLeft (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier);
// On Linux and Windows JUCE's commandModifier is the same bit as ctrlModifier, so there this is
// simply ctrl with the left button.
const ModifierKeys ctrlCommandLeft (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier | ModifierKeys::commandModifier);

// Keeps the message loop going for the given time so that timers can fire; sleeping would leave
// them all waiting.
void runLoop (int ms)
{
    testwait::pumpAndDrain (ms);
}

/** A control with its value popup as a sibling in one parent, as the editors build them. */
template <typename Control>
struct WithPopup
{
    template <typename... Args>
    explicit WithPopup (Args&&... args) : control (std::forward<Args> (args)...)
    {
        parent.setSize (600, 400);
        parent.addAndMakeVisible (control);
        // Added without being made visible, so when the label shows later, the control has shown
        // it.
        parent.addChildComponent (label);
        control.setRange (0.0, 10.0);
        // The label is a sibling, so its position is worked out in the parent's coordinates; this
        // origin enters into the bounds expected in the hover test.
        control.setBoundsFloat (100.0f, 200.0f, 80.0f, 80.0f);
        label.labelWidth = 44.0f;
        label.labelHeight = 25.0f;
        label.labelLift = 5.0f;
        label.numDecimals = 1;
        control.valueLabel = &label;
    }

    void press (ModifierKeys mods, juce::Point<float> at = { 40, 40 })
    {
        control.mouseDown (uitest::mouseEventOn (control, at, mods, at));
        // Later drags and releases pass this on as the point where the button went down. Without a
        // press before them it is (0, 0).
        downAt = at;
    }
    void drag (ModifierKeys mods, juce::Point<float> to) { control.mouseDrag (uitest::mouseEventOn (control, to, mods, downAt)); }
    void release (ModifierKeys mods, juce::Point<float> at) { control.mouseUp (uitest::mouseEventOn (control, at, mods, downAt)); }
    void enter() { control.mouseEnter (uitest::mouseEventOn (control, { 40, 40 }, {}, { 40, 40 })); }
    // The position lies outside the 80 x 80 control.
    void exit() { control.mouseExit (uitest::mouseEventOn (control, { 300, 300 }, {}, { 300, 300 })); }

    // Declared first and so destroyed last: the control and the label leave a parent that still
    // exists.
    juce::Component parent;
    Control control;
    QVSliderValueLabel label { juce::Colours::white, juce::Colours::black, juce::Colours::grey, 0.5f };
    juce::Point<float> downAt;
};

// One corner pixel stands for the whole frame, since the tests compare it with the centre of the
// painted knob. That works only with strips whose frames are each a single flat colour.
juce::Colour frameColour (const juce::String& prefix, int frame)
{
    return getKnobDialImageFromAssetsForNo (frame, prefix.toStdString()).getPixelAt (0, 0);
}
} // namespace

TEST (FilmStripKnob, TheValueChoosesTheFrameByItsProportion)
{
    struct Case
    {
        double value;
        int frame;
    };
    // The frame is the proportion times 126, rounded down: 9.99 of 10 gives 125.87 and so frame
    // 125. Only the very end of the range reaches 126.
    const Case cases[] = { { 0.0, 0 }, { 5.0, 63 }, { 9.99, 125 }, { 10.0, 126 } };

    MainKnob knob ("DialWithRef0", 126);
    knob.setRange (0.0, 10.0);
    knob.setBoundsFloat (0.0f, 0.0f, 58.8f, 54.6f);
    // The constructor takes the highest frame number, not the count, so 126 means 127 pictures.
    ASSERT_EQ (knob.normalImages.size(), 127);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (FloatPrecisionMinimalSlider().getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value);
        EXPECT_EQ (knob.currentFrame(), c.frame);
        EXPECT_EQ (uitest::paintToImage (knob).getPixelAt (29, 27), frameColour ("DialWithRef0", c.frame));
    }

    // Skew moves the frames with the skewed proportion: 2.5 of 10 at skew 0.5 is half way.
    knob.setSkewFactor (0.5);
    knob.setValue (2.5);
    // The proportion is 0.25 to the power 0.5, which is 0.5, and half of 126 is 63. Without the
    // skew it would be frame 31.
    EXPECT_EQ (knob.currentFrame(), 63);
}

TEST (FilmStripKnob, ResampledFramesAreBlittedAndMissingFramesDrawNothing)
{
    MainKnob knob ("dial1_0", 3);
    knob.setRange (0.0, 1.0);
    knob.setBoundsFloat (0.0f, 0.0f, 32.4f, 32.4f);
    knob.setValue (1.0);

    // This picture is clear; the one filled with red is `tiny`. It goes in at index 3, the frame
    // for value 1.0, so red pixels show that exactly this frame was drawn. Being 10 x 10 on a
    // 32-pixel knob, it also shows any stretching.
    const auto red = juce::Image (juce::Image::ARGB, 32, 32, true);
    juce::Image tiny (juce::Image::ARGB, 10, 10, true);
    tiny.clear (tiny.getBounds(), juce::Colours::red);
    for (int i = 0; i < 4; ++i)
        knob.resampledImages.add (new juce::Image (i == 3 ? tiny : red));
    // The frames put in by hand are to be drawn, so the knob is told that the display is not
    // retina and that resampling is done.
    knob.setIsRetina (false);
    knob.setResamplingFinished (true);

    auto painted = uitest::paintToImage (knob);
    EXPECT_EQ (painted.getPixelAt (5, 5), juce::Colours::red);
    EXPECT_TRUE (painted.getPixelAt (15, 15).isTransparent()) << "drawn 1:1 at the origin, not stretched";

    MainKnob past ("dial1_0", 130); // frames above 126 do not exist
    past.setRange (0.0, 1.0);
    past.setBoundsFloat (0.0f, 0.0f, 32.4f, 32.4f);
    past.setValue (1.0);
    // The entry for frame 130 exists but holds an invalid picture, and painting it leaves the knob
    // transparent.
    EXPECT_FALSE (past.normalImages[130]->isValid());
    EXPECT_TRUE (uitest::paintToImage (past).getPixelAt (16, 16).isTransparent());
}

TEST (FilmStripKnob, KeysSetTheValueDirectly)
{
    struct Case
    {
        int key;
        ModifierKeys mods;
        // A negative doubleClickValue means that none is set on the knob.
        double interval, doubleClickValue, expected;
        bool handled;
    };
    // Each case starts at 5.0 in a range of 0 to 10. The page keys move by one interval, so with
    // an interval of 0 they have no step to make and the key is reported as not handled. A
    // modifier also leaves the key unhandled, so it stays free for others.
    const Case cases[] = {
        { juce::KeyPress::deleteKey, {}, 0.5, 3.0, 3.0, true },
        { juce::KeyPress::deleteKey, {}, 0.5, -1.0, 0.0, true }, // no double-click value set: JUCE's 0
        { juce::KeyPress::homeKey, {}, 0.5, -1.0, 0.0, true },
        { juce::KeyPress::endKey, {}, 0.5, -1.0, 10.0, true },
        { juce::KeyPress::pageUpKey, {}, 0.5, -1.0, 5.5, true },
        { juce::KeyPress::pageDownKey, {}, 0.5, -1.0, 4.5, true },
        { juce::KeyPress::pageUpKey, {}, 0.0, -1.0, 5.0, false },
        { juce::KeyPress::pageDownKey, {}, 0.0, -1.0, 5.0, false },
        { juce::KeyPress::homeKey, ModifierKeys::shiftModifier, 0.5, -1.0, 5.0, false },
        { juce::KeyPress::endKey, ModifierKeys::ctrlModifier, 0.5, -1.0, 5.0, false },
        { juce::KeyPress::deleteKey, ModifierKeys::altModifier, 0.5, 3.0, 5.0, false },
        { 'a', {}, 0.5, -1.0, 5.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.key, c.mods, 0).getTextDescription());
        MainKnob knob ("dial3_0", 2);
        knob.setRange (0.0, 10.0, c.interval);
        if (c.doubleClickValue >= 0.0)
            knob.setDoubleClickReturnValue (true, c.doubleClickValue);
        knob.setValue (5.0);
        int changes = 0;
        knob.onValueChangeExtra = [&changes] { ++changes; };

        EXPECT_EQ (knob.keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.handled);
        EXPECT_DOUBLE_EQ (knob.getValue(), c.expected);
        // setValue notifies asynchronously by default and the message loop does not run here, so
        // the 5.0 set above is not counted. Only a change the key announces at once reaches the
        // counter.
        EXPECT_EQ (changes, c.expected != 5.0 ? 1 : 0) << "notified synchronously";
    }
}

TEST (FilmStripKnob, FrameNamesArePaddedAndCachedUnderTheirOwnKey)
{
    struct Case
    {
        const char* prefix;
        int frame;
        const char* name;
        int width;
    };
    // The frame number is padded to three digits after the prefix: 9 becomes 009. A number of four
    // digits is kept whole, which gives a name without a picture and a width of 0.
    const Case cases[] = {
        { "DialWithRef0", 0, "DialWithRef0000_png", 588 },  { "DialWithRef0", 9, "DialWithRef0009_png", 588 },
        { "DialWithRef0", 10, "DialWithRef0010_png", 588 }, { "DialWithRef0", 100, "DialWithRef0100_png", 588 },
        { "dial2_0", 42, "dial2_0042_png", 324 },           { "DialWithRef0", 1000, "DialWithRef01000_png", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto knobKey = qv::imageCacheKey (juce::String ("KnobAsset_") + c.name, "@tonedial_assets");
        const auto image = getKnobDialImageFromAssetsForNo (c.frame, c.prefix);
        EXPECT_EQ (image.getWidth(), c.width);
        // For the missing frame both sides are null, so this also shows that nothing was cached
        // for it.
        EXPECT_EQ (juce::ImageCache::getFromHashCode (knobKey).getPixelData(), image.getPixelData());
        // The plain lookup caches under another key and may hold a decode of its own, so a colour
        // is compared here and not the storage.
        if (c.width > 0)
            EXPECT_EQ (image.getPixelAt (0, 0), getImageFromAssets (juce::String (c.name)).getPixelAt (0, 0));
    }
}

namespace
{
// Compares the contents, unlike a check for shared storage, so two images made separately can
// match. Null images never do.
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    // Rows may be padded at the end, and the padding has no defined content, so only the used
    // bytes of each line are compared.
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (FilmStripKnob, KnobsOnOnePrefixShareTheirFrames)
{
    MainKnob a ("dial1_0", 126), b ("dial1_0", 126), other ("dial2_0", 126);
    // With a range of 0 to 126 a value is its own frame number.
    for (auto* knob : { &a, &b, &other })
        knob->setRange (0.0, 126.0);

    // Decoded frames (a retina display) through the image cache, and only those drawn.
    for (int frame : { 0, 64, 126 })
    {
        a.setValue (frame);
        b.setValue (frame);
        const auto drawn = a.drawnFrame();
        ASSERT_TRUE (drawn.isValid());
        // Equal storage means one decode serves both knobs; equal colours alone would not show
        // that.
        EXPECT_EQ (drawn.getPixelData(), b.drawnFrame().getPixelData());
    }
    EXPECT_FALSE (a.normalImages[1]->isValid()) << "a frame never shown is not held";

    // Scaled frames through one set per strip and scale.
    a.useScaledFrames (0.4);
    b.useScaledFrames (0.4);
    other.useScaledFrames (0.4);
    ASSERT_NE (a.getScaledFrames(), nullptr);
    EXPECT_EQ (a.getScaledFrames(), b.getScaledFrames());
    EXPECT_NE (a.getScaledFrames(), other.getScaledFrames());
    // Scaled frames are drawn when the display is not retina, so this switches the two knobs over
    // from the decoded ones.
    for (auto* knob : { &a, &b })
        knob->setIsRetina (false);
    const auto drawn = a.drawnFrame();
    EXPECT_EQ (drawn.getPixelData(), b.drawnFrame().getPixelData());
    EXPECT_FALSE (a.normalImages[126]->isValid()) << "decoded frames are let go once the knob draws scaled ones";
}

// A knob draws the frame for its value from frames of the window's scale, each made when first drawn: the
// resizer's copy of the decoded frame. The others are made in the background; frames of a scale no knob
// uses any more are let go, and so is a set when its last knob goes.
TEST (FilmStripKnob, ScaledFramesAreMadeWhenNeededAndLetGoWithTheirScale)
{
    // Holds the worker shared with the knobs, so waiting on it waits for their frames. Declared
    // before the knob, it also outlives it.
    juce::SharedResourcePointer<qv::FilmStripWorker> worker;
    auto knob = std::make_unique<MainKnob> ("dial3_0", 126);
    knob->setRange (0.0, 1.0);
    knob->setBoundsFloat (0.0f, 0.0f, 129.6f, 129.6f);
    knob->setValue (0.5);
    knob->setIsRetina (false);

    knob->useScaledFrames (0.4);
    // A weak pointer, so the test can watch the set go without keeping it alive itself.
    std::weak_ptr<qv::FilmStripFrames> first = knob->getScaledFrames();
    ASSERT_EQ (knob->getResampledImages().size(), 127);
    // The value 0.5 selects frame 63 of 126. The decoded frame is 324 wide, and 324 x 0.4 = 129.6
    // is cut to 129.
    const auto expected = qv::resampleImage (getKnobDialImageFromAssetsForNo (63, "dial3_0"), 0.4);
    EXPECT_EQ (expected.getWidth(), 129);
    EXPECT_TRUE (sameBytes (knob->drawnFrame(), expected));
    EXPECT_EQ (uitest::paintToImage (*knob).getPixelAt (60, 60), expected.getPixelAt (60, 60));

    // The count below is final only once the worker has nothing left to do. The limit is in
    // milliseconds and generous for slow machines.
    ASSERT_TRUE (worker->waitUntilIdle (60000));
    EXPECT_EQ (knob->getScaledFrames()->numMade(), 127) << "the rest were made in the background";
    for (int frame : { 0, 1, 126 })
        EXPECT_TRUE (sameBytes (knob->getScaledFrames()->frame (frame),
                                qv::resampleImage (getKnobDialImageFromAssetsForNo (frame, "dial3_0"), 0.4)))
            << frame;

    // The worker holds a set only while it makes one of its frames.
    knob->useScaledFrames (0.5);
    EXPECT_EQ (knob->drawnFrame().getWidth(), 162);
    // The worker may still hold the old set while it finishes a frame of it, so the set can be
    // relied on to be gone only after it is idle.
    ASSERT_TRUE (worker->waitUntilIdle (60000));
    EXPECT_TRUE (first.expired()) << "the frames of the old scale are gone";
    std::weak_ptr<qv::FilmStripFrames> second = knob->getScaledFrames();
    knob->releaseFrames();
    ASSERT_TRUE (worker->waitUntilIdle (60000));
    EXPECT_TRUE (second.expired());
    EXPECT_TRUE (knob->getResampledImages().isEmpty());
    EXPECT_TRUE (knob->drawnFrame().isValid()) << "without scaled frames it draws the decoded one again";

    knob->useScaledFrames (0.4);
    second = knob->getScaledFrames();
    knob.reset();
    ASSERT_TRUE (worker->waitUntilIdle (60000));
    EXPECT_TRUE (second.expired()) << "a set goes with the last knob that holds it";
    // Asking for the same strip and scale again gives a new, empty set, which shows that no list
    // of sets had kept the old one.
    EXPECT_EQ (qv::FilmStripFrames::get ("dial3_0", 126, 0.4)->numMade(), 0);
}

TEST (KnobPopup, ShowsAfterASecondOfHoveringOnly)
{
    WithPopup<QVPopupLabelKnob> k;
    k.control.setValue (2.5);
    k.enter();
    // Hovering starts a one-second timer and shows nothing yet; its tick shows the popup, whenever a busy
    // machine lets it run.
    EXPECT_EQ (k.control.getTimerInterval(), 1000);
    EXPECT_FALSE (k.label.isVisible());
    testwait::pumpUntil ([&] { return k.label.isVisible(); });
    ASSERT_TRUE (k.label.isVisible());
    EXPECT_EQ (k.label.valueText, "2.5");
    // Centre at 44 % of the width, bottom 12 % of the height above the top, lifted by 5.
    EXPECT_EQ (k.label.getBounds(), juce::Rectangle<int> (113, 160, 45, 26));
    EXPECT_NEAR (k.label.floatBounds.getX(), 0.2f, 1e-4f);
    EXPECT_NEAR (k.label.floatBounds.getY(), 0.4f, 1e-4f);

    // The hover timer fires once; when it finds the popup up and the mouse gone, it hides it.
    EXPECT_FALSE (k.control.isTimerRunning());
    k.control.timerCallback();
    EXPECT_FALSE (k.label.isVisible());
}

TEST (KnobPopup, AnAltReleaseKeepsItUpFor400ms)
{
    WithPopup<QVPopupLabelKnob> k;
    k.press (altLeft);
    EXPECT_TRUE (k.label.isVisible());
    k.release (altLeft, { 40, 40 });
    EXPECT_TRUE (k.label.hidePending);
    k.exit();
    EXPECT_TRUE (k.label.isVisible()) << "a pending hide is not cut short by leaving";
    // The delay runs on the label's own timer, not on the control's hover timer.
    EXPECT_EQ (k.label.getTimerInterval(), 400);
    testwait::pumpUntil ([&] { return ! k.label.isVisible(); });
    EXPECT_FALSE (k.label.isVisible());
    EXPECT_FALSE (k.label.hidePending);

    k.press (left);
    EXPECT_TRUE (k.label.isVisible());
    k.release (left, { 40, 40 });
    EXPECT_FALSE (k.label.isVisible()) << "released without alt it hides at once";
}

TEST (KnobPopup, ACtrlCommandDragKeepsTheValueButThePopupFollows)
{
    WithPopup<QVPopupLabelKnob> k;
    k.control.setValue (5.0);
    k.press (ctrlCommandLeft);
    // Hidden by hand, so that it can be visible afterwards only because the drag showed it.
    k.label.setVisible (false);
    k.drag (ctrlCommandLeft, { 40, 0 });
    EXPECT_DOUBLE_EQ (k.control.getValue(), 5.0);
    EXPECT_TRUE (k.label.isVisible());
    // The trailing zero is dropped but the decimal point stays, so 5.0 reads "5.".
    EXPECT_EQ (k.label.valueText, "5.");
    k.release (ctrlCommandLeft, { 40, 0 });
    EXPECT_TRUE (k.label.isVisible()) << "a ctrl+command release does nothing at all";

    // Without the modifiers the same drag turns the knob, and the popup shows the new value.
    k.press (left);
    // Dragging up, from y 40 to y 0, raises the value.
    k.drag (left, { 40, 0 });
    EXPECT_GT (k.control.getValue(), 5.0);
    // The value reached depends on the drag sensitivity, so the expected text comes from the
    // formatter and not from a fixed string.
    EXPECT_EQ (k.label.valueText, QVSliderValueLabel::formatFloored ((float) k.control.getValue(), 1.0f, 1, true));
}

TEST (KnobPopup, WithTheClassFlagOffNoPopupShowsButTheTextFollows)
{
    WithPopup<QVPopupLabelKnob> k;
    // The flag is static and applies to all knobs of this class in the process. The checks up to
    // the line that restores it are EXPECTs, which do not leave the test early when they fail.
    QVPopupLabelKnob::shouldDisplayPopupLabels = false;
    k.press (left);
    k.drag (left, { 40, 10 });
    k.control.mouseDoubleClick (uitest::mouseEventOn (k.control, { 40, 40 }, left, { 40, 40 }, 2));
    k.control.timerCallback();
    EXPECT_FALSE (k.label.isVisible());
    k.control.setValue (7.25, juce::sendNotificationSync);
    // Digits are cut, not rounded: 7.25 reads "7.2".
    EXPECT_EQ (k.label.valueText, "7.2");
    EXPECT_TRUE (PopupLabelSlider::shouldDisplayPopupLabels) << "the sliders' flag is a separate one";
    QVPopupLabelKnob::shouldDisplayPopupLabels = true;
}

TEST (KnobPopup, AValueChangeCancelsAPendingHideAndCallsTheExtraCallback)
{
    WithPopup<QVPopupLabelKnob> k;
    int extra = 0, pressed = 0;
    k.control.onValueChangeExtra = [&extra] { ++extra; };
    k.control.additionalOnMouseDown = [&pressed] { ++pressed; };
    k.control.mouseDoubleClick (uitest::mouseEventOn (k.control, { 40, 40 }, left, { 40, 40 }, 2));
    // A double click shows the popup and arranges for it to hide by itself.
    EXPECT_TRUE (k.label.hidePending);
    k.control.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FALSE (k.label.hidePending);
    EXPECT_EQ (extra, 1);
    // Longer than the 400 ms hide delay, so a hide that was still pending would have happened by
    // now.
    runLoop (500);
    EXPECT_TRUE (k.label.isVisible());
    k.press (ctrlCommandLeft);
    EXPECT_EQ (pressed, 1) << "called on every press, the filtered ones too";
}

TEST (SliderPopup, DiffersFromTheKnobInFourWays)
{
    WithPopup<PopupLabelSlider> s;
    // Added after the label and so in front of it; otherwise the label would be frontmost from the
    // start and the check for bringing it forward would prove nothing.
    juce::Component later;
    s.parent.addAndMakeVisible (later);

    // A drag alone does not show it.
    s.drag (left, { 60, 40 });
    EXPECT_FALSE (s.label.isVisible());
    EXPECT_EQ (s.label.valueText, QVSliderValueLabel::formatFloored ((float) s.control.getValue(), 1.0f, 1, true));

    // The hover timer only ever shows it, and brings it to the front.
    s.control.timerCallback();
    EXPECT_TRUE (s.label.isVisible());
    // JUCE draws children in order, so the last index is the front.
    EXPECT_EQ (s.parent.getIndexOfChildComponent (&s.label), s.parent.getNumChildComponents() - 1);
    // A second tick leaves the popup up, where a knob's tick would hide it with the mouse gone.
    s.control.timerCallback();
    EXPECT_TRUE (s.label.isVisible());

    // Pressed, it stops the hover timer: hovering does not bring it back until the mouse re-enters.
    s.enter();
    // Entering started the hover timer; the press has to stop it, or it would show the popup again
    // after the release.
    s.press (left);
    EXPECT_FALSE (s.control.isTimerRunning());
    s.release (left, { 40, 40 });
    EXPECT_FALSE (s.label.isVisible());
    // Longer than the one-second hover delay, so a timer left running would have shown the popup
    // by now.
    runLoop (1200);
    EXPECT_FALSE (s.label.isVisible());
}
