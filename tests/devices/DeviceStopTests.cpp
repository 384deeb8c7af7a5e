// The audio device stops by itself (JACK's device does when its server quits), stops calling back without a word
// (JUCE's ALSA device does when its interface is unplugged) or fails, as opposed to a restart that the device
// manager makes: the holder closes it, tells the editor, and opens it again with the setup it had once it is there
// again.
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

// The guitar (the fake input's sine) comes out of a device that keeps time.
bool isHeard (juce::AudioDeviceManager& manager)
{
    auto* device = dynamic_cast<tessiktest::FakeDevice*> (manager.getCurrentAudioDevice());
    return device != nullptr && device->loudestOutput() > 0.01f;
}
} // namespace

// The device goes with the guitar on the third input of a mono output at 44.1 kHz: its server quits, or its
// interface is unplugged and it stops calling back. It is closed and the editor told once. While it is away, the
// device is looked for in vain and listed nowhere; once it is back, it opens again as it was, the guitar is heard,
// and what the player chose is still what is stored.
TEST (DeviceStops, ADeviceThatGoesIsOpenedAgainAsItWasWhenItIsBack)
{
    struct Way
    {
        const char* what;
        std::function<void (juce::TessikStandalonePluginHolder&, tessiktest::FakeDevice&)> goes;
    };

    // The holder watches for pauses from the moment the device falls silent: a thread of a busy machine's that
    // is late for long is no device that stopped.
    for (const auto& way : { Way { "its server quits", [] (auto&, auto& device) { device.stopOnItsOwn(); } },
                             Way { "it stops calling back", [] (auto& holder, auto& device) {
                                      holder.setLongestPauseMs (200);
                                      device.fallSilent();
                                  } } })
    {
        SCOPED_TRACE (way.what);
        FakeDeviceTypeSpec spec;
        spec.inputChannels = { "In 1", "In 2", "In 3", "In 4" };
        spec.keepsTime = true;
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
        ASSERT_TRUE (testwait::pumpUntil ([&] { return isHeard (manager); })) << "the guitar is not heard";
        testwait::pumpAndDrain (200);
        ASSERT_EQ (stops, 0) << "a restart is no stop";

        spec.serverRuns->store (false);
        way.goes (holder, tessiktest::FakeDevice::current (manager));
        ASSERT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }, 5000));
        holder.setLongestPauseMs (0);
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
        EXPECT_TRUE (testwait::pumpUntil ([&] { return isHeard (manager); })) << "the guitar is not heard again";
        EXPECT_EQ (manager.createStateXml()->toString(), stored) << "the player's choice is what is stored";
        EXPECT_EQ (stops, 1);
    }
}

// JACK's shutdown thread tells the device's callback that it stopped, then goes on closing the device and marks
// it closed last. Held in between for as long as the test likes, the device is not deleted under it, while the
// editor is told at once all the same; once that thread has marked the device closed, it is deleted, and opened
// again when its server is back.
TEST (DeviceStops, ADeviceIsNotDeletedUnderTheThreadThatIsStillClosingIt)
{
    FakeDeviceTypeSpec spec;
    tessiktest::ScopedFakeAudioDevices fakes ({ spec });
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
    auto& manager = holder.deviceManager;
    holder.lostDeviceRetryMs = 50;
    int stops = 0;
    holder.audioStopped = [&stops] { ++stops; };
    testwait::pumpAndDrain (10);

    const auto hold = std::make_shared<juce::WaitableEvent> (true);
    auto* stopping = &tessiktest::FakeDevice::current (manager);
    spec.serverRuns->store (false);
    stopping->stopOnItsOwn (hold);

    ASSERT_TRUE (testwait::pumpUntil ([&] { return stops > 0; }, 5000)) << "the editor is not told while the thread closes the device";
    EXPECT_TRUE (holder.isReopeningLostDevice());
    EXPECT_EQ (manager.getCurrentAudioDevice(), stopping) << "the device is gone while its thread is still in it";
    EXPECT_EQ (spec.freedUnderTheirThread->load(), 0);

    hold->signal();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }, 5000))
        << "the device is not closed once its thread has finished";
    EXPECT_EQ (spec.freedUnderTheirThread->load(), 0);

    spec.serverRuns->store (true);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return isRunning (manager); }, 5000)) << "the device never came back";
    EXPECT_EQ (stops, 1);
}

// What is no loss of the device: a restart (the player picks another buffer size) tells nobody anything; channels
// all unticked, or no device chosen, stop the audio (the editor is told, a take ends) but leave the device as the
// player left it, with nothing opened again behind the player's back. Nor are the pauses of a device that keeps
// time, watched for pauses longer than 250 ms from then on: between buffers of 500 ms, or once the player has left
// it without channels (the app stopped it).
TEST (DeviceStops, RestartsThePlayersOwnStopsAndLongBuffersAreNoLoss)
{
    constexpr int longestPauseMs = 250;

    struct Case
    {
        const char* what;
        bool keepsTime;
        std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)> change;
        bool audioStops, deviceStays;
    };

    const auto noChannel = [] (auto& s) { s.inputChannels.clear(); s.outputChannels.clear(); };

    for (const auto& c : { Case { "another buffer size", false, [] (auto& s) { s.bufferSize = 512; }, false, true },
                           Case { "no channel ticked", false, noChannel, true, true },
                           Case { "no device chosen", false, [] (auto& s) { s.inputDeviceName = s.outputDeviceName = {}; }, true, false },
                           Case { "buffers of 500 ms, keeping time", true, [] (auto& s) { s.sampleRate = 48000.0; s.bufferSize = 24000; }, false, true },
                           Case { "no channel ticked, keeping time", true, noChannel, true, true } })
    {
        SCOPED_TRACE (c.what);
        FakeDeviceTypeSpec spec;
        spec.keepsTime = c.keepsTime;
        spec.bufferSizes = { 256, 512, 24000 };
        tessiktest::ScopedFakeAudioDevices fakes ({ spec });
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
        auto* device = dynamic_cast<tessiktest::FakeDevice*> (manager.getCurrentAudioDevice());
        const auto blocksBefore = device != nullptr ? device->blocksPumped.load() : 0;
        if (c.keepsTime)
            holder.setLongestPauseMs (longestPauseMs);

        // Four times the longest pause, and four buffer periods of a device that keeps time and plays.
        testwait::pumpAndDrain (4 * longestPauseMs);
        if (c.keepsTime && ! c.audioStops)
            EXPECT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() != device || device->blocksPumped.load() >= blocksBefore + 4; }));

        EXPECT_EQ (stops, c.audioStops ? 1 : 0);
        EXPECT_EQ (device != nullptr, c.deviceStays);
        EXPECT_EQ (manager.getCurrentAudioDevice(), device) << "the device was closed";
        EXPECT_FALSE (holder.isReopeningLostDevice());
        EXPECT_EQ (isRunning (manager), ! c.audioStops);
    }
}
