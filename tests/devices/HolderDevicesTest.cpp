#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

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
