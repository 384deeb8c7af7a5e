// JUCE's own ALSA device on an interface that is unplugged while it plays. This program stands in for libasound's
// reads, writes and opens: while the test says the interface is unplugged they fail as an unplugged USB
// interface's do, and JUCE's ALSA thread ends without a word while the device still says it plays. The interface
// is ALSA's null device under a name of the test's own (JUCE lists no device called "null"), declared in the
// ~/.asoundrc of the test's own home.
#include <gtest/gtest.h>

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include "common/WaitFor.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace
{
std::atomic<bool> unplugged { false };

template <typename Function>
Function* realAlsa (const char* name)
{
    return reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C"
{
snd_pcm_sframes_t snd_pcm_writei (snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size)
{
    static auto* real = realAlsa<snd_pcm_sframes_t (snd_pcm_t*, const void*, snd_pcm_uframes_t)> ("snd_pcm_writei");
    return unplugged ? -ENODEV : real (pcm, buffer, size);
}

snd_pcm_sframes_t snd_pcm_writen (snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t size)
{
    static auto* real = realAlsa<snd_pcm_sframes_t (snd_pcm_t*, void**, snd_pcm_uframes_t)> ("snd_pcm_writen");
    return unplugged ? -ENODEV : real (pcm, buffers, size);
}

snd_pcm_sframes_t snd_pcm_readi (snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t size)
{
    static auto* real = realAlsa<snd_pcm_sframes_t (snd_pcm_t*, void*, snd_pcm_uframes_t)> ("snd_pcm_readi");
    return unplugged ? -ENODEV : real (pcm, buffer, size);
}

snd_pcm_sframes_t snd_pcm_readn (snd_pcm_t* pcm, void** buffers, snd_pcm_uframes_t size)
{
    static auto* real = realAlsa<snd_pcm_sframes_t (snd_pcm_t*, void**, snd_pcm_uframes_t)> ("snd_pcm_readn");
    return unplugged ? -ENODEV : real (pcm, buffers, size);
}

int snd_pcm_open (snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode)
{
    static auto* real = realAlsa<int (snd_pcm_t**, const char*, snd_pcm_stream_t, int)> ("snd_pcm_open");
    return unplugged ? -ENOENT : real (pcm, name, stream, mode);
}
}

namespace
{
// Counts the device's callbacks beside the holder.
struct Blocks : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++count;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> count { 0 };
};
} // namespace

// Unplugged during play, the interface is closed and the editor told once; while it is away it is opened in vain;
// plugged in again, it is opened again and plays.
TEST (AlsaUnplug, AnInterfaceUnpluggedIsClosedAndOpenedAgainWhenItIsBack)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".asoundrc");
    ASSERT_TRUE (config.replaceWithText ("pcm.unpluggable {\n"
                                         "    type null\n"
                                         "    hint { show on description \"Unpluggable interface\" }\n"
                                         "}\n"));

    Blocks blocks;
    juce::TessikStandalonePluginHolder holder (nullptr, false, "Unpluggable*", nullptr, {}, false);
    auto& manager = holder.deviceManager;
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), juce::String ("ALSA"));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (manager.getCurrentAudioDevice()->getName(), juce::String ("Unpluggable interface"));
    holder.lostDeviceRetryMs = 100;
    int stops = 0;
    holder.audioStopped = [&stops] { ++stops; };
    manager.addAudioCallback (&blocks);
    ASSERT_TRUE (testwait::pumpUntil ([&] { return blocks.count.load() > 0; })) << "the interface never played";

    unplugged = true;
    ASSERT_TRUE (testwait::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr; }))
        << "the interface that stopped calling back is still open";
    EXPECT_EQ (stops, 1);
    EXPECT_TRUE (holder.isReopeningLostDevice());

    // Away: attempts to open it fail.
    testwait::pumpAndDrain (4 * holder.lostDeviceRetryMs);
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (holder.isReopeningLostDevice());

    unplugged = false;
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! holder.isReopeningLostDevice(); })) << "the interface was not opened again";
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), juce::String ("Unpluggable interface"));
    const auto before = blocks.count.load();
    EXPECT_TRUE (testwait::pumpUntil ([&] { return blocks.count.load() > before; })) << "the interface does not play again";
    EXPECT_EQ (stops, 1);
    manager.removeAudioCallback (&blocks);
}
