/*
 * Drives the reference-pitch slider by calling its handlers directly, then reads its value, its
 * label and a counter of owner callbacks. The fixture gives each test a fresh control at 440 in a
 * range of 400 to 480. Typed input passes from a double-click through the label's text editor to
 * the slider's value, and back to the label. The starting value is set silently, so a test that
 * needs the label filled has to send a notification first. Arrow clicks change the value at once
 * but notify through the message queue, which has to be pumped before the counter is read.
 */
#include <gtest/gtest.h>

#include "modules/QV_core/practice/ui/FineTuneSlider.h"
#include "ui/UiTestHelpers.h"
#include "common/WaitFor.h"

namespace
{
struct ReferencePitchControl : testing::Test
{
    FineTuneSliderExtended control;
    int changes = 0;

    void SetUp() override
    {
        control.setRange (400.0, 480.0, 1.0);
        // Silent on purpose: the counter stays at 0 and the label keeps its "_ Hz" placeholder,
        // and later tests check both.
        control.setValue (440.0, juce::dontSendNotification);
        control.onValueChangeExtra = [this] { ++changes; };
        control.setBoundsFloat (0.0f, 0.0f, 208.0f, 54.7f);
    }

    /** Opens the value editor as a double-click does, types, and commits as Return does. */
    void type (const juce::String& text)
    {
        control.mouseDoubleClick (uitest::mouseEventOn (control, { 20.0f, 20.0f }, {}, { 20.0f, 20.0f }, 2));
        auto* editor = control.valueLabel.getCurrentTextEditor();
        // A failed ASSERT returns from this helper only, which is why it must be void; the calling
        // test carries on with its own checks.
        ASSERT_NE (editor, nullptr);
        // With everything selected the insertion replaces the old number, and inserting an empty
        // string clears the field.
        editor->selectAll();
        editor->insertTextAtCaret (text);
        // False keeps what was typed; true would discard it, and the value would not change.
        control.valueLabel.hideEditor (false);
    }

    // Returns whether the control consumed the key, which tells a handled key that changes nothing
    // (page up at 480) from one that is passed on.
    bool press (int keyCode, juce::ModifierKeys mods = {}) { return control.keyPressed (juce::KeyPress (keyCode, mods, 0)); }
};

struct TypedCase
{
    const char* typed;
    double value;
};

class TypedValues : public ReferencePitchControl, public testing::WithParamInterface<TypedCase> {};
} // namespace

// Numbers outside the range go to the nearer end: 999 gives 480 and 12 gives 400. Empty text also
// gives 400 rather than bringing back the 440 from before the edit.
TEST_P (TypedValues, AreClampedToTheRange)
{
    type (GetParam().typed);
    EXPECT_EQ (control.getValue(), GetParam().value);
    EXPECT_EQ (control.valueLabel.getText(), juce::String ((int) GetParam().value) + " Hz");
}

INSTANTIATE_TEST_SUITE_P (Tuner, TypedValues,
                          testing::Values (TypedCase { "475", 475.0 }, TypedCase { "999", 480.0 }, TypedCase { "12", 400.0 },
                                           TypedCase { "", 400.0 },
                                           // Only digits reach the editor: "45", below the range.
                                           TypedCase { "4x5", 400.0 }));

TEST_F (ReferencePitchControl, TheValueEditorTakesThreeDigitsAndStartsFromTheShownNumber)
{
    // The synchronous notification writes "441 Hz" to the label before the editor opens.
    control.setValue (441.0, juce::sendNotificationSync);
    control.mouseDoubleClick (uitest::mouseEventOn (control, { 20.0f, 20.0f }, {}, { 20.0f, 20.0f }, 2));
    auto* editor = control.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "pitchValueEditor");
    EXPECT_EQ (editor->getText(), "441");
    // All three digits start out selected, so the first key typed replaces the number.
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), 3);

    editor->selectAll();
    // Letters are dropped before the length is cut: "4a5b67" becomes "4567", then "456". Cutting
    // to three characters first would leave "4a5", and so "45".
    editor->insertTextAtCaret ("4a5b67");
    EXPECT_EQ (editor->getText(), "456");
    control.valueLabel.hideEditor (false);
    EXPECT_EQ (control.getValue(), 456.0);
}

TEST_F (ReferencePitchControl, KeysJumpAndStep)
{
    struct Key
    {
        int code;
        double from, to;
    };
    // Delete acts like home and goes to the minimum. The last row is already at the top: page up
    // leaves 480 alone but still counts as handled.
    const Key keys[] = { { juce::KeyPress::homeKey, 440, 400 },   { juce::KeyPress::endKey, 440, 480 },
                         { juce::KeyPress::pageUpKey, 440, 441 }, { juce::KeyPress::pageDownKey, 440, 439 },
                         { juce::KeyPress::deleteKey, 440, 400 }, { juce::KeyPress::pageUpKey, 480, 480 } };
    for (const auto& key : keys)
    {
        // Each row sets its own start, so no row depends on the result of the one before.
        control.setValue (key.from, juce::dontSendNotification);
        EXPECT_TRUE (press (key.code)) << key.code;
        EXPECT_EQ (control.getValue(), key.to) << key.code;
    }

    control.setValue (440.0, juce::dontSendNotification);
    // A modifier turns a known key into an unhandled one, so the control leaves it to others.
    EXPECT_FALSE (press (juce::KeyPress::homeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press ('a'));
    EXPECT_EQ (control.getValue(), 440.0);

    // An interval of 0 makes a JUCE slider continuous, so there is no step for page up to take and
    // the key is refused.
    control.setRange (400.0, 480.0, 0.0);
    EXPECT_FALSE (press (juce::KeyPress::pageUpKey));
}

TEST_F (ReferencePitchControl, TheLabelShowsWholeHertzAndWaitsForTheFirstValue)
{
    // The slider already holds 440, but the label has not been told.
    EXPECT_EQ (control.valueLabel.getText(), "_ Hz");
    control.setValue (441.0, juce::sendNotificationSync);
    EXPECT_EQ (control.valueLabel.getText(), "441 Hz");
    EXPECT_EQ (changes, 1);
    // Rewrites the label without running the owner's callback: the counter stays at 1.
    control.setValueLabelValue (452);
    EXPECT_EQ (control.valueLabel.getText(), "452 Hz");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (FineTuneSliderExtended::valueText (440.5), "440.5 Hz");
}

TEST_F (ReferencePitchControl, TheArrowsStepByOneHertzWithinTheRange)
{
    control.upButton.onClick();
    EXPECT_EQ (control.getValue(), 441.0);
    control.downButton.onClick();
    control.downButton.onClick();
    EXPECT_EQ (control.getValue(), 439.0);

    control.setValue (480.0, juce::sendNotificationSync);
    const auto shown = control.valueLabel.getText();
    // Taken after the synchronous jump to 480, so that only the arrow click below can make a
    // difference.
    const auto before = changes;
    control.upButton.onClick();
    // An arrow's notification would arrive only now; comparing without pumping would pass even if
    // one were on its way.
    testwait::pumpAndDrain (20);
    EXPECT_EQ (control.getValue(), 480.0);
    EXPECT_EQ (control.valueLabel.getText(), shown);
    EXPECT_EQ (changes, before);
}

TEST_F (ReferencePitchControl, TheArrowsTellTheOwnerOnTheNextMessage)
{
    control.upButton.onClick();
    // The value has already moved, but the callback is still waiting in the message queue.
    EXPECT_EQ (changes, 0);
    testwait::pumpAndDrain (20);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (control.valueLabel.getText(), "441 Hz");
}

// On Linux JUCE reports command as ctrl, so ctrl alone already counts as "ctrl and command".
TEST_F (ReferencePitchControl, DragsWithCtrlHeldAreIgnored)
{
    // The value now follows the distance dragged. With snapping on, the press itself would move it
    // to the pointer's position.
    control.setSliderSnapsToMousePosition (false);
    const auto drag = [this] (juce::ModifierKeys mods) {
        const juce::Point<float> from { 30.0f, 40.0f }, to { 30.0f, 0.0f };
        const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        // The button flag belongs to the press and the drag; the release carries only the keyboard
        // modifiers.
        control.mouseDown (uitest::mouseEventOn (control, from, down, from));
        control.mouseDrag (uitest::mouseEventOn (control, to, down, from));
        control.mouseUp (uitest::mouseEventOn (control, to, mods, from));
    };

    drag (juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (control.getValue(), 440.0);
    // The same gesture without ctrl does raise the value, which proves that ctrl stopped the first
    // one and not a drag too short to count.
    drag ({});
    EXPECT_GT (control.getValue(), 440.0);
}

TEST_F (ReferencePitchControl, ADoubleClickOpensTheEditorEvenWithCtrlHeld)
{
    control.mouseDoubleClick (uitest::mouseEventOn (control, { 20.0f, 20.0f }, juce::ModifierKeys::ctrlModifier, { 20.0f, 20.0f }, 2));
    EXPECT_NE (control.valueLabel.getCurrentTextEditor(), nullptr);
}

TEST_F (ReferencePitchControl, LayoutAndLook)
{
    // The number fills the left, the two arrows are stacked on the right, up above down.
    const auto h = 54.7f;
    // For a height of 54.7 this is about 33.75, for the label and its font alike.
    EXPECT_NEAR (control.valueLabel.floatBounds.getHeight(), 0.617f * h, 0.01f);
    EXPECT_NEAR (control.valueLabel.getFont().getHeight(), 0.617f * h, 0.01f);
    EXPECT_EQ (control.upButton.getX(), control.downButton.getX());
    EXPECT_LT (control.upButton.getY(), control.downButton.getY());
    EXPECT_LE (control.valueLabel.getRight(), control.upButton.getX());
    EXPECT_EQ (control.valueLabel.findColour (juce::Label::textColourId), juce::Colour (178, 166, 145));
    // Both flags start as the opposite of what is expected, so a call that left them alone would
    // fail. The label lets clicks through to the slider, while its child editor still receives
    // them.
    bool labelTakesClicks = true, editorTakesClicks = false;
    control.valueLabel.getInterceptsMouseClicks (labelTakesClicks, editorTakesClicks);
    EXPECT_FALSE (labelTakesClicks);
    EXPECT_TRUE (editorTakesClicks);

    // The slider itself draws nothing: no track, no thumb.
    control.setVisible (true);
    // Calling paint directly leaves out the child components, so any ink found would be the
    // slider's own.
    const auto picture = uitest::draw (208, 55, [this] (juce::Graphics& g) { control.paint (g); });
    for (int x = 0; x < 208; x += 7)
        for (int y = 0; y < 55; y += 5)
            ASSERT_EQ (picture.getPixelAt (x, y).getAlpha(), 0);
}

// Seven segments have no "z": the number is drawn in them, the unit in the interface's own face, right after
// the number and on its baseline, inside the label; the text stays whole for readers and the value editor.
TEST_F (ReferencePitchControl, TheUnitIsInTheInterfacesFaceOnTheNumbersBaseline)
{
    control.setValueLabelValue (440);
    auto& label = control.valueLabel;
    EXPECT_EQ (label.getText(), "440 Hz");
    EXPECT_EQ (label.unitFont.getTypefaceName(), "Montserrat");
    EXPECT_NE (label.getFont().getTypefaceName(), "Montserrat");

    const auto picture = uitest::draw (label.getWidth(), label.getHeight(), [&] (juce::Graphics& g) {
        g.fillAll (juce::Colours::black);
        label.paint (g);
    });
    // The fourfold enlargement is only for viewing; the measurements below use the picture at its
    // real size.
    uitest::keepPicture (picture.rescaled (picture.getWidth() * 4, picture.getHeight() * 4), "tuner_reference_pitch");

    // Columns with ink, and the lowest inked row of each run of them.
    std::vector<std::pair<int, int>> runs; // first and last column
    // Runs parallel to runs: entry i is the lowest inked row of run i.
    std::vector<int> bottoms;
    for (int x = 0, inRun = false; x < picture.getWidth(); ++x)
    {
        // Stays -1 when no pixel in the column is brighter than 0.35. Rows are scanned downwards,
        // so the last hit is the lowest.
        int bottom = -1;
        for (int y = 0; y < picture.getHeight(); ++y)
            if (picture.getPixelAt (x, y).getBrightness() > 0.35f)
                bottom = y;
        // An inked column after an empty one opens a run, and the block below extends it: ink in
        // columns 3 to 5 with column 6 empty gives { 3, 5 }.
        if (bottom >= 0 && ! inRun)
        {
            runs.push_back ({ x, x });
            bottoms.push_back (bottom);
        }
        if (bottom >= 0)
        {
            runs.back().second = x;
            bottoms.back() = std::max (bottoms.back(), bottom);
        }
        inRun = bottom >= 0;
    }

    // Three digits, then "H" and "z", all inside the label; the letters stand on the line the "0"'s bottom
    // segment draws (a "4" has none).
    ASSERT_EQ (runs.size(), 5u);
    EXPECT_LT (runs.back().second, label.getWidth() - 1);
    // Runs 0 to 2 are the digits, so index 2 is the "0"; 3 and 4 are "H" and "z".
    EXPECT_NEAR (bottoms[3], bottoms[2], 1);
    EXPECT_NEAR (bottoms[4], bottoms[2], 1);

    // The letters are smaller than the digits, and apart from them.
    const auto digitWidth = runs[0].second - runs[0].first;
    // Last minus first column is one less than the true width on both sides, so the comparison
    // still holds.
    EXPECT_LT (runs[3].second - runs[3].first, digitWidth);
    // A difference above 2 means at least two empty columns between the "0" and the "H".
    EXPECT_GT (runs[3].first - runs[2].second, 2);
}
