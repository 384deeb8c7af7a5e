/*
 * Opens the amplifier's editor on a live processor and checks its layout, pointer and keyboard
 * handling, lamps, panels and accessibility texts. A Fixture sets the channel configuration before
 * it builds the editor; a test then changes a parameter or calls a component's handler, and reads
 * the outcome from the components, the parameters or the stored state. Many changes reach the
 * editor through asynchronous listeners, so the usual order is change, pump the message loop,
 * check. Calls meant to come from a host go through a second thread while the message loop keeps
 * running.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ProductEditorTestHelpers.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "product/ToneDialEditor.h"

using namespace producteditortest;

namespace
{
/** Long enough for the kit's asynchronous parameter listeners (at most 250 ms) and posted calls. */
constexpr int listenerDelayMs = 300;

// The current position and the mouse-down position are both the component's centre, with one click
// and no drag, so a release made with this event counts as a click and not as the end of a drag.
juce::MouseEvent mouseOn (juce::Component& c, juce::ModifierKeys mods = {})
{
    const juce::Point<float> centre ((float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
}

/** A press and release on a button, as the pointer would give them. */
void clickWithMouse (juce::Component& c, juce::ModifierKeys mods = {})
{
    // The handlers are called directly, without the desktop's hit test, so the component need not
    // be on screen. The enter comes first because a juce::Button accepts a release as a click only
    // if it was both hovered and pressed.
    c.mouseEnter (mouseOn (c));
    c.mouseDown (mouseOn (c, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    c.mouseUp (mouseOn (c, mods));
}

/** Runs a call on a thread of its own, as a host's thread would, while the message loop keeps going (the
    processor hands some of its work to the message thread and waits for it). */
void onHostThread (std::function<void()> call)
{
    std::atomic<bool> done { false };
    std::thread thread ([&] {
        call();
        done = true;
    });
    // Joining at once would block the message thread while the call may be waiting for it, and
    // both would hang. The flag is set after the call returns, so the loop ends when the join has
    // almost nothing left to wait for.
    while (! done)
        pumpMessages (5);
    thread.join();
}

juce::RangedAudioParameter& parameter (ToneDialProcessor& p, const char* id)
{
    // The id must exist. The expectation prints it, so a mistyped id shows by name in the log.
    auto* found = p.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

void setParameter (ToneDialProcessor& p, const char* id, float normalised)
{
    // Takes the host's 0 to 1 scale, so a switch is 0.0 or 1.0. For a value in the parameter's own
    // unit use setPlain.
    parameter (p, id).setValueNotifyingHost (normalised);
}

void setPlain (ToneDialProcessor& p, const char* id, float value)
{
    auto& param = parameter (p, id);
    // Converts from the parameter's own unit first: setPlain with "Delay-Time" and 500 means 500
    // ms, whatever that is on the 0 to 1 scale.
    param.setValueNotifyingHost (param.convertTo0to1 (value));
}

bool on (ToneDialProcessor& p, const char* id)
{
    return parameter (p, id).getValue() >= 0.5f;
}

/** The pixels that change when a component is hidden: where it draws, in the editor's coordinates,
    looked for around where it should be. */
juce::Rectangle<int> drawnArea (juce::Component& editor, juce::Component& c, juce::Rectangle<float> around)
{
    // The 20 pixel margin lets a control that draws outside its box show up as too large. Cutting
    // the window to the editor's bounds keeps the snapshot and the pixel offsets below in step.
    const auto window = around.getSmallestIntegerContainer().expanded (20).getIntersection (editor.getLocalBounds());
    const auto with = editor.createComponentSnapshot (window, true, 1.0f);
    // The component must be visible on entry, since it is left visible afterwards. If it was
    // hidden, or draws nothing, the two snapshots match and the result is an empty rectangle.
    c.setVisible (false);
    const auto without = editor.createComponentSnapshot (window, true, 1.0f);
    c.setVisible (true);

    juce::Rectangle<int> area;
    bool found = false;
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
            {
                // Snapshot pixels count from the window's corner, so the window's origin is added
                // back: pixel 5 of a window starting at x = 100 is editor pixel 105.
                const juce::Rectangle<int> pixel (window.getX() + x, window.getY() + y, 1, 1);
                area = found ? area.getUnion (pixel) : pixel;
                found = true;
            }
    return area;
}

void expectWithinAPixel (juce::Rectangle<int> drawn, juce::Rectangle<float> expected, const char* what)
{
    // Compares the four edges and not position and size, so an error in the width shows at the
    // right edge. One pixel of slack covers drawn edges being whole pixels while the expected ones
    // are fractions, such as 104.67.
    SCOPED_TRACE (what);
    EXPECT_NEAR ((float) drawn.getX(), expected.getX(), 1.0f);
    EXPECT_NEAR ((float) drawn.getY(), expected.getY(), 1.0f);
    EXPECT_NEAR ((float) drawn.getRight(), expected.getRight(), 1.0f);
    EXPECT_NEAR ((float) drawn.getBottom(), expected.getBottom(), 1.0f);
}

// One control and the place it should have. Both pointers lead to the same object, once as a
// component to hide and snapshot and once as the positioner that knows its exact, unrounded
// rectangle.
struct Box
{
    const char* name;
    juce::Component* component;
    FloatPrecisionPositioner* positioner;
    // Position and size on the 2430 pixel wide design canvas, to be scaled to the window's width
    // before comparing.
    juce::Rectangle<float> canvas;
};

struct Fixture
{
    // The configuration is set before the editor is built, so the editor starts in it. In these
    // tests 2 is the one that shows the pan knob and 0 the one without ping-pong.
    explicit Fixture (int config = 2)
    {
        setChannelConfig (*plugin, config);
        editor = std::make_unique<ToneDialEditor> (*plugin);
    }

    ToneDialProcessor& processor() { return *plugin; }

    void showBack (bool back)
    {
        processor().backPanelShown.setValue (back);
        // A juce::Value tells its listeners asynchronously, so the panels have not turned until
        // messages have run.
        pumpMessages (50);
    }

    // Declared before the editor, so it is destroyed after it: the editor refers to the processor
    // and must go first.
    ProcessorUnderTest plugin;
    std::unique_ptr<ToneDialEditor> editor;
};

std::vector<Box> frontBoxes (ToneDialEditor& e)
{
    // Rectangles are x, y, width and height on the 2430 wide canvas. The pan knob is missing
    // because its place is given in percentages and is checked separately.
    return { { "power", e.powerButton.get(), e.powerButton.get(), { 314, 597, 464, 583 } },
             { "switch 1", e.switch1.get(), e.switch1.get(), { 946, 840, 240, 236 } },
             { "switch 2", e.switch2.get(), e.switch2.get(), { 1266, 840, 252, 236 } },
             { "knob", &e.mainKnob, &e.mainKnob, { 1658, 664, 588, 546 } },
             { "sticker", &e.backPanelSticker, &e.backPanelSticker, { 1912, 1260, 462, 192 } },
             { "easter egg", &e.easterEggLamp, &e.easterEggLamp, { 2069, 1179, 92, 80 } } };
}

std::vector<Box> backBoxes (BackPanelComponent& b)
{
    // The panel covers the whole editor, so these rectangles use the same canvas as the front's.
    // The note knob is left out because it is hidden while sync is off, which is how the fixture
    // starts.
    return { { "front sticker", &b.frontPanelSticker, &b.frontPanelSticker, { 1883, 1253, 516, 222 } },
             { "reverb size", &b.reverbSizeKnob, &b.reverbSizeKnob, { 379, 1023, 324, 324 } },
             { "reverb level", &b.reverbLevelKnob, &b.reverbLevelKnob, { 379, 587, 324, 324 } },
             { "delay time", &b.delayTimeKnob, &b.delayTimeKnob, { 996, 587, 324, 324 } },
             { "feedback", &b.delayFeedbackKnob, &b.delayFeedbackKnob, { 1499, 587, 324, 324 } },
             { "delay level", &b.delayLevelKnob, &b.delayLevelKnob, { 1990, 587, 324, 324 } },
             { "sync", &b.syncToggle, &b.syncToggle, { 1049, 1129, 222, 198 } },
             { "ping-pong", &b.pingPongToggle, &b.pingPongToggle, { 1537, 1129, 222, 198 } },
             { "delay label", &b.delayLabel, &b.delayLabel, { 906, 448, 423, 135 } },
             { "reverb label", &b.reverbLabel, &b.reverbLabel, { 239, 448, 489, 135 } } };
}
} // namespace

TEST (GnarlerLayout, EveryBoxSitsOnTheDesignCanvasAtBothSizesAndDrawsThere)
{
    Fixture f;
    auto& e = *f.editor;
    // The lamp is among the boxes whose drawing is measured, so it is lit before any snapshot is
    // taken.
    e.easterEggLamp.isLampOn = true;

    for (int width : { 2430, 810 })
    {
        SCOPED_TRACE (width);
        e.setSizeWithW ((float) width);
        // Stops here if the window took another width, since the scale below is worked out from
        // the width asked for.
        ASSERT_EQ (e.getWidth(), width);
        const float scale = (float) width / 2430.0f;

        // Each box placed exactly, and drawn within a pixel of it in a screenshot (the labels draw only
        // their hover glow).
        const auto checkBoxes = [&] (const std::vector<Box>& boxes) {
            for (const auto& box : boxes)
            {
                SCOPED_TRACE (box.name);
                // At a width of 810 the scale is one third, so the power button's left edge at 314
                // is expected at 104.67.
                const auto expected = box.canvas.transformedBy (juce::AffineTransform::scale (scale));
                const auto placed = placedRect (*box.component, *box.positioner);
                EXPECT_NEAR (placed.getX(), expected.getX(), 0.02f);
                EXPECT_NEAR (placed.getY(), expected.getY(), 0.02f);
                EXPECT_NEAR (placed.getWidth(), expected.getWidth(), 0.02f);
                EXPECT_NEAR (placed.getHeight(), expected.getHeight(), 0.02f);
                if (box.component != &e.backPanel.delayLabel && box.component != &e.backPanel.reverbLabel)
                    expectWithinAPixel (drawnArea (e, *box.component, expected), expected, box.name);
            }
        };

        // Needed on the second pass, because the first one ends with the back panel showing and
        // the front controls hidden.
        f.showBack (false);
        checkBoxes (frontBoxes (e));

        // The pan knob: a square of 3.5 % of the width centred on (51 % of the width, 95.45 % of the height).
        const auto pan = placedRect (e.panKnob, e.panKnob);
        // On the 2430 by 1740 canvas 3.5 % of the width is 85.05, 51 % of it is 1239.3 and 95.45 %
        // of the height is 1660.83. At a width of 810 these become 28.35, 413.1 and 553.61.
        EXPECT_NEAR (pan.getWidth(), 85.05f * scale, 0.01f);
        EXPECT_NEAR (pan.getHeight(), 85.05f * scale, 0.01f);
        EXPECT_NEAR (pan.getCentreX(), 1239.3f * scale, 0.01f);
        EXPECT_NEAR (pan.getCentreY(), 1660.83f * scale, 0.01f);

        f.showBack (true);
        // The back boxes are compared in editor coordinates, which is right only while the panel
        // starts at the editor's corner and fills it.
        EXPECT_EQ (e.backPanel.getBounds(), e.getLocalBounds());
        checkBoxes (backBoxes (e.backPanel));
    }
}

TEST (GnarlerFrontAndBack, TheStickersTurnTheAmplifierAndAReopenedWindowShowsTheFront)
{
    Fixture f;
    auto& e = *f.editor;
    // Checks one whole side at a time: the front controls and the back panel must be in opposite
    // states, both in visibility and in being enabled, so that a hidden control cannot take keys.
    // The controls named last belong to both sides; the pan knob can be among them because the
    // fixture's default configuration shows it.
    const auto frontVisible = [&e] (bool expected) {
        for (auto* c : e.frontPanelComponents)
        {
            ASSERT_NE (c, nullptr);
            EXPECT_EQ (c->isVisible(), expected) << c->getName();
            EXPECT_EQ (c->isEnabled(), expected) << c->getName();
        }
        EXPECT_EQ (e.backPanel.isVisible(), ! expected);
        EXPECT_EQ (e.backPanel.isEnabled(), ! expected);
        for (juce::Component* c : { static_cast<juce::Component*> (&e.inputMeterL), static_cast<juce::Component*> (&e.outputMeterL),
                                    static_cast<juce::Component*> (&e.inputFader), static_cast<juce::Component*> (&e.outputFader),
                                    static_cast<juce::Component*> (&e.panKnob), static_cast<juce::Component*> (&e.menuButton) })
            EXPECT_TRUE (c->isVisible() && c->isEnabled()) << c->getName();
    };

    frontVisible (true);
    EXPECT_FALSE (e.backPanelSticker.getToggleState());

    clickWithMouse (e.backPanelSticker);
    pumpMessages (50);
    // The processor's value is what both stickers and the editor share, so it is checked along
    // with the components.
    EXPECT_TRUE ((bool) f.processor().backPanelShown.getValue());
    frontVisible (false);
    // Meters, faders and pan lie in front of the panel.
    EXPECT_GT (e.getIndexOfChildComponent (&e.inputFader), e.getIndexOfChildComponent (&e.backPanel));
    EXPECT_GT (e.getIndexOfChildComponent (&e.panKnob), e.getIndexOfChildComponent (&e.backPanel));

    // The way back is a different sticker, a child of the back panel, since the front's own is
    // hidden now.
    clickWithMouse (e.backPanel.frontPanelSticker);
    pumpMessages (50);
    EXPECT_FALSE ((bool) f.processor().backPanelShown.getValue());
    frontVisible (true);

    // Closed on the back: the next window opens on the front with the sticker off, and one click turns it.
    f.showBack (true);
    // Destroyed before the next line, which would otherwise build the new editor while the old one
    // is still open on the same processor.
    f.editor.reset();
    f.editor = std::make_unique<ToneDialEditor> (f.processor());
    pumpMessages (50);
    EXPECT_FALSE (f.editor->backPanelSticker.getToggleState());
    // The value was true when the old window closed, so the new editor itself has to put it back
    // to the front.
    EXPECT_FALSE ((bool) f.processor().backPanelShown.getValue());
    EXPECT_FALSE (f.editor->backPanel.isVisible());
    clickWithMouse (f.editor->backPanelSticker);
    pumpMessages (50);
    EXPECT_TRUE (f.editor->backPanel.isVisible());
}

TEST (GnarlerPan, ShownOnlyInMonoToStereoWithItsDirectionTexts)
{
    // Every configuration gets a fresh fixture, which tests how the editor starts. Changes while
    // it is open follow below.
    for (int config : { 0, 1, 2 })
    {
        SCOPED_TRACE (config);
        Fixture f (config);
        for (juce::Component* c : { static_cast<juce::Component*> (&f.editor->panKnob), static_cast<juce::Component*> (&f.editor->panLabel) })
        {
            EXPECT_EQ (c->isVisible(), config == 2);
            EXPECT_EQ (c->isEnabled(), config == 2);
        }
    }

    // Changed on a host thread while the window is open: followed on the message thread.
    Fixture f (2);
    // The switch goes through a thread of its own, so the editor has to carry the change over to
    // the message thread before it touches its components. The pump afterwards lets that happen.
    onHostThread ([&f] { f.processor().setMonoOn (false); });
    pumpMessages (50);
    EXPECT_FALSE (f.editor->panKnob.isVisible());
    onHostThread ([&f] { f.processor().setMonoOn (true); });
    pumpMessages (50);
    EXPECT_TRUE (f.editor->panKnob.isVisible());

    // The sign picks the side and is dropped from the text: positive is left with "<" in front,
    // negative is right with ">" behind, zero is "C". The expected numbers go through juce::String
    // so that both sides format decimals alike.
    EXPECT_EQ (ToneDialEditor::panText (0.0f), "C");
    EXPECT_EQ (ToneDialEditor::panText (12.5f), "<" + juce::String (12.5f));
    EXPECT_EQ (ToneDialEditor::panText (-100.0f), juce::String (100.0f) + ">");

    // The knob starts at +100 (left) and the popup shows the formatter's text.
    setPlain (f.processor(), "pan", -12.0f);
    pumpMessages (50);
    // No drag takes place here, so the label is handed the knob's value directly. Reading it from
    // the knob also proves that the knob followed the parameter to -12.
    f.editor->panValueLabel.setValue ((float) f.editor->panKnob.getValue());
    EXPECT_EQ (f.editor->panValueLabel.valueText, juce::String (12.0f) + ">");
}

TEST (GnarlerKeyboard, ArrowsShiftAndPageKeysStepEachKnobByItsScale)
{
    Fixture f (2);
    auto& e = *f.editor;
    auto& b = e.backPanel;
    // The back knobs are on show for this test. The main knob on the hidden front can be tested
    // too, because keyPressed is called directly and needs no focus.
    f.showBack (true);

    const juce::KeyPress up (juce::KeyPress::upKey), right (juce::KeyPress::rightKey), down (juce::KeyPress::downKey),
        left (juce::KeyPress::leftKey), pageUp (juce::KeyPress::pageUpKey), pageDown (juce::KeyPress::pageDownKey),
        shiftUp (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0),
        shiftLeft (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0),
        ctrlUp (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0);

    struct Case
    {
        juce::Component* knob;
        const char* id;
        // All in the parameter's own unit. The start leaves room for the presses below, so that no
        // step is cut short at an end of the scale: "Delay-Note" runs from 4 up to 10 and ends at
        // 1.
        double start, fine, normal, coarse;
        double clockwise; // +1: up the value; the pan knob runs from +100 down to -100
    };
    for (const auto& c : { Case { &e.mainKnob, "Amp-Gain", 4.0, 0.01, 0.1, 1.0, 1.0 },
                           Case { &b.reverbLevelKnob, "reverb", 35.0, 1.0, 1.0, 10.0, 1.0 },
                           Case { &b.reverbSizeKnob, "reverbSize", 35.0, 1.0, 1.0, 10.0, 1.0 },
                           Case { &b.delayTimeKnob, "Delay-Time", 340.0, 5.0, 10.0, 100.0, 1.0 },
                           Case { &b.delayNoteKnob, "Delay-Note", 4.0, 1.0, 1.0, 3.0, 1.0 },
                           Case { &b.delayFeedbackKnob, "Delay-Feedback", 35.0, 1.0, 1.0, 10.0, 1.0 },
                           Case { &b.delayLevelKnob, "Delay-Level", 35.0, 1.0, 1.0, 10.0, 1.0 },
                           Case { &e.panKnob, "pan", 0.0, 1.0, 2.0, 20.0, -1.0 } })
    {
        SCOPED_TRACE (c.id);
        auto& param = parameter (f.processor(), c.id);
        const auto plain = [&param] { return (double) param.convertFrom0to1 (param.getValue()); };
        setPlain (f.processor(), c.id, (float) c.start);
        pumpMessages (20);
        // The expected value is added up from this start, so a wrong start would make every later
        // check misleading.
        ASSERT_NEAR (plain(), c.start, 1e-3);

        struct Press
        {
            const juce::KeyPress* key;
            double turn; // in steps of the kind the key asks for
            // A pointer to one of the step fields of Case, so one list of presses serves all knobs
            // and each knob supplies its own step size.
            double Case::*step;
        };
        auto expected = c.start;
        for (const auto& press : { Press { &up, 1, &Case::normal }, Press { &right, 1, &Case::normal }, Press { &shiftUp, 1, &Case::fine },
                                   Press { &pageUp, 1, &Case::coarse }, Press { &down, -1, &Case::normal },
                                   Press { &left, -1, &Case::normal }, Press { &shiftLeft, -1, &Case::fine },
                                   Press { &pageDown, -1, &Case::coarse }, Press { &pageDown, -1, &Case::coarse } })
        {
            EXPECT_TRUE (c.knob->keyPressed (*press.key)) << press.key->getTextDescription();
            // For "Delay-Time" from 340: 350, 360, 365, 465, then 455, 445, 440, 340, 240. The
            // first eight presses cancel out and the last leaves one coarse step down. The pan
            // knob runs the other way: -2, -4, -5, -25, then -23, -21, -20, 0, 20.
            expected += c.clockwise * press.turn * c.*(press.step);
            EXPECT_NEAR (plain(), expected, 1e-3) << press.key->getTextDescription();
        }

        // Keys the knob leaves to the window change nothing.
        EXPECT_FALSE (c.knob->keyPressed (ctrlUp));
        EXPECT_NEAR (plain(), expected, 1e-3);
    }

    // The drive knob crosses its scale in a hundred presses, or ten pages.
    auto& gain = parameter (f.processor(), "Amp-Gain");
    setPlain (f.processor(), "Amp-Gain", 0.0f);
    pumpMessages (20);
    // A hundred steps of 0.1 make 10, and so do ten pages of 1.0. The tolerance takes up the
    // rounding that builds up over so many float additions.
    for (int i = 0; i < 100; ++i)
        e.mainKnob.keyPressed (up);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 10.0f, 1e-3f);
    for (int i = 0; i < 10; ++i)
        e.mainKnob.keyPressed (pageDown);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-3f);
    // Past the ends the keys stop there.
    e.mainKnob.keyPressed (pageDown);
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 0.0f, 1e-3f);

    // Home, End and Delete keep their places.
    e.mainKnob.keyPressed (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_NEAR (gain.convertFrom0to1 (gain.getValue()), 10.0f, 1e-3f);
}

TEST (GnarlerFxSwitch, FollowsTheEffectsAndRestoresTheRememberedOnes)
{
    Fixture f;
    auto& e = *f.editor;
    auto& p = f.processor();

    setParameter (p, "reverbOn", 0.0f);
    setParameter (p, "Delay-On", 0.0f);
    // The full listener delay is needed here, since the switch and its lamp follow the parameters
    // through the asynchronous listeners. A shorter pump could check the old state.
    pumpMessages (listenerDelayMs);
    EXPECT_FALSE (e.switch2->getToggleState());
    EXPECT_FALSE (e.pedalLamp2->isLampOn);

    // Automation from another thread: the switch follows without a click, the memory stays.
    int clicks = 0;
    // The old handler is copied into the lambda before the assignment replaces it, so the switch
    // still does its work while its clicks are counted.
    e.switch2->onClick = [&clicks, previous = e.switch2->onClick] {
        ++clicks;
        previous();
    };
    // Remembers the delay alone, the opposite of what the automation turns on. If the switch
    // reacted as though clicked, the delay would come on or the memory would change, and the
    // checks below would see it.
    p.guiState.setProperty (ProductFXSwitchState::lastDelayStateId, true, nullptr);
    p.guiState.setProperty (ProductFXSwitchState::lastReverbStateId, false, nullptr);
    onHostThread ([&p] { parameter (p, "reverbOn").setValueNotifyingHost (1.0f); });
    pumpMessages (listenerDelayMs);
    EXPECT_TRUE (e.switch2->getToggleState());
    EXPECT_TRUE (e.pedalLamp2->isLampOn);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (on (p, "Delay-On"));
    EXPECT_FALSE ((bool) p.guiState.getProperty (ProductFXSwitchState::lastReverbStateId));

    // The lamp needs the power.
    setPower (p, false);
    setParameter (p, "Delay-On", 1.0f);
    pumpMessages (listenerDelayMs);
    // The switch shows whether effects are on, whatever the power does, while the lamp needs both.
    EXPECT_TRUE (e.switch2->getToggleState());
    EXPECT_FALSE (e.pedalLamp2->isLampOn);
    setPower (p, true);
    pumpMessages (listenerDelayMs);

    // Off: both effects off. On: the remembered ones (delay alone).
    e.switch2->triggerClick();
    // triggerClick only posts the click, so nothing has changed until messages run. Both effects
    // are on at this point, so this click turns both off.
    pumpMessages (listenerDelayMs);
    EXPECT_FALSE (on (p, "reverbOn"));
    EXPECT_FALSE (on (p, "Delay-On"));
    EXPECT_FALSE (e.pedalLamp2->isLampOn);
    e.switch2->triggerClick();
    pumpMessages (listenerDelayMs);
    EXPECT_FALSE (on (p, "reverbOn"));
    EXPECT_TRUE (on (p, "Delay-On"));
    EXPECT_TRUE (e.pedalLamp2->isLampOn);

    // Nothing remembered: both.
    e.switch2->triggerClick();
    pumpMessages (50);
    // The reverb's memory has been false since the start of the test, so clearing the delay's
    // leaves nothing to restore and the switch falls back to both effects.
    p.guiState.setProperty (ProductFXSwitchState::lastDelayStateId, false, nullptr);
    e.switch2->triggerClick();
    pumpMessages (listenerDelayMs);
    EXPECT_TRUE (on (p, "reverbOn"));
    EXPECT_TRUE (on (p, "Delay-On"));
    // One for each of the four triggerClick calls. The automation and the power changes added
    // none.
    EXPECT_EQ (clicks, 4);
}

TEST (GnarlerEasterEgg, TwoClicksRestoreItAndItTravelsWithTheState)
{
    Fixture f;
    auto& tree = f.processor().additionalState;
    ASSERT_TRUE (tree.hasProperty ("goToElevenButtonState"));
    EXPECT_FALSE ((bool) tree.getProperty ("goToElevenButtonState"));

    // The press alone toggles the lamp, so no release is sent. Three presses give on, off, on, and
    // the last one leaves a true value for the saved state below.
    f.editor->easterEggLamp.mouseDown (mouseOn (f.editor->easterEggLamp));
    EXPECT_TRUE ((bool) tree.getProperty ("goToElevenButtonState"));
    EXPECT_TRUE (f.editor->easterEggLamp.isLampOn);
    f.editor->easterEggLamp.mouseDown (mouseOn (f.editor->easterEggLamp));
    EXPECT_FALSE ((bool) tree.getProperty ("goToElevenButtonState"));
    f.editor->easterEggLamp.mouseDown (mouseOn (f.editor->easterEggLamp));

    juce::MemoryBlock state;
    f.processor().getStateInformation (state);
    // A second processor with its own state, so a true value there can only have come from the
    // saved block.
    ProcessorUnderTest other;
    (*other).setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages (50);
    EXPECT_TRUE ((bool) (*other).additionalState.getProperty ("goToElevenButtonState"));
    // Built after the restore, so this checks that a new editor takes the lamp's state from the
    // processor and not from a click.
    ToneDialEditor otherEditor (*other);
    EXPECT_TRUE (otherEditor.easterEggLamp.isLampOn);
}

TEST (GnarlerBackPanel, SyncSwapsTheTimeAndNoteKnobsWithTheirTexts)
{
    Fixture f;
    auto& b = f.editor->backPanel;
    f.showBack (true);

    EXPECT_TRUE (b.delayTimeKnob.isVisible() && b.delayTimeKnob.isEnabled());
    EXPECT_FALSE (b.delayNoteKnob.isVisible() || b.delayNoteKnob.isEnabled());
    // The value label is filled by hand, as no drag does it here. Number and suffix are kept
    // apart, so they are joined for the comparison.
    b.delayTimeLabel.setValue ((float) b.delayTimeKnob.getValue());
    EXPECT_EQ (b.delayTimeLabel.valueText + b.delayTimeLabel.valueSuffix, "340 ms");

    b.syncToggle.triggerClick();
    pumpMessages (50);
    EXPECT_TRUE (on (f.processor(), "Delay-Sync"));
    // Both knobs are checked for visibility and for being enabled, since a knob that is hidden but
    // still enabled could be reached from the keyboard.
    EXPECT_FALSE (b.delayTimeKnob.isVisible() || b.delayTimeKnob.isEnabled());
    EXPECT_TRUE (b.delayNoteKnob.isVisible() && b.delayNoteKnob.isEnabled());
    b.delayNoteLabel.setValue ((float) b.delayNoteKnob.getValue());
    EXPECT_EQ (b.delayNoteLabel.valueText, "1/8D");

    // Hidden, the panel leaves both knobs disabled.
    f.showBack (false);
    // Sync is still on, so this is the knob that would be enabled if the panel showed.
    EXPECT_FALSE (b.delayNoteKnob.isEnabled());

    EXPECT_EQ (gnarler::noteName (0), "1/16");
    EXPECT_EQ (gnarler::noteName (12), "1/1");
    // The valid notes are 0 to 12, so 13 and -1 test the first index past either end; both give a
    // dash.
    EXPECT_EQ (gnarler::noteName (13), "-");
    EXPECT_EQ (gnarler::noteName (-1), "-");
}

TEST (GnarlerBackPanel, TheDelayLampBlinksWithTheDelay)
{
    Fixture f;
    auto& p = f.processor();
    auto& lamp = f.editor->backPanel.delayLamp;
    f.showBack (true);

    // One timer tick flips the lamp once, so the interval is half the delay and a full bright and
    // dim cycle lasts as long as one repeat.
    EXPECT_EQ (lamp.getTimerInterval(), 170); // 340 ms free time
    lamp.blinkPhaseOn = false;
    lamp.initialize(); // every re-timing starts in the bright phase
    EXPECT_TRUE (lamp.blinkPhaseOn.load());

    setParameter (p, "Delay-Sync", 1.0f);
    setPlain (p, "Delay-Note", 6.0f); // "1/4"
    pumpMessages (listenerDelayMs);
    // A quarter note at 120 bpm lasts 500 ms, and half of that is 250. No block has been played
    // yet, so no host tempo has arrived.
    EXPECT_EQ (lamp.getTimerInterval(), 250); // 120 bpm

    // A host tempo of 0 is never taken over: the interval stays.
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // Stores a tempo and then plays one silent block, so the processor can take the tempo over
    // before the lamp is timed again.
    const auto runBlock = [&] (double bpm) {
        block.clear();
        p.tempoBpm.store (bpm);
        p.processBlock (block, midi);
    };
    runBlock (0.0);
    setPlain (p, "Delay-Note", 6.0f);
    lamp.initialize();
    EXPECT_EQ (lamp.getTimerInterval(), 250);
    runBlock (60.0);
    lamp.initialize();
    // At 60 bpm a quarter note lasts 1000 ms. The new interval shows that a usable tempo does get
    // through, which the unchanged 250 above could not prove.
    EXPECT_EQ (lamp.getTimerInterval(), 500);

    // Automation of the time from another thread re-times the lamp.
    setParameter (p, "Delay-Sync", 0.0f);
    // With sync off the free time counts again: 500 ms gives 250, which differs from the 500 just
    // before, so a lamp that was not timed again would fail.
    onHostThread ([&p] { setPlain (p, "Delay-Time", 500.0f); });
    pumpMessages (listenerDelayMs);
    EXPECT_EQ (lamp.getTimerInterval(), 250);

    // Fast blinking: the dim phase is drawn brighter, at 60 ms fully.
    setPlain (p, "Delay-Time", 60.0f);
    pumpMessages (listenerDelayMs);
    EXPECT_EQ (lamp.getTimerInterval(), 30);
    // The phase is set by hand before each opacity check, because the running timer may have
    // flipped it during the pump.
    lamp.blinkPhaseOn = false;
    EXPECT_FLOAT_EQ (lamp.currentOpacity(), 1.0f);
    setPlain (p, "Delay-Time", 340.0f);
    pumpMessages (listenerDelayMs);
    lamp.blinkPhaseOn = false;
    // At 340 ms the dim phase is drawn at 0.4, against 1.0 at 60 ms, where a fast flicker gives
    // way to steady light.
    EXPECT_FLOAT_EQ (lamp.currentOpacity(), 0.4f);
    lamp.blinkPhaseOn = true;
    EXPECT_FLOAT_EQ (lamp.currentOpacity(), 1.0f);

    // Blinking: the timer flips the phase.
    const bool phase = lamp.blinkPhaseOn.load();
    // Calls the tick directly, so the check does not depend on when the real timer fires.
    lamp.timerCallback();
    EXPECT_NE (lamp.blinkPhaseOn.load(), phase);

    // The half period never gives a timer below 1 ms, whatever the tempo says.
    EXPECT_EQ (gnarler::blinkIntervalMs (gnarler::blinkHalfPeriodMs (true, 0.0f, 0, 1.0e9)), 7);
    // Note 0 is a sixteenth. The expected 62 is what 120 bpm gives: 125 ms, half of it 62.5, cut
    // to a whole number. The 7 above is what 1000 bpm gives: 15 ms, half of it 7.5. A period of
    // 0.2 ms would be cut to 0 and is raised to 1.
    EXPECT_EQ (gnarler::blinkIntervalMs (gnarler::blinkHalfPeriodMs (true, 0.0f, 0, std::numeric_limits<double>::infinity())), 62);
    EXPECT_EQ (gnarler::blinkIntervalMs (0.2f), 1);
    p.releaseResources();
}

// Behind the front panel nobody sees the delay lamp blink: its timer waits for the back panel.
TEST (GnarlerBackPanel, TheDelayLampBlinksOnlyWhileTheBackPanelShows)
{
    Fixture f;
    auto& p = f.processor();
    auto& lamp = f.editor->backPanel.delayLamp;
    setParameter (p, "Delay-On", 1.0f);
    f.showBack (false);
    pumpMessages (listenerDelayMs);
    ASSERT_TRUE (on (p, "Delay-On"));
    // The delay is on and the power too, so the hidden panel is the one thing that can keep the
    // timer still.
    EXPECT_FALSE (lamp.isTimerRunning()) << "the front panel shows";
    EXPECT_TRUE (lamp.getToggleState()) << "the lamp still knows it is on";

    f.showBack (true);
    EXPECT_TRUE (lamp.isTimerRunning());

    f.showBack (false);
    EXPECT_FALSE (lamp.isTimerRunning());

    // A window opened with the delay on starts on the front: the lamp waits from the start.
    f.editor.reset();
    f.editor = std::make_unique<ToneDialEditor> (p);
    // Checked without pumping, so the lamp must already be waiting when the editor's constructor
    // returns.
    EXPECT_FALSE (f.editor->backPanel.delayLamp.isTimerRunning());
    f.showBack (true);
    EXPECT_TRUE (f.editor->backPanel.delayLamp.isTimerRunning());
}

TEST (GnarlerBackPanel, PowerOffDarkensTheLampsAndDisablesTheLabels)
{
    Fixture f;
    auto& b = f.editor->backPanel;
    f.showBack (true);
    // Snapshots the lamp component alone, so the pixel's alpha shows what the lamp itself draws,
    // with nothing behind it. The component is as wide as the panel and its area is given on the
    // 2430 canvas, hence the scale.
    const auto lampPixel = [] (juce::Component& lamp, juce::Rectangle<float> area) {
        const auto snapshot = lamp.createComponentSnapshot (lamp.getLocalBounds(), true, 1.0f);
        const auto scale = (float) lamp.getWidth() / 2430.0f;
        return snapshot.getPixelAt ((int) (area.getCentreX() * scale), (int) (area.getCentreY() * scale));
    };

    EXPECT_GT (lampPixel (b.reverbLamp, ReverbLed::lampArea).getAlpha(), 0);
    // Holds in either blink phase, since the dim phase at the default 340 ms is still drawn at
    // 0.4.
    EXPECT_GT (lampPixel (b.delayLamp, DelayLed::lampArea).getAlpha(), 0);
    EXPECT_TRUE (b.reverbLabel.isEnabled());

    setPower (f.processor(), false);
    pumpMessages (listenerDelayMs);
    EXPECT_EQ (lampPixel (b.reverbLamp, ReverbLed::lampArea).getAlpha(), 0);
    EXPECT_EQ (lampPixel (b.delayLamp, DelayLed::lampArea).getAlpha(), 0);
    EXPECT_FALSE (b.delayLamp.isTimerRunning());
    EXPECT_FALSE (b.reverbLabel.isEnabled());
    EXPECT_FALSE (b.delayLabel.isEnabled());

    // Unpowered labels ignore the pointer.
    const bool before = on (f.processor(), "reverbOn");
    // Calling the handlers directly skips whatever JUCE would hold back from a disabled component,
    // so the label itself has to ignore them.
    b.reverbLabel.mouseEnter (mouseOn (b.reverbLabel));
    b.reverbLabel.mouseUp (mouseOn (b.reverbLabel));
    EXPECT_FALSE (b.reverbLamp.alphaOverridden);
    EXPECT_EQ (on (f.processor(), "reverbOn"), before);

    // Only the lamp areas take the mouse.
    setPower (f.processor(), true);
    pumpMessages (listenerDelayMs);
    const auto scale = (float) b.getWidth() / 2430.0f;
    // Points are on the design canvas. (1200, 500) lies within the delay label's box, which spans
    // x 906 to 1329 and y 448 to 583, so the lamp, though as large as the panel, must let the
    // pointer through to the label there.
    EXPECT_TRUE (b.delayLamp.hitTest ((int) (900 * scale), (int) (500 * scale)));
    EXPECT_FALSE (b.delayLamp.hitTest ((int) (1200 * scale), (int) (500 * scale)));
    EXPECT_TRUE (b.reverbLamp.hitTest ((int) (200 * scale), (int) (500 * scale)));
    EXPECT_FALSE (b.reverbLamp.hitTest ((int) (200 * scale), (int) (1000 * scale)));
}

TEST (GnarlerBackPanel, TheEffectLabelsPreviewAndSwitchTheirEffects)
{
    Fixture f;
    auto& b = f.editor->backPanel;
    auto& p = f.processor();
    f.showBack (true);

    // The delay off, its label hovered: the lamp shows steadily at half strength; leaving clears it.
    setParameter (p, "Delay-On", 0.0f);
    pumpMessages (listenerDelayMs);
    // With the effect off the lamp draws nothing, so the 0.5 that follows can only come from the
    // hover preview.
    EXPECT_FLOAT_EQ (b.delayLamp.currentOpacity(), 0.0f);
    b.delayLabel.mouseEnter (mouseOn (b.delayLabel));
    EXPECT_TRUE (b.delayLamp.alphaOverridden);
    EXPECT_FLOAT_EQ (b.delayLamp.currentOpacity(), 0.5f);
    b.delayLabel.mouseExit (mouseOn (b.delayLabel));
    EXPECT_FLOAT_EQ (b.delayLamp.currentOpacity(), 0.0f);

    // A reverb-label click stores its new state with the delay's, then switches the reverb off.
    ASSERT_TRUE (on (p, "reverbOn"));
    // Both are set to true first, so finding them false afterwards proves that the click wrote
    // them. The delay was switched off above, and the reverb's new state is off.
    p.guiState.setProperty (ProductFXSwitchState::lastReverbStateId, true, nullptr);
    p.guiState.setProperty (ProductFXSwitchState::lastDelayStateId, true, nullptr);
    clickWithMouse (b.reverbLabel);
    EXPECT_FALSE (on (p, "reverbOn"));
    EXPECT_FALSE ((bool) p.guiState.getProperty (ProductFXSwitchState::lastReverbStateId));
    EXPECT_FALSE ((bool) p.guiState.getProperty (ProductFXSwitchState::lastDelayStateId));
    // The click began with the pointer entering the label, which starts the preview. The release
    // must end it, or the lamp would keep the preview's strength and hide the real state.
    EXPECT_FALSE (b.reverbLamp.alphaOverridden);

    // With ctrl and command held the state is stored but the effect is not switched.
    clickWithMouse (b.reverbLabel, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::commandModifier));
    // The reverb is off by now, so the state stored is its opposite, on, while the parameter keeps
    // its value. Outside Apple platforms JUCE's command flag is the ctrl flag, so there the two
    // amount to ctrl alone.
    EXPECT_TRUE ((bool) p.guiState.getProperty (ProductFXSwitchState::lastReverbStateId));
    EXPECT_FALSE (on (p, "reverbOn"));
}

TEST (GnarlerBackPanel, PingPongIsUnavailableInMono)
{
    for (int config : { 0, 1, 2 })
    {
        SCOPED_TRACE (config);
        Fixture f (config);
        auto& b = f.editor->backPanel;
        f.showBack (true);
        EXPECT_EQ (b.pingPongToggle.isEnabled(), config != 0);
        EXPECT_EQ (b.pingPongToggle.isVisible(), config != 0);
        // The picture takes the toggle's place, so exactly one of the two shows in any of the
        // three configurations.
        EXPECT_EQ (b.pingPongDisabledImage.isVisible(), config == 0);
    }

    // A change of configuration while the panel shows.
    Fixture f (2);
    f.showBack (true);
    // The editor is already open here, so it has to follow the change itself, which the loop above
    // does not test.
    setChannelConfig (f.processor(), 0);
    pumpMessages (50);
    EXPECT_FALSE (f.editor->backPanel.pingPongToggle.isVisible());
    EXPECT_TRUE (f.editor->backPanel.pingPongDisabledImage.isVisible());
}

TEST (GnarlerAccessibility, TextsFocusOrderAndParameterLookup)
{
    Fixture f;
    auto& e = *f.editor;
    auto& b = e.backPanel;

    struct Texts
    {
        juce::Component* control;
        // Three separate texts: a component's name may be shared, as by the reverb label and its
        // lamp, while the title tells the two apart for a screen reader.
        const char *name, *title, *description;
    };
    const Texts texts[] = {
        { &e.panKnob, "Stereo pan", "Pan Knob", "Sets the dry signal pan" },
        { &e.backPanelSticker, "FX Panel Button", "FX Panel Button", "FX Panel Button" },
        { &b.reverbLabel, "Reverb Label", "Reverb Switch", "Reverb Switch" },
        { &b.reverbLamp, "Reverb Label", "Reverb On/Off Switch", "Reverb Switch" },
        { &b.delayTimeKnob, "Delay time", "Delay time knob (milliseconds)", "Set delay time in milliseconds." },
        { &b.delayNoteKnob, "Delay time", "Delay time knob (note values)", "Set delay time in note values." },
        { &b.pingPongToggle, "Delay ping-ping", "Delay ping-pong On/Off",
          "Make the signal bounce between left and right speaker. Available only when the output is stereo." },
        { e.switch2.get(), "FX Switch", "FX Switch", "Toggle Effects" },
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.name);
        EXPECT_EQ (t.control->getName(), t.name);
        EXPECT_EQ (t.control->getTitle(), t.title);
        EXPECT_EQ (t.control->getDescription(), t.description);
    }
    EXPECT_EQ (e.panKnob.getHelpText(), "Pan the dry signal left or right while keeping the stereo effects balanced.");

    // The position in this list is the expected focus order. It starts at 1 because JUCE takes 0
    // to mean that no explicit order is set. The front's controls come first, then the back's, so
    // a new control shifts all that follow it.
    const juce::Component* order[] = { &e.mainKnob,         e.powerButton.get(),     e.switch1.get(),     e.switch2.get(),
                                       &e.backPanelSticker, &e.inputFader,           &e.outputFader,      &e.panKnob,
                                       &e.startRecordingButton, &e.recordingFolderButton, &e.metronomeButton, &e.tunerButton,
                                       &e.irComboBox,       &e.menuButton,           &b.reverbLabel,      &b.reverbLevelKnob,
                                       &b.reverbSizeKnob,   &b.delayLabel,           &b.delayTimeKnob,    &b.delayNoteKnob,
                                       &b.delayFeedbackKnob, &b.delayLevelKnob,      &b.syncToggle,       &b.pingPongToggle,
                                       &b.frontPanelSticker };
    for (int i = 0; i < (int) std::size (order); ++i)
        EXPECT_EQ (order[i]->getExplicitFocusOrder(), i + 1) << i;
    // The reverb lamp has no place of its own in the order; the label, which switches the same
    // parameter, has one.
    EXPECT_EQ (b.reverbLamp.getExplicitFocusOrder(), 0);

    const std::pair<juce::Component*, const char*> lookups[] = {
        { e.switch1.get(), "Channel" },     { &e.panKnob, "pan" },
        { &b.reverbLevelKnob, "reverb" },   { &b.reverbSizeKnob, "reverbSize" },
        { &b.delayTimeKnob, "Delay-Time" }, { &b.delayNoteKnob, "Delay-Note" },
        { &b.delayFeedbackKnob, "Delay-Feedback" }, { &b.delayLevelKnob, "Delay-Level" },
        { &b.syncToggle, "Delay-Sync" },    { &b.pingPongToggle, "Delay-Ping-Pong" },
        { &b.reverbLamp, "reverbOn" },      { &b.reverbLabel, "reverbOn" },
        { &b.delayLamp, "Delay-On" },       { &b.delayLabel, "Delay-On" },
        { &e.mainKnob, "Amp-Gain" },        { e.powerButton.get(), "Bypass" },
    };
    // Hosts ask for this index to find the parameter under the pointer. A lamp and its label give
    // the same one, and a control without a parameter, such as the sticker below, gives -1.
    for (const auto& [control, id] : lookups)
        EXPECT_EQ (e.getControlParameterIndex (*control), parameter (f.processor(), id).getParameterIndex()) << id;
    EXPECT_EQ (e.getControlParameterIndex (e.backPanelSticker), -1);

    // The channel switch drives "Channel".
    const bool before = on (f.processor(), "Channel");
    e.switch1->triggerClick();
    pumpMessages (50);
    // Compared with the value before the click, so the test does not depend on which channel is
    // the default.
    EXPECT_NE (on (f.processor(), "Channel"), before);
}
