// The audio device stops by itself (JACK's device does when its server quits) or fails, as opposed to a restart
// that the device manager makes: the holder closes it, tells the editor, and opens it again with the setup it had
// once it is there again.
#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include "common/WaitFor.h"

using namespace devicetest;

namespace
{
bool isRunning (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}
} // namespace

// The server quits with the guitar on the third input of a mono output at 44.1 kHz: the device is closed and the
// editor told once. While the server is away, the device is looked for in vain and listed nowhere; once it is back,
// the device opens again as it was, the guitar is heard, and what the player chose is still what is stored.
TEST (DeviceStops, ADeviceWhoseServerQuitsIsOpenedAgainAsItWasWhenTheServerReturns)
{
    FakeDeviceTypeSpec spec;
    spec.inputChannels = { "In 1", "In 2", "In 3", "In 4" };
    tessiktest::ScopedFakeAudioDevices fakes ({ spec });
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
    auto& manager = holder.deviceManager;
    holder.shouldMuteInput = false;
    holder.lostDeviceRetryMs = 50;
    int stops = 0;
    holder.audioStopped = [&stops] { ++stops; };
    testwait::pumpAndDrain (10);

    auto setup = manager.getAudioDeviceSetup();
    setup.inputChannels = channels ({ 2 });
    setup.outputChannels = channels ({ 0 });
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.sampleRate = 44100.0;
    setup.bufferSize = 512;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    const auto stored = manager.createStateXml()->toString();
    ASSERT_GT (playedLevel (manager), 0.01f);
    testwait::pumpAndDrain (200);
    ASSERT_EQ (stops, 0) << "a restart is no stop";

    spec.serverRuns->store (false);
    tessiktest::FakeDevice::current (manager).stopOnItsOwn();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }, 5000));
    EXPECT_EQ (stops, 1);
    EXPECT_TRUE (holder.isReopeningLostDevice());

    // Away: several attempts fail, and the type lists no device.
    testwait::pumpAndDrain (400);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (manager.getCurrentDeviceTypeObject()->getDeviceNames (false).isEmpty());
    EXPECT_TRUE (holder.isReopeningLostDevice());
    EXPECT_EQ (stops, 1);

    spec.serverRuns->store (true);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return isRunning (manager); }, 5000)) << "the device never came back";
    EXPECT_FALSE (holder.isReopeningLostDevice());
    const auto now = manager.getAudioDeviceSetup();
    EXPECT_EQ (now.inputChannels.toString (2), channels ({ 2 }).toString (2));
    EXPECT_EQ (now.outputChannels.toString (2), channels ({ 0 }).toString (2));
    EXPECT_EQ (now.sampleRate, 44100.0);
    EXPECT_EQ (now.bufferSize, 512);
    EXPECT_GT (playedLevel (manager), 0.01f) << "the guitar is not heard again";
    EXPECT_EQ (manager.createStateXml()->toString(), stored) << "the player's choice is what is stored";
    EXPECT_EQ (stops, 1);
}

// What is no loss of the device: a restart (the player picks another buffer size) tells nobody anything; channels
// all unticked, or no device chosen, stop the audio (the editor is told, a take ends) but leave the device as the
// player left it, with nothing opened again behind the player's back.
TEST (DeviceStops, RestartsAndThePlayersOwnStopsAreNoLoss)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)> change;
        bool audioStops, deviceStays;
    };

    for (const auto& c : { Case { "another buffer size", [] (auto& s) { s.bufferSize = 512; }, false, true },
                           Case { "no channel ticked", [] (auto& s) { s.inputChannels.clear(); s.outputChannels.clear(); }, true, true },
                           Case { "no device chosen", [] (auto& s) { s.inputDeviceName = s.outputDeviceName = {}; }, true, false } })
    {
        SCOPED_TRACE (c.what);
        tessiktest::ScopedFakeAudioDevices fakes;
        juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
        auto& manager = holder.deviceManager;
        holder.lostDeviceRetryMs = 50;
        int stops = 0;
        holder.audioStopped = [&stops] { ++stops; };
        testwait::pumpAndDrain (10);

        auto setup = manager.getAudioDeviceSetup();
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        c.change (setup);
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
        testwait::pumpAndDrain (400);

        EXPECT_EQ (stops, c.audioStops ? 1 : 0);
        EXPECT_EQ (manager.getCurrentAudioDevice() != nullptr, c.deviceStays);
        EXPECT_FALSE (holder.isReopeningLostDevice());
        EXPECT_EQ (isRunning (manager), ! c.audioStops);
    }
}
