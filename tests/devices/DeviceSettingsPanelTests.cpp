/*
 * Checks the settings panel inside the selector: where its rows sit, what its boxes list, what a
 * choice does to the device setup, and how the input level meter follows the signal. Most tests
 * open fake devices, build a selector on their manager, change a box with a synchronous
 * notification and read the manager's setup back at once. The meter tests use the ShowingMeter
 * fixture, which puts the selector on the desktop, plays blocks of a fixed level and calls the
 * meter's timer callback directly. What was drawn is then read from DarkSettingsLook.
 */
#include "DeviceSelectorTestSupport.h"

#include <cmath>
#include "common/WaitFor.h"
#include "common/Screen.h"
#include "common/WindowShown.h"
#include "modules/QV_core/ui/SegmentMeter.h"

using namespace devicetest;

namespace
{
// Cuts each value on its own, not the edges: x 10.6 with width 5.6 gives 10 and 5, so the right
// edge is 15 though the exact one is 16.2.
juce::Rectangle<int> truncated (float x, float y, float w, float h)
{
    return { (int) x, (int) y, (int) w, (int) h };
}

// Two devices a side make a pick visible in the setup, and four channels a side leave room for
// choices beyond the first two, which the defaults would not give.
FakeDeviceTypeSpec twoOfEach()
{
    FakeDeviceTypeSpec spec;
    spec.inputDevices = { "Interface In", "Webcam Mic" };
    spec.outputDevices = { "Interface Out", "Headphones" };
    spec.inputChannels = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputChannels = { "Out 1", "Out 2", "Out 3", "Out 4" };
    return spec;
}
} // namespace

// Every row at its fixed place, with the values the page writes, at a small and a large page.
class PanelLayout : public ::testing::TestWithParam<PageLayout>
{
};

TEST_P (PanelLayout, RowsListsTestButtonAndMeterSitWhereThePageValuesPutThem)
{
    const auto page = GetParam();
    FakeDevices devices;
    auto selector = makeSelector (devices.manager);
    page.applyTo (*selector);
    auto* panel = selector->getSettingsPanel();
    ASSERT_NE (panel, nullptr);

    const auto cx = page.controlX(), rh = page.rowHeight(), fh = page.labelFontHeight(), gap = page.rowGap();
    const auto lx = page.labelX(), lw = page.labelWidth();
    const auto w = panel->floatBounds.getWidth();
    const auto y1 = panel->floatBounds.getY();
    // Two device rows, two lists of three rows each, then the rate and buffer rows, with one gap
    // after each. On the 800 by 600 page a row is 36 and a gap 18, so the tops lie 0, 54, 108,
    // 234, 360 and 414 below y1.
    const float rowTops[] = { y1, y1 + rh + gap, y1 + 2 * (rh + gap), y1 + 5 * rh + 3 * gap, y1 + 8 * rh + 4 * gap,
                              y1 + 9 * rh + 5 * gap };
    EXPECT_FLOAT_EQ (w, page.width);

    // The two channel rows have no box here; their lists are checked further down, since they are
    // rounded differently.
    const std::pair<juce::Component*, juce::Label*> boxRows[] = {
        { panel->getInputDeviceBox(), panel->getInputDeviceLabel() },   { panel->getOutputDeviceBox(), panel->getOutputDeviceLabel() },
        { nullptr, panel->getInputChannelLabel() },                     { nullptr, panel->getOutputChannelLabel() },
        { panel->getSampleRateBox(), panel->getSampleRateLabel() },     { panel->getBufferSizeBox(), panel->getBufferSizeLabel() },
    };

    for (size_t row = 0; row < 6; ++row)
    {
        const auto top = rowTops[row];
        auto [box, label] = boxRows[row];
        ASSERT_NE (label, nullptr) << "row " << row;
        // The label is centred on its row by height: (36 - 24) / 2 = 6 below the top on the
        // smaller page.
        EXPECT_EQ (label->getBounds(), truncated (lx, top + (rh - fh) / 2, lw, fh)) << "row " << row;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), fh);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::right));

        if (box != nullptr)
            EXPECT_EQ (box->getBounds(), truncated (cx, top, w / 2, rh)) << "row " << row;
    }

    const std::pair<ChannelList*, float> lists[] = { { panel->getInputChannelList(), rowTops[2] },
                                                     { panel->getOutputChannelList(), rowTops[3] } };

    for (auto [list, top] : lists)
    {
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->getRowHeight(), (int) rh);
        // Unlike the boxes, a list is rounded outwards so that its whole pixels cover the exact
        // area. On the 1333 wide page it runs from 426.56 to 1093.06, which becomes 426 to 1094,
        // and floatBounds keeps the 0.56.
        EXPECT_EQ (list->getBounds(), juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (cx), (int) std::floor (top),
                                                                               (int) std::ceil (cx + w / 2),
                                                                               (int) std::ceil (top + 3 * rh)));
        EXPECT_FLOAT_EQ (list->floatBounds.getX(), cx - std::floor (cx));
        EXPECT_FLOAT_EQ (list->floatBounds.getY(), top - std::floor (top));
        EXPECT_FLOAT_EQ (list->floatBounds.getHeight(), 3 * rh) << "three rows high";
        // Cut to whole pixels: 400 * 0.007 = 2.8 gives 2 on the smaller page, and 666.5 * 0.007 =
        // 4.67 gives 4 on the larger.
        EXPECT_EQ (list->getOutlineThickness(), (int) (w / 2 * 0.01f * 0.7f));
    }

    // On the smaller page the button is 40.8 high and 138.72 wide, and starts 414 + 36 + 45 = 495
    // below y1.
    const auto th = 1.7f * fh, tw = 3.4f * th, ty = rowTops[5] + rh + 2.5f * gap;
    ASSERT_NE (panel->getTestButton(), nullptr);
    EXPECT_EQ (panel->getTestButton()->getBounds(), truncated (cx, ty, tw, th));
    EXPECT_EQ (panel->getTestButton()->getButtonText(), "Test");

    auto* meter = panel->getInputLevelMeter();
    ASSERT_NE (meter, nullptr);
    // The meter starts 2 * (rh - fh) right of the button and is centred on it by height. On the
    // smaller page that is x = 256 + 138.72 + 24 = 418.72, with a top 20.4 - 18 = 2.4 below the
    // button's.
    const auto meterX = cx + tw + 4 * (rh - fh) / 2, meterY = ty + th / 2 - 0.75f * fh;
    EXPECT_EQ (meter->getX(), (int) std::floor (meterX));
    EXPECT_EQ (meter->getY(), (int) std::floor (meterY));
    EXPECT_FLOAT_EQ (meter->floatBounds.getWidth(), tw);
    EXPECT_FLOAT_EQ (meter->floatBounds.getHeight(), 1.5f * fh);
    EXPECT_GT (meter->getX(), panel->getTestButton()->getRight()) << "the meter is right of the button";

    // The panel sets its own height while it updates its controls: the bottom of the lowest child
    // plus 4.
    panel->updateAllControls();
    int lowest = 0;
    for (auto* child : panel->getChildren())
        lowest = juce::jmax (lowest, child->getBottom());
    EXPECT_EQ (panel->getHeight(), lowest + 4);
    // The lowest child has to be the button or the meter, so this also fails if another control
    // ends up below them.
    EXPECT_EQ (lowest, meter->getBottom() > panel->getTestButton()->getBottom() ? meter->getBottom()
                                                                                 : panel->getTestButton()->getBottom());
}

INSTANTIATE_TEST_SUITE_P (DevicePanel, PanelLayout,
                          ::testing::Values (PageLayout { 800.0f, 600.0f, 0.0f, 0.0f },
                                             PageLayout { 1333.0f, 1017.5f, 0.4f, 0.7f }),
                          [] (const auto& info) { return "Page" + std::to_string ((int) info.param.width); });

TEST (DevicePanel, ListsRatesAndBufferSizesWithTheirMilliseconds)
{
    auto spec = twoOfEach();
    spec.sampleRates = { 44100.0, 48000.0 };
    spec.bufferSizes = { 128, 512 };
    FakeDevices devices { { spec } };
    auto setup = devices.setup();
    setup.sampleRate = 44100.0;
    setup.bufferSize = 512;
    // The rate and buffer size are set before the selector is built, so the boxes have to pick
    // them up from the open device.
    ASSERT_TRUE (devices.manager.setAudioDeviceSetup (setup, true).isEmpty());

    auto selector = makeSelector (devices.manager);
    auto* panel = selector->getSettingsPanel();

    auto* rates = panel->getSampleRateBox();
    ASSERT_EQ (rates->getNumItems(), 2);
    EXPECT_EQ (rates->getItemText (0), "44100 Hz");
    EXPECT_EQ (rates->getItemId (0), 44100);
    EXPECT_EQ (rates->getItemText (1), "48000 Hz");
    EXPECT_EQ (rates->getItemId (1), 48000);
    EXPECT_EQ (rates->getText(), "44100 Hz");

    auto* buffers = panel->getBufferSizeBox();
    ASSERT_EQ (buffers->getNumItems(), 2);
    // 512 / 44100 s is 11.61 ms, shown with one decimal. The item's id is the buffer size itself,
    // just as a rate's id is the rate in Hz.
    EXPECT_EQ (buffers->getItemText (1), "512 samples (11.6 ms)");
    EXPECT_EQ (buffers->getItemId (1), 512);
    EXPECT_EQ (buffers->getSelectedId(), 512);

    EXPECT_EQ (panel->getInputDeviceBox()->getText(), "Interface In");
    // The two devices take indices 0 and 1, so the "none" entry comes last, with the id -1 that no
    // device has.
    EXPECT_EQ (panel->getInputDeviceBox()->getItemText (2), getNoDeviceString());
    EXPECT_EQ (panel->getInputDeviceBox()->getItemId (2), -1);
    EXPECT_EQ (panel->getOutputDeviceLabel()->getText(), "Output:");
    EXPECT_EQ (panel->getInputChannelLabel()->getText(), "Input channels:");
    EXPECT_EQ (panel->getSampleRateLabel()->getText(), "Sample rate:");
    EXPECT_EQ (panel->getBufferSizeLabel()->getText(), "Audio buffer size:");
}

TEST (DevicePanel, ADeviceThatReportsNoRateCountsMillisecondsAt48k)
{
    auto spec = twoOfEach();
    spec.sampleRates = {};
    spec.bufferSizes = { 512 };
    FakeDevices devices { { spec } };
    ASSERT_NE (devices.manager.getCurrentAudioDevice(), nullptr);
    // The case under test depends on this: with a usable rate, the milliseconds would be worked
    // out from that rate.
    ASSERT_LE (devices.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 0.0);

    auto selector = makeSelector (devices.manager);
    // 512 / 48000 s is 10.67 ms, shown as 10.7.
    EXPECT_EQ (selector->getSettingsPanel()->getBufferSizeBox()->getItemText (0), "512 samples (10.7 ms)");
}

TEST (DevicePanel, PickingAnInputDeviceKeepsTheChosenInputsAndAnOutputDeviceTakesTheDefaultOutputs)
{
    FakeDevices devices { { twoOfEach() } };
    // Neither choice is what the defaults would give, so channels that were kept can be told from
    // channels that were reset.
    devices.activateInputs ({ 2 });
    devices.activateOutputs ({ 2, 3 });
    auto selector = makeSelector (devices.manager);
    auto* panel = selector->getSettingsPanel();

    panel->getInputDeviceBox()->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (devices.setup().inputDeviceName, "Webcam Mic");
    // Input 2 survives the change of device, and the outputs are not touched by a change on the
    // input side.
    EXPECT_EQ (devices.setup().inputChannels, channels ({ 2 }));
    EXPECT_EQ (devices.setup().outputChannels, channels ({ 2, 3 }));
    EXPECT_EQ (panel->getInputDeviceBox()->getSelectedId(), 2);

    panel->getOutputDeviceBox()->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (devices.setup().outputDeviceName, "Headphones");
    // Outputs 2 and 3 were active, so two are taken again, but counted from the first: 0 and 1.
    EXPECT_EQ (devices.setup().outputChannels, channels ({ 0, 1 })) << "the first as many as were active";
    EXPECT_EQ (devices.setup().inputChannels, channels ({ 2 }));
    EXPECT_EQ (panel->getOutputDeviceBox()->getSelectedId(), 2);
    EXPECT_TRUE (panel->getTestButton()->isEnabled());

    // Choosing "none" stores an empty device name, and the button is disabled rather than removed.
    panel->getOutputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (devices.setup().outputDeviceName, "");
    EXPECT_FALSE (panel->getTestButton()->isEnabled()) << "nothing to play a test tone on";
}

TEST (DevicePanel, ADeviceTypeWithoutSeparateInputsAndOutputsShowsOneDeviceBox)
{
    auto spec = twoOfEach();
    spec.separateInputsAndOutputs = false;
    // Both sides list the same names, as one device serves as input and output.
    spec.inputDevices = spec.outputDevices = { "Duplex A", "Duplex B" };
    FakeDevices devices { { spec } };
    auto selector = makeSelector (devices.manager);
    auto* panel = selector->getSettingsPanel();

    EXPECT_EQ (panel->getInputDeviceBox(), nullptr);
    EXPECT_EQ (panel->getInputDeviceLabel(), nullptr);
    EXPECT_EQ (panel->getInputLevelMeter(), nullptr);
    ASSERT_NE (panel->getOutputDeviceBox(), nullptr);
    EXPECT_EQ (panel->getOutputDeviceLabel()->getText(), "Device:");

    panel->getOutputDeviceBox()->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (devices.setup().outputDeviceName, "Duplex B");
    // The single box writes its choice to both names of the setup.
    EXPECT_EQ (devices.setup().inputDeviceName, "Duplex B");
}

TEST (DevicePanel, WithoutOutputsThereIsNoOutputBoxNorTestButtonButTheMeterKeepsItsPlace)
{
    FakeDevices devices { { twoOfEach() } };
    const PageLayout page;
    auto withOutputs = makeSelector (devices.manager, 2, 2);
    // Both selectors share one manager and one page, so any difference in the layout can only come
    // from the missing outputs.
    auto withoutOutputs = makeSelector (devices.manager, 2, 0);
    page.applyTo (*withOutputs);
    page.applyTo (*withoutOutputs);
    auto* panel = withoutOutputs->getSettingsPanel();

    EXPECT_EQ (panel->getOutputDeviceBox(), nullptr);
    EXPECT_EQ (panel->getOutputDeviceLabel(), nullptr);
    EXPECT_EQ (panel->getTestButton(), nullptr);
    EXPECT_EQ (panel->getOutputChannelList(), nullptr);
    ASSERT_NE (panel->getInputDeviceBox(), nullptr);
    ASSERT_NE (panel->getInputLevelMeter(), nullptr);
    // The meter is placed as if the button were there, and the channel list as if the output
    // device row were.
    EXPECT_EQ (panel->getInputLevelMeter()->getBounds(), withOutputs->getSettingsPanel()->getInputLevelMeter()->getBounds());
    EXPECT_EQ (panel->getInputChannelList()->getBounds(), withOutputs->getSettingsPanel()->getInputChannelList()->getBounds());
}

TEST (DevicePanel, WithoutAnOpenDeviceOnlyTheDeviceBoxesRemainOnTheNoDeviceEntry)
{
    FakeDevices devices { { twoOfEach() } };
    auto selector = makeSelector (devices.manager);
    auto* panel = selector->getSettingsPanel();

    devices.manager.closeAudioDevice();
    // Called directly so that the test need not wait for the manager's change message to come
    // through the message loop.
    panel->updateAllControls();

    EXPECT_EQ (panel->getInputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel->getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel->getInputDeviceBox()->getText(), getNoDeviceString());
    // The list's type is spelled out because the pointers are of different component classes and
    // none could be deduced. The controls that depend on an open device are removed, not just
    // hidden.
    for (auto* gone : std::initializer_list<juce::Component*> { panel->getSampleRateBox(), panel->getBufferSizeBox(),
                                                                panel->getSampleRateLabel(), panel->getBufferSizeLabel(),
                                                                panel->getInputChannelList(), panel->getOutputChannelList(),
                                                                panel->getInputChannelLabel(), panel->getOutputChannelLabel() })
        EXPECT_EQ (gone, nullptr);
    EXPECT_NE (panel->getTestButton(), nullptr);
    EXPECT_NE (panel->getInputLevelMeter(), nullptr);
}

TEST (DevicePanel, ARateTheDeviceRefusesIsReportedAndAChannelChoiceIsNot)
{
    auto spec = twoOfEach();
    spec.sampleRates = { 48000.0, 96000.0 };
    spec.ratesThatFail = { 96000.0 };
    FakeDevices devices { { spec } };
    auto selector = makeSelector (devices.manager);
    auto* panel = selector->getSettingsPanel();

    juce::StringArray shown;
    // Replaces the panel's way of showing an error with one that collects the text, so the test
    // can count the reports and read them.
    panel->showError = [&] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };

    panel->getInputChannelList()->flipEnablement (3, false);
    EXPECT_TRUE (shown.isEmpty());

    // The device offers this rate in its list but fails to open at it, so the choice can be made
    // and then has to be reported, once.
    panel->getSampleRateBox()->setSelectedId (96000, juce::sendNotificationSync);
    ASSERT_EQ (shown.size(), 1);
    EXPECT_TRUE (shown[0].startsWith ("Error when trying to open audio device!: Fake device cannot run at 96000")) << shown[0];
}

TEST (DevicePanel, AdvancedSettingsAskedForStayHiddenUntilShown)
{
    FakeDevices devices;
    // The last argument asks for the advanced settings to be hidden. Their controls exist all the
    // same, which is why the test can ask them whether they are visible.
    auto selector = makeSelector (devices.manager, 2, 2, false, true);
    PageLayout {}.applyTo (*selector);
    auto* panel = selector->getSettingsPanel();
    auto* button = panel->getAdvancedSettingsButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getButtonText(), "Show advanced settings...");
    EXPECT_FALSE (panel->getSampleRateBox()->isVisible());
    EXPECT_FALSE (panel->getBufferSizeLabel()->isVisible());

    // triggerClick only posts the click, so the message loop has to run before its effect can be
    // seen.
    button->triggerClick();
    testwait::pumpAndDrain (50);

    EXPECT_EQ (button->getButtonText(), "Hide advanced settings...");
    EXPECT_TRUE (panel->getSampleRateBox()->isVisible());
    EXPECT_TRUE (panel->getBufferSizeLabel()->isVisible());
    EXPECT_GT (button->getY(), panel->getTestButton()->getBottom());
}

namespace
{
// The selector on a page that is on screen, since the meter reads levels only while it shows.
struct ShowingMeter : ::testing::Test
{
    // The selector already exists here, since the members are initialised before this body runs.
    // It is laid out before the window goes on the desktop, so the meter has its place when it
    // first shows.
    ShowingMeter()
    {
        devices.activateInputs ({ 0, 1 });
        pageComponent.setLookAndFeel (&look);
        pageComponent.setSize (800, 600);
        pageComponent.addAndMakeVisible (*selector);
        PageLayout {}.applyTo (*selector);
        pageComponent.addToDesktop (0);
        pageComponent.setVisible (true);
        // The selector's once-a-second refresh re-lays the panel out, which repaints the meter too.
        selector->stopTimer();
    }

    ~ShowingMeter() override
    {
        // The window leaves the desktop and lets go of the look while both still exist; the
        // members are destroyed only after this body.
        pageComponent.removeFromDesktop();
        pageComponent.setLookAndFeel (nullptr);
    }

    // Plays a block whose every input sample is `value`; the device manager's level follows its peak.
    void playLevel (float value)
    {
        auto& device = tessiktest::FakeDevice::current (devices.manager);
        for (int ch = 0; ch < device.input.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (device.input.getWritePointer (ch), value, device.input.getNumSamples());
        device.pump (256);
    }

    // Paints the meter into a throwaway image, so the level comes back at once without waiting for
    // the window. This paint raises look.meterDraws too, so it must not be used between two
    // readings of that count.
    float drawnLevel()
    {
        juce::Image image (juce::Image::ARGB, 200, 50, true);
        juce::Graphics g (image);
        meter().paintEntireComponent (g, false);
        return look.lastMeterLevel;
    }

    SimpleDeviceManagerInputLevelMeter& meter() { return *selector->getSettingsPanel()->getInputLevelMeter(); }

    // The order matters: members are destroyed from the last to the first, so the selector goes
    // before the page that shows it, the look it draws with and the manager it listens to.
    FakeDevices devices;
    DarkSettingsLook look;
    juce::Component pageComponent;
    std::unique_ptr<QVDeviceSelector> selector = makeSelector (devices.manager);
};
} // namespace

TEST_F (ShowingMeter, DrawsTheCubeRootOfTheLevel)
{
    ASSERT_TRUE (meter().isShowing());
    EXPECT_FLOAT_EQ (drawnLevel(), 0.0f);

    playLevel (0.125f);
    // Stands in for a tick of the meter's timer, so the test does not depend on when a real one
    // arrives.
    meter().timerCallback();
    EXPECT_NEAR (meter().getLevel(), 0.125f, 1.0e-4f);
    // The meter keeps the plain level and takes the cube root only for drawing: 0.5 * 0.5 * 0.5 =
    // 0.125.
    EXPECT_NEAR (drawnLevel(), 0.5f, 1.0e-3f);
}

TEST_F (ShowingMeter, IgnoresChangesOfAtMostFiveThousandths)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    playLevel (0.125f);
    meter().timerCallback();
    const auto shown = meter().getLevel();

    // What reaches the screen. The window paints everything repainted since its last paint in one go, so once
    // a marker repainted after a change has been painted, so has any repaint the change asked for, however
    // late a busy machine gets round to it.
    struct PaintMarker : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };
    PaintMarker marker;
    pageComponent.addAndMakeVisible (marker);
    // Two by two pixels in the bottom right corner, at (798, 598). If it overlapped the meter,
    // repainting the marker would draw the meter as well and spoil the count.
    marker.setBounds (pageComponent.getLocalBounds().withTrimmedLeft (pageComponent.getWidth() - 2).withTrimmedTop (pageComponent.getHeight() - 2));
    ASSERT_FALSE (marker.getScreenBounds().intersects (meter().getScreenBounds()));

    // Showing the window asks for the whole of it to be painted once the X server has mapped it, which a busy
    // machine may do after the window's first paints: the meter would be drawn then, whatever the level did.
    const auto beforeExposure = marker.paints;
    ASSERT_TRUE (tessiktest::exposeOnceMapped (marker));
    ASSERT_TRUE (testwait::pumpUntil ([&] { return marker.paints > beforeExposure; }));

    const auto paintsLanded = [&marker]
    {
        // The count is taken before the repaint is asked for, so only a paint that comes later
        // ends the wait.
        const auto before = marker.paints;
        marker.repaint();
        return testwait::pumpUntil ([&] { return marker.paints > before; });
    };

    const auto drawsAfter = [&] (float value)
    {
        // Clears repaints still waiting from before, which would otherwise be counted as caused by
        // the new level.
        EXPECT_TRUE (paintsLanded()) << "the window paints what showing it asked for";
        const auto before = look.meterDraws;
        playLevel (value);
        meter().timerCallback();
        // Gives a repaint asked for by the callback time to happen; without this wait, a count of
        // zero would prove nothing.
        EXPECT_TRUE (paintsLanded());
        return look.meterDraws - before;
    };

    // 0.129 is 0.004 above the 0.125 shown, so it is ignored. The comparison uses the plain level:
    // the cube roots, 0.5 and 0.5053, are more than five thousandths apart.
    EXPECT_EQ (drawsAfter (0.129f), 0);
    EXPECT_EQ (meter().getLevel(), shown);

    // 0.135 is 0.010 above the level still held, so the meter takes it over and draws again.
    EXPECT_GT (drawsAfter (0.135f), 0);
    EXPECT_NEAR (meter().getLevel(), 0.135f, 1.0e-4f);
}

// A note that dies away into silence read at the meter's pace (20 times a second, a second's blocks of the fake
// device each time): the level falls by less than five thousandths between the late reads, and the meter stayed
// on the last one it drew, a segment lit on a silent input for good.
TEST_F (ShowingMeter, ALevelThatDiesAwayLeavesTheMeterDark)
{
    playLevel (0.5f);
    meter().timerCallback();
    ASSERT_GT (meter().getLevel(), 0.4f);

    // One read's share of blocks, a twentieth of a second rounded up: at 48 kHz, 48000 / 20 / 256
    // = 9.375 gives 10. The 100 reads below thus cover at least five seconds of silence.
    const auto blocksPerRead = (int) std::ceil (tessiktest::FakeDevice::current (devices.manager).getCurrentSampleRate() / 20.0 / 256.0);
    for (int read = 0; read < 100; ++read)
    {
        for (int block = 0; block < blocksPerRead; ++block)
            playLevel (0.0f);
        meter().timerCallback();
    }

    // Exactly zero, not merely close to it: the cube root makes small remainders large, and a
    // level of 0.001 would still be drawn at 0.1.
    EXPECT_EQ (meter().getLevel(), 0.0f);
    EXPECT_EQ (qv::segmentMeter::litSegments (drawnLevel()), 0) << "drawn at " << drawnLevel();
}

TEST_F (ShowingMeter, AHiddenMeterDropsToZeroAndStopsReading)
{
    playLevel (0.5f);
    meter().timerCallback();
    ASSERT_GT (meter().getLevel(), 0.4f);

    pageComponent.setVisible (false);
    // Checked without running the message loop: the level drops and the timer stops within the
    // call that hides the page.
    EXPECT_EQ (meter().getLevel(), 0.0f);
    EXPECT_FALSE (meter().isTimerRunning()) << "nobody sees a hidden meter: it reads no level";

    pageComponent.setVisible (true);
    EXPECT_TRUE (meter().isTimerRunning());
    // 50 ms makes 20 reads a second.
    EXPECT_EQ (meter().getTimerInterval(), 50);
}
