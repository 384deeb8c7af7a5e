#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include "common/WaitFor.h"

using namespace devicetest;

// The selector as the app's settings page builds it: on the holder's device manager, with the processor's
// channel counts. The holder opens the guitar input alone, and a click on another input moves it there.
TEST (HolderDevices, TheSelectorShowsTheGuitarInputAndMovesIt)
{
    FakeDeviceTypeSpec spec;
    spec.inputChannels = { "In 1", "In 2", "In 3", "In 4" };
    tessiktest::ScopedFakeAudioDevices fakes ({ spec });
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
    auto& manager = holder.deviceManager;
    ASSERT_EQ (manager.getAudioDeviceSetup().inputChannels, channels ({ 0 }));

    auto selector = makeSelector (manager, holder.getNumInputChannels(), holder.getNumOutputChannels());
    PageLayout {}.applyTo (*selector);
    EXPECT_EQ (selector->getDeviceTypeBox(), nullptr) << "the fake type is the only one";

    auto& inputs = *selector->getSettingsPanel()->getInputChannelList();
    EXPECT_EQ (inputs.getItems(), spec.inputChannels);
    clickRow (inputs, 2, 0.5f * (float) inputs.getRowHeight());
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels, channels ({ 2 }));
    EXPECT_EQ (tessiktest::FakeDevice::current (manager).getActiveInputChannels(), channels ({ 2 }));
}

// The player picks "none" as the input (or output) device and later a device again. The device manager forgot
// the channels with the old device: the new one starts as the app's first start opens one, with the guitar input
// (the first) and the first two outputs, so the guitar is heard without ticking anything.
TEST (HolderDevices, ADeviceChosenWhereThereWasNoneStartsWithTheGuitarInputAndTwoOutputs)
{
    FakeDeviceTypeSpec spec;
    spec.inputDevices = { "Interface In", "Webcam Mic" };
    spec.outputDevices = { "Interface Out", "Headphones" };
    spec.inputChannels = { "In 1", "In 2", "In 3", "In 4" };
    spec.outputChannels = { "Out 1", "Out 2", "Out 3", "Out 4" };
    tessiktest::ScopedFakeAudioDevices fakes ({ spec });
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
    auto& manager = holder.deviceManager;
    holder.shouldMuteInput = false;
    testwait::pumpAndDrain (10);

    // The player had moved the guitar to the third input and chosen a mono output.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputChannels = channels ({ 2 });
    setup.outputChannels = channels ({ 0 });
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    // With the limits the app's settings page gives it: what the processor accepts, not what it carries now.
    const auto largest = juce::TessikStandalonePluginHolder::getLargestSupportedChannels (*holder.processor);
    auto selector = makeSelector (manager, largest.inputs, largest.outputs);
    auto* panel = selector->getSettingsPanel();
    auto& inputBox = *panel->getInputDeviceBox();
    auto& outputBox = *panel->getOutputDeviceBox();

    struct Step
    {
        const char* what;
        juce::ComboBox& box;
        int id;
        juce::BigInteger inputs, outputs;
    };
    for (const auto& step : { Step { "input none", inputBox, -1, {}, channels ({ 0 }) },
                              Step { "an input device from none", inputBox, 2, channels ({ 0 }), channels ({ 0 }) },
                              Step { "output none", outputBox, -1, channels ({ 0 }), {} },
                              Step { "an output device from none", outputBox, 1, channels ({ 0 }), channels ({ 0, 1 }) },
                              Step { "another input device", inputBox, 1, channels ({ 0 }), channels ({ 0, 1 }) } })
    {
        SCOPED_TRACE (step.what);
        step.box.setSelectedId (step.id, juce::sendNotificationSync);
        EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), step.inputs.toString (2));
        EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toString (2), step.outputs.toString (2));

        if (step.inputs.isZero() || step.outputs.isZero())
            continue;

        auto& device = tessiktest::FakeDevice::current (manager);
        EXPECT_EQ (device.getActiveInputChannels().toString (2), step.inputs.toString (2));
        EXPECT_EQ (device.getActiveOutputChannels().toString (2), step.outputs.toString (2));
        EXPECT_EQ (holder.processor->getMainBusNumInputChannels(), 1);
        EXPECT_GT (playedLevel (manager), 0.01f) << "the guitar is not heard";
    }
}
