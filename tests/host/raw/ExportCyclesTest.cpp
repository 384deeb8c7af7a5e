// What Ardour 7.3 passes the plug-in when it exports at a buffer of 8,192 samples (48 kHz, a mono track, as a
// logging build of the bundle saw it): after a real-time roll, process calls of 8,192 samples in offline mode with
// two input channels on the mono input bus; silence while the export pre-rolls, one cycle split in 8,189 and 3
// samples where the export starts (the plug-in's latency), full cycles of the region's sound, and a last full
// cycle that holds the region's last 3,837 samples and then the silence after the region. The export keeps the
// first 3,840 output frames of that cycle; the amplifier's gate once faded them from the cycle's start, since the
// cycle ended in 90 ms of silence. The same stream in blocks of 1,024 is the reference, sample for sample.
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int cycle = 8192;

struct Call
{
    int length;
    bool offline;
};

// The calls of the roll and the export; the sound is the region, which starts where the export's 3-sample call
// does and ends 3,837 samples into the last cycle.
struct Session
{
    std::vector<Call> calls;
    std::vector<float> input;
    int regionStart = 0, regionEnd = 0, lastCycleStart = 0;
};

Session ardourExport()
{
    Session s;
    const auto add = [&s] (int length, bool offline) { s.calls.push_back ({ length, offline }); };

    for (int k = 0; k < 3; ++k)
        add (cycle, false); // the real-time roll (the region plays from its start)
    const int rollEnd = 3 * cycle;
    for (int k = 0; k < 11; ++k)
        add (cycle, true); // the export's pre-roll, in silence
    add (cycle - 3, true);
    add (3, true);
    for (int k = 0; k < 31; ++k)
        add (cycle, true);
    add (cycle, true);

    int total = 0;
    for (const auto& c : s.calls)
        total += c.length;
    s.lastCycleStart = total - cycle;
    s.regionStart = rollEnd + 11 * cycle + cycle - 3;
    s.regionEnd = s.lastCycleStart + 3837;

    s.input.assign ((size_t) total, 0.0f);
    const auto sound = [] (int n) { return (float) (0.125 * std::sin (2.0 * M_PI * 440.0 * n / sampleRate)); };
    for (int n = 0; n < rollEnd; ++n)
        s.input[(size_t) n] = sound (n);
    for (int n = s.regionStart; n < s.regionEnd; ++n)
        s.input[(size_t) n] = sound (n - s.regionStart);
    return s;
}

// A product instance set up as Ardour sets it up on a mono track (one input, two outputs, delay and reverb off),
// fed the session's calls with two input channels each: as they come when `blockSize` is 0, otherwise the same
// samples and modes in blocks of that size.
std::vector<float> play (const Session& s, int blockSize)
{
    rawhost::ComponentHandler handler;
    rawhost::Plugin plugin (rawhost::productBundle().createComponent());
    EXPECT_TRUE (plugin.isValid() && plugin.openController (rawhost::productBundle(), handler) && plugin.setArrangement (1, 2)
                 && plugin.start (sampleRate, blockSize > 0 ? blockSize : cycle));
    if (! plugin.isValid() || plugin.controller == nullptr)
        return {};

    rawhost::ParameterChanges settings;
    for (const auto* title : { u"Delay On", u"Reverb On" })
    {
        const auto id = plugin.parameterIdOf (title);
        EXPECT_GE (id, 0);
        settings.set ((Vst::ParamID) id, 0.0);
    }

    std::vector<float> out;
    std::vector<float> first (cycle), second (cycle), left (cycle), right (cycle);
    int position = 0;
    bool firstCall = true;
    for (const auto& c : s.calls)
    {
        plugin.setProcessMode (c.offline ? Vst::kOffline : Vst::kRealtime);
        for (int start = 0; start < c.length; start += blockSize > 0 ? blockSize : c.length)
        {
            const int n = blockSize > 0 ? std::min (blockSize, c.length - start) : c.length;
            std::copy_n (s.input.begin() + position, n, first.begin());
            std::copy_n (s.input.begin() + position, n, second.begin());
            float* ins[] = { first.data(), second.data() };
            float* outs[] = { left.data(), right.data() };
            rawhost::ProcessExtras extras;
            extras.parameterChanges = firstCall ? &settings : nullptr;
            firstCall = false;
            EXPECT_EQ (plugin.process (ins, 2, outs, 2, n, extras), kResultOk);
            out.insert (out.end(), left.begin(), left.begin() + n);
            position += n;
        }
    }
    plugin.stop();
    return out;
}
} // namespace

TEST (ExportCycles, ArdoursLastCycleAtABufferOf8192CarriesTheRegionsEnd)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto session = ardourExport();
    const auto cycles = play (session, 0);
    const auto inBlocks = play (session, 1024);
    ASSERT_EQ (cycles.size(), session.input.size());
    ASSERT_EQ (inBlocks.size(), session.input.size());

    // The export's frames: from the region's start (the 3-sample call) to the end of the region plus the
    // plug-in's latency, as Ardour keeps them.
    const int latency = 3;
    double peak = 0.0, largest = 0.0, lastCyclePeak = 0.0;
    for (int n = session.regionStart; n < session.regionEnd + latency; ++n)
    {
        peak = std::max (peak, (double) std::abs (inBlocks[(size_t) n]));
        largest = std::max (largest, (double) std::abs (cycles[(size_t) n] - inBlocks[(size_t) n]));
        if (n >= session.lastCycleStart + 480) // the last cycle after its first 10 ms
            lastCyclePeak = std::max (lastCyclePeak, (double) std::abs (cycles[(size_t) n]));
    }
    const auto toDb = [] (double v) { return 20.0 * std::log10 (std::max (v, 1.0e-15)); };
    std::printf ("Ardour's export cycles: %.1f dB re peak from the same stream in blocks of 1,024; the last cycle's "
                 "frames after its first 10 ms peak at %.1f dBFS (the export's peak %.1f dBFS)\n",
                 toDb (largest / peak), toDb (lastCyclePeak), toDb (peak));
    EXPECT_GT (toDb (peak), -40.0); // the plug-in sounds, or the comparison proves nothing
    EXPECT_LT (toDb (largest / peak), -90.0);
}
