/*
 * Tests how clicks, keys and direct flips in the device selector's channel lists change the active
 * channels. ChannelLists puts a real selector on top of fake devices; the tests act on its lists
 * and read the result back from the device setup, not from the list, so a change has to get all
 * the way to the device. Inputs and outputs follow different rules, and stereo mode makes one row
 * stand for two channels.
 */
#include "DeviceSelectorTestSupport.h"

using namespace devicetest;

namespace
{
// Four inputs and four outputs; the selector as the page builds it, with room for maxInputs inputs.
struct ChannelLists
{
    explicit ChannelLists (int maxInputs = 2, bool stereoPairs = false, juce::StringArray inputNames = { "In 1", "In 2", "In 3", "In 4" })
        : devices { { specWith (inputNames) } }
    {
        // Done before the selector is built, so every test starts with input 0 as the only active
        // one.
        devices.activateInputs ({ 0 });
        selector = makeSelector (devices.manager, maxInputs, 2, stereoPairs);
        PageLayout {}.applyTo (*selector);
    }

    static FakeDeviceTypeSpec specWith (juce::StringArray inputNames)
    {
        FakeDeviceTypeSpec spec;
        spec.inputChannels = inputNames;
        spec.outputChannels = { "Out 1", "Out 2", "Out 3", "Out 4" };
        return spec;
    }

    ChannelList& inputs() const { return *selector->getSettingsPanel()->getInputChannelList(); }
    ChannelList& outputs() const { return *selector->getSettingsPanel()->getOutputChannelList(); }
    // Rows are hit by x position, measured in row heights: half a height lies on the tick box, two
    // heights on the name.
    float tickX() const { return 0.5f * (float) inputs().getRowHeight(); }
    float textX() const { return 2.0f * (float) inputs().getRowHeight(); }
    juce::BigInteger activeInputs() const { return devices.setup().inputChannels; }

    // The selector uses the manager in devices, so it is declared after it and destroyed before
    // it.
    FakeDevices devices;
    std::unique_ptr<QVDeviceSelector> selector;
};

const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (ChannelList, APlainClickMovesTheSingleInputAndCtrlClickAddsOne)
{
    ChannelLists lists;
    ASSERT_EQ (lists.activeInputs(), channels ({ 0 }));

    clickRow (lists.inputs(), 1, lists.tickX());
    EXPECT_EQ (lists.activeInputs(), channels ({ 1 }));
    EXPECT_FALSE (lists.devices.setup().useDefaultInputChannels);

    clickRow (lists.inputs(), 2, lists.tickX(), ctrl);
    EXPECT_EQ (lists.activeInputs(), channels ({ 1, 2 }));
}

TEST (ChannelList, ClickingTheOnlyActiveInputLeavesNone)
{
    ChannelLists lists;
    clickRow (lists.inputs(), 0, lists.tickX());
    EXPECT_TRUE (lists.activeInputs().isZero());
}

TEST (ChannelList, AClickOnTheTextOnlySelectsAndADoubleClickToggles)
{
    ChannelLists lists;

    clickRow (lists.inputs(), 1, lists.textX());
    EXPECT_EQ (lists.inputs().getSelectedRow(), 1);
    EXPECT_EQ (lists.activeInputs(), channels ({ 0 }));

    doubleClickRow (lists.inputs(), 1, lists.textX());
    EXPECT_EQ (lists.activeInputs(), channels ({ 1 }));

    // The return key acts like a double click on the given row: the single input moves from 1 to
    // 2.
    lists.inputs().returnKeyPressed (2);
    EXPECT_EQ (lists.activeInputs(), channels ({ 2 }));
}

TEST (ChannelList, AtTheMaximumTheLowestActiveChannelBelowGivesWayElseTheHighest)
{
    struct Case
    {
        int clicked;
        std::initializer_list<int> expected;
    };

    // Inputs 1 and 3 are active, which is the maximum of two. Clicking 2 drops 1, the lowest
    // active one below it, and leaves 2 and 3. Clicking 0 finds none below, so 3 goes and 0 and 1
    // remain.
    for (const auto& c : { Case { 2, { 2, 3 } }, Case { 0, { 0, 1 } } })
    {
        ChannelLists lists (2);
        lists.devices.activateInputs ({ 1, 3 });
        clickRow (lists.inputs(), c.clicked, lists.tickX(), ctrl);
        EXPECT_EQ (lists.activeInputs(), channels (c.expected)) << "ctrl-click on " << c.clicked;
    }
}

TEST (ChannelList, OutputsToggleFreelyUpToTheirMaximum)
{
    ChannelLists lists;
    lists.devices.activateOutputs ({ 0 });

    // Output 0 stays on when 1 is added, whereas a plain click on an input moves the single tick.
    lists.outputs().flipEnablement (1, false);
    EXPECT_EQ (lists.devices.setup().outputChannels, channels ({ 0, 1 }));
    lists.outputs().flipEnablement (0, false);
    EXPECT_EQ (lists.devices.setup().outputChannels, channels ({ 1 }));
}

TEST (ChannelList, StereoPairsReadAsOneRowEach)
{
    struct Case
    {
        juce::String first, second, pair;
    };

    // A shared prefix is dropped from the second name regardless of case, but a number is never
    // split: 11 and 12 do not become 1 + 2. Spaces at the ends are trimmed.
    for (const auto& c : { Case { "Input 1", "Input 2", "Input 1 + 2" }, Case { "In 11", "In 12", "In 11 + 12" },
                           Case { "Left", "Right", "Left + Right" }, Case { "LINE 1", "line 2", "LINE 1 + 2" }, Case { " Mono ", "Solo", "Mono + Solo" } })
        EXPECT_EQ (ChannelList::getNameForChannelPair (c.first, c.second), c.pair) << c.first << " / " << c.second;

    // With an odd number of inputs the last one gets a row to itself.
    ChannelLists lists (2, true, { "Input 1", "Input 2", "Input 3" });
    EXPECT_EQ (lists.inputs().getItems(), juce::StringArray ({ "Input 1 + 2", "Input 3" }));
}

TEST (ChannelList, InStereoModeAClickTicksBothChannelsOfThePair)
{
    ChannelLists lists (4, true);
    // Only input 0 was active, half of the first pair. Flipping the second pair also completes the
    // first, hence all four, which the maximum of 4 allows.
    lists.inputs().flipEnablement (1, false);
    EXPECT_EQ (lists.activeInputs(), channels ({ 0, 1, 2, 3 }));
    lists.inputs().flipEnablement (0, false);
    EXPECT_EQ (lists.activeInputs(), channels ({ 2, 3 }));
}

TEST (ChannelList, RowsShowTheirTickFromTheDeviceSetupAndTheFirstPaintFillsTheRows)
{
    ChannelLists lists;
    auto& list = lists.inputs();
    EXPECT_EQ (list.getNumRows(), 4);
    EXPECT_EQ (list.getItems()[3], "In 4");
    EXPECT_EQ (list.getEmptyText(), "(no audio input channels found)");

    // Ticks drawn for row 1 before and after it becomes the active input.
    struct TickRecorder : juce::LookAndFeel_V4
    {
        // Records the ticked state the list asks to have drawn, so the test needs no pixels.
        void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool ticked, bool, bool, bool) override
        {
            tick = ticked;
        }
        bool tick = false;
    } recorder;
    list.setLookAndFeel (&recorder);

    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getRowHeight(), true);
    juce::Graphics g (image);
    list.paintListBoxItem (1, g, list.getWidth(), list.getRowHeight(), false);
    EXPECT_FALSE (recorder.tick);
    list.flipEnablement (1, false);
    list.paintListBoxItem (1, g, list.getWidth(), list.getRowHeight(), false);
    EXPECT_TRUE (recorder.tick);
    // The recorder is destroyed before the list, so the list has to let go of it first.
    list.setLookAndFeel (nullptr);
}
