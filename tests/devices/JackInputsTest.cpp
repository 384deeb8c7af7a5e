// The app on a real JACK server (the dummy driver, a server of this test's own): another program connects a sine
// to the app's first input port while the player has ticked only the second. Only the ticked input may reach the
// amplifier, and the settings keep showing it as the only one.
#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include "DummyJackServer.h"
#include "common/WaitFor.h"

#include <jack/jack.h>

#include <atomic>
#include <cmath>

using namespace devicetest;

namespace
{
// A JACK client of the test's own: a sine out of "sine:out", and what arrives at "sine:in" measured.
struct SineAndMeter
{
    SineAndMeter()
    {
        jack_status_t status {};
        client = jack_client_open ("sine", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        rate = (double) jack_get_sample_rate (client);
        jack_set_process_callback (client, [] (jack_nframes_t n, void* self) { return static_cast<SineAndMeter*> (self)->process (n); }, this);
        jack_activate (client);
    }

    ~SineAndMeter()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    int process (jack_nframes_t n)
    {
        auto* sine = static_cast<float*> (jack_port_get_buffer (out, n));
        const auto* arriving = static_cast<const float*> (jack_port_get_buffer (in, n));
        double squares = 0.0;
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            sine[i] = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) phase++ / rate);
            squares += (double) arriving[i] * (double) arriving[i];
        }
        squaresArrived.store (squaresArrived.load() + squares);
        framesArrived.store (framesArrived.load() + n);
        return 0;
    }

    // RMS of what arrives at "sine:in" over the next `milliseconds`.
    double arrivingRms (int milliseconds)
    {
        const auto squares0 = squaresArrived.load();
        const auto frames0 = framesArrived.load();
        juce::Thread::sleep (milliseconds);
        const auto frames = framesArrived.load() - frames0;
        return frames > 0 ? std::sqrt ((squaresArrived.load() - squares0) / (double) frames) : -1.0;
    }

    bool connect (const juce::String& from, const juce::String& to) { return jack_connect (client, from.toRawUTF8(), to.toRawUTF8()) == 0; }

    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double rate = 48000.0;
    juce::int64 phase = 0;
    std::atomic<double> squaresArrived { 0.0 };
    std::atomic<juce::int64> framesArrived { 0 };
};

// The app's own port whose name ends so, e.g. ":in_1".
juce::String appPort (jack_client_t* client, const char* ending)
{
    juce::String found;
    if (const auto** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const juce::String name (*port);
            if (! name.startsWith ("system:") && ! name.startsWith ("sine:") && name.endsWith (ending))
                found = name;
        }
        jack_free (ports);
    }
    return found;
}
} // namespace

TEST (JackInputs, AnInputPortThatAnotherProgramConnectsIsNotReadUnlessTicked)
{
    DummyJackServer server ("inputs");
    if (! DummyJackServer::jackd().existsAsFile())
        GTEST_SKIP() << "needs JACK's server (/usr/bin/jackd, Debian's jackd2)";
    ASSERT_TRUE (server.running) << "JACK's server did not start: " << server.whyNotRunning;

    SineAndMeter sine;
    ASSERT_NE (sine.client, nullptr);

    // The app's holder on JACK's "system" device, the guitar input not muted.
    juce::TessikStandalonePluginHolder holder (nullptr, false, "system", nullptr, {}, false);
    auto& manager = holder.deviceManager;
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), juce::String ("JACK"));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    holder.shouldMuteInput = false;
    testwait::pumpAndDrain (50);

    // The player ticks the second input alone.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputChannels = channels ({ 1 });
    setup.useDefaultInputChannels = false;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    const auto in1 = appPort (sine.client, ":in_1"), in2 = appPort (sine.client, ":in_2"), out1 = appPort (sine.client, ":out_1");
    ASSERT_TRUE (in1.isNotEmpty() && in2.isNotEmpty() && out1.isNotEmpty());
    ASSERT_TRUE (sine.connect (out1, "sine:in"));

    // Another program connects the sine to the first input port; JACK tells the app on its message thread.
    ASSERT_TRUE (sine.connect ("sine:out", in1));
    testwait::pumpAndDrain (500);

    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), channels ({ 1 }).toString (2))
        << "the settings show an input the player did not tick";
    const auto unticked = sine.arrivingRms (1000);
    EXPECT_GE (unticked, 0.0) << "no audio arrived";
    EXPECT_LT (unticked, 0.001) << "the unticked input reaches the amplifier";

    // The ticked input is heard.
    ASSERT_TRUE (sine.connect ("sine:out", in2));
    testwait::pumpAndDrain (500);
    EXPECT_GT (sine.arrivingRms (1000), 0.01) << "the ticked input is not heard";
}
