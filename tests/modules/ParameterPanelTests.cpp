/*
 * Opens the developer panels of the doubler, panner, reverb and pitcher modules and checks their
 * layout, drawing and two-way binding. Controls are looked up by their label text, so a renamed
 * label makes the lookup throw. Two kinds of binding appear: module state properties, whose
 * changes reach a control only after the message loop has turned, and host parameters, whose
 * changes are expected on the control at once. In the other direction, control to model, mouse
 * drags and selections are checked without turning the loop. Modules are declared before their
 * panels so that they outlive them.
 */
#include <gtest/gtest.h>

#include "PanelTestHelpers.h"
#include "TestModules.h"
#include "dsp/utility/PannerProcessor.h"

using namespace paneltest;
using tessik::test::DoublerFixtureModule;
using tessik::test::PitcherFixtureModule;
using tessik::test::SignalsmithReverbFixtureModule;

namespace
{
// The caller owns the panel and must keep the module alive longer. The check is an EXPECT because
// a fatal ASSERT cannot be used in a function that returns a value.
template <typename Module>
std::unique_ptr<juce::AudioProcessorEditor> openPanel (Module& module)
{
    EXPECT_TRUE (module.hasEditor());
    return std::unique_ptr<juce::AudioProcessorEditor> (module.createEditor());
}

juce::ToggleButton& toggle (juce::Component& panel, const juce::String& name) { return controlNamed<juce::ToggleButton> (panel, name); }
} // namespace

//==============================================================================
TEST (DoublerPanel, PlacesEveryControlWhereItsColumnPutsIt)
{
    DoublerFixtureModule doubler;
    auto panel = openPanel (doubler);
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 700, 810));
    EXPECT_FALSE (panel->isResizable());

    // Positions are relative to the panel, and one size serves as both width and height because
    // these controls are square. The outer columns mirror each other by a fixed shift of 467 px:
    // 66 and 533, 76 and 543, 96 and 563.
    const struct
    {
        const char* name;
        int x, y, size;
    } places[] = {
        { "Pitch Left Cents", 66, 30, 100 }, { "Delay Left", 76, 190, 80 }, { "Pan Left", 76, 330, 80 },
        { "Mute L", 96, 440, 40 }, { "Mute L 0.5", 96, 480, 40 }, { "Bypass Pitchers", 96, 520, 40 },
        { "Bypass Modulators", 96, 560, 40 }, { "Pitch Max Cents", 153, 590, 80 },
        { "Pitch Right Cents", 533, 30, 100 }, { "Delay Right", 543, 190, 80 }, { "Pan Right", 543, 330, 80 },
        { "Mute R", 563, 440, 40 }, { "Mute R 0.5", 563, 480, 40 }, { "Allpass Freq", 466, 562, 100 },
        { "Bypass Allpass", 663, 540, 40 }, { "Polarity", 663, 580, 40 },
        { "Amount", 289, 50, 120 }, { "Depth", 299, 250, 100 }, { "Delay Ramp Time", 241, 425, 100 },
        { "Wet Trim", 357, 425, 100 }, { "Dry Gain", 241, 550, 100 }, { "Wet Gain", 357, 550, 100 },
        { "Mod Depth", 20, 707, 100 }, { "Mod Start", 160, 707, 100 }, { "Mod Max", 300, 707, 100 },
        { "Mod Max Delay", 440, 707, 100 }, { "Mod LFO Freq", 580, 707, 100 },
    };

    // Asking for a plain Component lets the same loop cover sliders and toggles; the label text is
    // printed to tell which row failed.
    for (const auto& p : places)
        EXPECT_EQ (controlNamed<juce::Component> (*panel, p.name).getBounds(), juce::Rectangle<int> (p.x, p.y, p.size, p.size)) << p.name;

    // Checked apart from the table because it is not square.
    EXPECT_EQ (controlNamed<juce::ComboBox> (*panel, "Window").getBounds(), juce::Rectangle<int> (20, 612, 80, 40));
    // 663 + 40 = 703, which is 3 px beyond the panel width of 700.
    EXPECT_EQ (toggle (*panel, "Bypass Allpass").getRight(), 703) << "the right toggles reach past the edge, as laid out";
}

// The snapshot is taken at scale 1, so its pixel coordinates equal the panel's own and can be
// compared with the layout positions.
TEST (DoublerPanel, DrawsItsThreeFramesAroundTheGroups)
{
    DoublerFixtureModule doubler;
    auto panel = openPanel (doubler);
    const auto image = picture (*panel, "doubler_panel");

    // The middle column's frame, 2 px wide, from 10 px above the "Amount" label down to the bottom of
    // "Depth" plus 20 (counted from the panel top).
    const auto green = juce::Colours::green.darker (0.4f);
    const int frameTop = findLabel (*panel, "Amount")->getY() - 10;
    // One pixel on the left line and one on the right line of the frame, at a height between its
    // top and bottom.
    EXPECT_EQ (image.getPixelAt (233, 200), green);
    EXPECT_EQ (image.getPixelAt (464, 200), green);
    EXPECT_EQ (image.getPixelAt (350, frameTop), green);
    // "Depth" ends at 250 + 100 = 350, and 20 more gives 370. The 2 px line therefore covers rows
    // 368 and 369, and row 371 is already background.
    EXPECT_EQ (image.getPixelAt (300, 369), green);
    EXPECT_EQ (image.getPixelAt (300, 371), juce::Colours::black);

    // The top line of the bottom frame lies at 810 - 135 = 675, above the row of "Mod" knobs at
    // 707. The next check finds the same frame's left line at the panel edge.
    EXPECT_EQ (image.getPixelAt (350, 810 - 135), juce::Colours::blue.darker (0.4f));
    EXPECT_EQ (image.getPixelAt (0, 790), juce::Colours::blue.darker (0.4f));

    // The position is taken from the label, so the check moves along with it: the purple line runs
    // down the label's left edge.
    auto* allPassLabel = findLabel (*panel, "Allpass Freq");
    EXPECT_EQ (image.getPixelAt (allPassLabel->getX(), allPassLabel->getY() + 5), juce::Colours::purple.darker (0.4f));
}

TEST (DoublerPanel, DisabledSlidersFollowTheirPropertiesButIgnoreTheMouse)
{
    DoublerFixtureModule doubler;
    auto panel = openPanel (doubler);
    using Ids = DoublerFixtureModule::Ids;

    // The expected text also fixes the number of decimals: the cents sliders show two (-30.00),
    // the pan sliders one (-0.5).
    const struct
    {
        const char* name;
        const juce::Identifier& property;
        double newValue;
        const char* shown;
    } followers[] = {
        { "Pitch Left Cents", Ids::pitchLeftId, -30.0, "-30.00" }, { "Pitch Right Cents", Ids::pitchRightId, 25.5, "25.50" },
        { "Pan Left", Ids::panLeftId, -0.5, "-0.5" }, { "Pan Right", Ids::panRightId, 0.3, "0.3" },
        { "Wet Gain", Ids::wetGainId, 0.75, "0.75" }, { "Mod Depth", Ids::modDepthId, 0.25, "0.25" },
    };

    // The drag comes before the property write, so that an unchanged value can only mean the mouse
    // was ignored. The helper calls the mouse handlers directly, so it is the slider itself that
    // has to refuse while disabled.
    for (const auto& f : followers)
    {
        auto& s = slider (*panel, f.name);
        EXPECT_FALSE (s.isEnabled()) << f.name;
        const auto before = s.getValue();
        dragUpwards (s, 80.0f);
        EXPECT_EQ (s.getValue(), before) << f.name;
        doubler.getModuleState().setProperty (f.property, f.newValue, nullptr);
    }

    // One turn of the loop delivers the changes written above. The value box is read instead of
    // getValue(), because the slider's value can already follow the property while the box still
    // shows the old text.
    turnMessageLoop();
    for (const auto& f : followers)
        EXPECT_EQ (shownText (slider (*panel, f.name)), f.shown) << f.name;

    // An enabled one moves and writes its property.
    auto& delayLeft = slider (*panel, "Delay Left");
    EXPECT_TRUE (delayLeft.isEnabled());
    // No loop turn is needed before the next check: a drag writes the property while the mouse
    // events are being handled.
    dragUpwards (delayLeft, 50.0f);
    EXPECT_GT ((double) doubler.getModuleState()[Ids::delayLeftId], 1.0);

    // A stored value between the steps is snapped and written back when the panel opens.
    doubler.getModuleState().setProperty (Ids::allPassFreqId, 1234.4, nullptr);
    // The old panel has to go first. Assigning the new one directly would build it while the old
    // one still existed and was bound to the same property.
    panel.reset();
    panel = openPanel (doubler);
    // 1234.4 snaps to the whole number 1234. The property is read without turning the loop, so the
    // write-back has to happen while the panel is being built.
    EXPECT_EQ ((double) doubler.getModuleState()[Ids::allPassFreqId], 1234.0);
    // This is the skew that puts a value 900 above the minimum, on a span of 9900, at the middle
    // of the knob's travel: log(0.5) / log(1/11) is about 0.289.
    EXPECT_NEAR (slider (*panel, "Allpass Freq").getSkewFactor(), std::log (0.5) / std::log (900.0 / 9900.0), 1.0e-9);
}

// The window property holds the combo box's item id, which is the index plus one: choosing index 1
// stores 2, and storing 3 shows the third item, "Sine". Ids start at 1 because a ComboBox uses 0
// for no selection.
TEST (DoublerPanel, TogglesAndTheWindowChoiceWriteTheirProperties)
{
    DoublerFixtureModule doubler;
    auto panel = openPanel (doubler);
    using Ids = DoublerFixtureModule::Ids;

    auto& window = controlNamed<juce::ComboBox> (*panel, "Window");
    EXPECT_EQ (window.getText(), "Hann");
    window.setSelectedItemIndex (1, juce::sendNotificationSync); // "Welch"
    EXPECT_EQ ((int) doubler.getModuleState()[Ids::windowId], 2);

    // From the property to the box the change travels asynchronously, so the loop has to turn
    // before the text is read.
    doubler.getModuleState().setProperty (Ids::windowId, 3, nullptr);
    turnMessageLoop();
    EXPECT_EQ (window.getText(), "Sine");

    doubler.getModuleState().setProperty (Ids::windowId, 9, nullptr);
    turnMessageLoop();
    EXPECT_EQ (window.getSelectedItemIndex(), -1) << "an unknown window shows no selection";

    const struct
    {
        const char* name;
        const juce::Identifier& property;
    } toggles[] = { { "Mute L", Ids::mute1Id }, { "Mute L 0.5", Ids::mute1_05Id }, { "Mute R", Ids::mute2Id },
                    { "Mute R 0.5", Ids::mute2_05Id }, { "Bypass Pitchers", Ids::bypassPitchersId },
                    { "Bypass Modulators", Ids::bypassModulatorsId }, { "Bypass Allpass", Ids::bypassAllPassId },
                    { "Polarity", Ids::polarityId } };

    for (const auto& t : toggles)
    {
        auto& button = toggle (*panel, t.name);
        // The starting state is read from the module, so the loop works for toggles that start on
        // as well as for those that start off.
        const bool before = (bool) doubler.getModuleState()[t.property];
        EXPECT_EQ (button.getToggleState(), before) << t.name;
        // triggerClick() only posts the click; without the loop turn that follows, the property
        // would still hold its old value.
        button.triggerClick();
        turnMessageLoop();
        EXPECT_EQ ((bool) doubler.getModuleState()[t.property], ! before) << t.name;
    }
}

// These two knobs are bound to processor parameters instead of state properties, so the test
// listens as a host would and looks at gestures as well as values.
TEST (DoublerPanel, AmountAndDepthAreHostParameters)
{
    DoublerFixtureModule doubler;
    HostListener host;
    doubler.addListener (&host);
    auto panel = openPanel (doubler);

    for (auto* parameter : { &doubler.amount, &doubler.depth })
    {
        // The knob is found under the parameter's own name, so the label and the name shown to the
        // host must agree.
        const auto name = parameter->getName (20);
        auto& knob = slider (*panel, name);
        // The listener keeps its counts per parameter index, so the second knob is not disturbed
        // by what the first one caused.
        const int index = parameter->getParameterIndex();
        EXPECT_NEAR (knob.getValue(), parameter->get(), 1.0e-6) << name;

        const auto before = parameter->get();
        dragUpwards (knob, 40.0f);
        EXPECT_GT (parameter->get(), before) << name;
        // The drag helper sends two move events between press and release; together they must
        // still form a single gesture.
        EXPECT_EQ (host.gestureBegins[index], 1) << name;
        EXPECT_EQ (host.gestureEnds[index], 1) << name;
        EXPECT_GT (host.changes[index], 0) << name;

        // Automation from the host moves the knob.
        parameter->setValueNotifyingHost (0.1f);
        // Normalised 0.1 also reads 0.1 on the knob, so its scale is the plain 0 to 1. The knob
        // must have moved without a loop turn.
        EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6) << name;
    }

    // The listener is destroyed before the doubler, so it must be unregistered first.
    doubler.removeListener (&host);
}

//==============================================================================
TEST (PannerPanel, ShowsThePanParameterAndMovesItInOneHostGesture)
{
    // The "pan" parameter belongs to the product processor, which the host listens to.
    tessik::test::ConstantModule product;
    auto list = qv::PannerProcessor::getParameters();
    // The reference has to be taken before release() on the next line, which leaves the list entry
    // null. It stays valid because addParameter makes the product the owner, and the product is
    // declared first and so outlives the panner and the panel.
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*list.front());
    product.addParameter (list.front().release());
    HostListener host;
    product.addListener (&host);

    // The value is given in the parameter's own units and converted, since the host-facing call
    // takes 0 to 1.
    pan.setValueNotifyingHost (pan.convertTo0to1 (-35.0f));
    qv::PannerProcessor panner (pan);
    auto panel = openPanel (panner);
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 200));

    auto& knob = slider (*panel, "Pan");
    // The knob is half the panel width and centred: 200 / 4 = 50 across and (200 - 110) / 2 = 45
    // down.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (50, 45, 100, 110));
    EXPECT_EQ (knob.getValue(), -35.0);
    EXPECT_EQ (knob.getTextFromValue (-35.0), "35>") << "-35 pans right";
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);

    // Drops the change counted when -35 was set, so the count below comes from the drag alone.
    host.changes.clear();
    dragUpwards (knob, 60.0f);
    const int index = pan.getParameterIndex();
    EXPECT_NE (pan.get(), -35.0f);
    EXPECT_EQ (host.gestureBegins[index], 1);
    EXPECT_EQ (host.gestureEnds[index], 1);
    EXPECT_GT (host.changes[index], 0);

    product.removeListener (&host);
    picture (*panel, "panner_panel");
}

// The knobs share the panel as an upper and a lower half. At 300 x 600 a knob is 150 wide and
// starts at 300 / 4 = 75; its height stays 110, so it sits (300 - 110) / 2 = 95 into its half,
// which gives y = 95 and 300 + 95 = 395.
TEST (ReverbPanel, KnobsKeepTheirHeightAndHalfTheWidthWhenResized)
{
    SignalsmithReverbFixtureModule reverb;
    auto panel = openPanel (reverb);
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 400));

    auto& wet = slider (*panel, "Wet");
    auto& maxWet = slider (*panel, "Max Wet");
    EXPECT_EQ (wet.getBounds(), juce::Rectangle<int> (50, 45, 100, 110));
    EXPECT_EQ (maxWet.getBounds(), juce::Rectangle<int> (50, 245, 100, 110));
    EXPECT_NEAR (wet.getValue(), reverb.wet.get(), 1.0e-6);
    EXPECT_NEAR (maxWet.getValue(), reverb.maxWet.get(), 1.0e-6);
    picture (*panel, "reverb_panel");

    panel->setSize (300, 600);
    EXPECT_EQ (wet.getBounds(), juce::Rectangle<int> (75, 95, 150, 110));
    EXPECT_EQ (maxWet.getBounds(), juce::Rectangle<int> (75, 395, 150, 110));

    // Done after the resize, so it also shows that laying out again keeps the knob attached to its
    // parameter.
    maxWet.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (reverb.maxWet.get(), 0.25f, 1.0e-6f);
}

// Horizontally the knobs start at a quarter and at half of the width (50 and 100 of 200, 150 and
// 300 of 600), and the 140 px choice is centred: (600 - 140) / 2 = 230.
TEST (PitcherPanel, PlacesItsControlsInTheInnerArea)
{
    PitcherFixtureModule pitcher;
    auto panel = openPanel (pitcher);
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 200));

    auto& pitch = slider (*panel, "Pitch");
    auto& maxDelay = slider (*panel, "Max Delay (ms)");
    auto& box = controlNamed<juce::ComboBox> (*panel, "Window Function");

    // The default size is too small for the layout: the knobs overlap the choice, as laid out.
    EXPECT_EQ (pitch.getPosition(), juce::Point<int> (50, 0));
    EXPECT_EQ (maxDelay.getPosition(), juce::Point<int> (100, 0));
    EXPECT_EQ (box.getPosition(), juce::Point<int> (30, 80));

    // With enough room the full bounds are compared; at the default size only the positions were.
    panel->setSize (600, 500);
    EXPECT_EQ (pitch.getBounds(), juce::Rectangle<int> (150, 140, 100, 100));
    EXPECT_EQ (maxDelay.getBounds(), juce::Rectangle<int> (300, 140, 100, 100));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (230, 295, 140, 40));
    picture (*panel, "pitcher_panel");
}

TEST (PitcherPanel, TheChoiceShowsAndSetsTheWindowFunction)
{
    PitcherFixtureModule pitcher;
    // Both values are set before the panel opens, so it has to read the current state instead of
    // showing defaults.
    pitcher.windowFunction = 1;
    pitcher.pitch = 5.0f;
    auto panel = openPanel (pitcher);

    auto& box = controlNamed<juce::ComboBox> (*panel, "Window Function");
    EXPECT_EQ (box.getNumItems(), pitcher.windowFunction.choices.size());
    EXPECT_EQ (box.getItemText (2), pitcher.windowFunction.choices[2]);
    // Item ids are the choice index plus one, so index 1 is id 2 here and index 2 is id 3 at the
    // end of the test.
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_NEAR (slider (*panel, "Pitch").getValue(), 5.0, 1.0e-6);

    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (pitcher.windowFunction.getIndex(), 0);

    // The index is converted to the normalised value that a host would send, and the box must
    // follow without a loop turn.
    pitcher.windowFunction.setValueNotifyingHost (pitcher.windowFunction.convertTo0to1 (2.0f));
    EXPECT_EQ (box.getSelectedId(), 3);
}
