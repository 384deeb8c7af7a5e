// The app on a real JACK server (the dummy driver, a server of this test's own) that dies. JACK's shutdown thread
// tells the device's callbacks, one after another, that the device stopped, and marks the device closed only after
// the last: until then the thread is still in the device, which must not be deleted under it.
#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include "DummyJackServer.h"
#include "common/WaitFor.h"

using namespace devicetest;

namespace
{
// A callback that JACK's shutdown thread tells last, and that holds that thread there until the test lets it go.
struct HeldStop : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}

    void audioDeviceStopped() override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return;

        held = true;
        release.wait();
    }

    juce::WaitableEvent release { true };
    std::atomic<bool> held { false };
};
} // namespace

// The server dies while JACK's shutdown thread is held after the holder has been told: the editor is told at once,
// and the device stays the manager's; once the thread goes on and marks the device closed, the holder closes it.
TEST (JackShutdown, TheDeviceIsNotDeletedUnderJacksShutdownThread)
{
    DummyJackServer server ("shutdown");
    if (! DummyJackServer::jackd().existsAsFile())
        GTEST_SKIP() << "needs JACK's server (/usr/bin/jackd, Debian's jackd2)";
    ASSERT_TRUE (server.running) << "JACK's server did not start: " << server.whyNotRunning;

    HeldStop heldStop;
    juce::TessikStandalonePluginHolder holder (nullptr, false, "system", nullptr, {}, false);
    auto& manager = holder.deviceManager;
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), juce::String ("JACK"));
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    holder.lostDeviceRetryMs = 3600 * 1000; // the server does not come back
    int stops = 0;
    holder.audioStopped = [&stops] { ++stops; };

    // The manager tells the callback added last first: the holder's, then the test's.
    manager.removeAudioCallback (&holder.blockSizeEnforcer);
    manager.addAudioCallback (&heldStop);
    manager.addAudioCallback (&holder.blockSizeEnforcer);
    testwait::pumpAndDrain (4 * juce::TessikStandalonePluginHolder::deviceSettleMs);
    ASSERT_TRUE (device->isPlaying());
    ASSERT_EQ (stops, 0);

    server.kill();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return stops > 0 && heldStop.held.load(); }))
        << "the editor is not told while JACK's shutdown thread is held";
    EXPECT_EQ (manager.getCurrentAudioDevice(), device) << "the device was deleted under JACK's shutdown thread";
    EXPECT_TRUE (holder.isReopeningLostDevice());

    heldStop.release.signal();
    EXPECT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }))
        << "the device is not closed once JACK's shutdown thread has finished with it";
    EXPECT_EQ (stops, 1);
    manager.removeAudioCallback (&heldStop);
}
