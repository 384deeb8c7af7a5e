// A host renders a project offline by the mode of its process calls alone, as Ardour's export does: the process
// data's mode turns from real time to offline, with no new set-up. A render always runs the large models, so a
// session at "Normal" that played in real time renders what the same session at "High" renders, from the
// render's first sample: two instances of the built bundle, one at each quality, play the same notes in real
// time, silence, and then the render, in silence first or on a note from its first sample.
#include "AllocationCounter.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Plucked chords 0.5 s apart, from `from` for `count` samples of a buffer of silence.
void addPlucks (std::vector<float>& x, int from, int count)
{
    const double fundamentals[] = { 82.41, 110.0, 196.0 };
    for (int i = 0; i < count && from + i < (int) x.size(); ++i)
    {
        const double t = (double) i / sampleRate, sinceLast = std::fmod (t, 0.5);
        double sample = 0.0;
        for (const double f : fundamentals)
            for (int harmonic = 1; harmonic <= 5; ++harmonic)
                sample += std::sin (2.0 * M_PI * f * harmonic * t) / (harmonic * 3.0);
        x[(size_t) (from + i)] = (float) (0.3 * sample * std::exp (-sinceLast * 5.0) * std::min (1.0, sinceLast * sampleRate / 32.0));
    }
}

struct Rendered
{
    std::vector<float> out[2];
    long heapCallsWhileRendering = 0;
};

// A product instance on one input and two outputs at the given quality (0 "Normal", 1 "High"), delay and reverb
// off, playing `input` in real time up to `offlineFrom` and offline from there.
Rendered play (int quality, const std::vector<float>& input, int offlineFrom)
{
    Rendered rendered;
    rawhost::ComponentHandler handler;
    rawhost::Plugin plugin (rawhost::productBundle().createComponent());
    EXPECT_TRUE (plugin.isValid() && plugin.openController (rawhost::productBundle(), handler) && plugin.setArrangement (1, 2)
                 && plugin.start (sampleRate, blockSize));
    if (! plugin.isValid() || plugin.controller == nullptr)
        return rendered;

    rawhost::ParameterChanges settings;
    for (const auto& [title, value] : { std::pair { u"DSP Quality", (double) quality }, { u"Delay On", 0.0 }, { u"Reverb On", 0.0 } })
    {
        const auto id = plugin.parameterIdOf (title);
        EXPECT_GE (id, 0);
        settings.set ((Vst::ParamID) id, value);
    }

    std::vector<float> in ((size_t) blockSize), left ((size_t) blockSize), right ((size_t) blockSize);
    float* ins[] = { in.data() };
    float* outs[] = { left.data(), right.data() };
    for (int start = 0; start + blockSize <= (int) input.size(); start += blockSize)
    {
        if (start == offlineFrom)
            plugin.setProcessMode (Vst::kOffline);

        std::copy_n (input.begin() + start, blockSize, in.begin());
        rawhost::ProcessExtras extras;
        extras.parameterChanges = start == 0 ? &settings : nullptr;
        {
            allocations::ScopedCount count;
            EXPECT_EQ (plugin.process (ins, 1, outs, 2, blockSize, extras), kResultOk);
            if (start >= offlineFrom)
                rendered.heapCallsWhileRendering += count.count();
        }
        rendered.out[0].insert (rendered.out[0].end(), left.begin(), left.end());
        rendered.out[1].insert (rendered.out[1].end(), right.begin(), right.end());
    }
    plugin.stop();
    return rendered;
}

struct Case
{
    const char* name;
    double offlineAt, notesAgainAt; // seconds, on the block at or before
};

[[maybe_unused]] void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderMode : public testing::TestWithParam<Case>
{
};

TEST_P (RenderMode, ANormalSessionRendersWhatTheHighSessionRendersFromTheFirstSample)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto& c = GetParam();
    const auto onBlock = [] (double seconds) { return (int) (seconds * sampleRate) / blockSize * blockSize; };
    const int offlineAt = onBlock (c.offlineAt), notesAgain = onBlock (c.notesAgainAt);

    std::vector<float> input ((size_t) (notesAgain + onBlock (1.5)), 0.0f);
    addPlucks (input, 0, (int) sampleRate);
    addPlucks (input, notesAgain, onBlock (1.5));

    const auto normal = play (0, input, offlineAt);
    const auto high = play (1, input, offlineAt);
    const auto normalInRealTime = play (0, input, (int) input.size());
    ASSERT_EQ (normal.out[0].size(), input.size());

    double peak = 0.0, fromHigh = 0.0, normalFromHigh = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t n = (size_t) offlineAt; n < input.size(); ++n)
        {
            peak = std::max (peak, (double) std::abs (high.out[ch][n]));
            fromHigh = std::max (fromHigh, (double) std::abs (normal.out[ch][n] - high.out[ch][n]));
            normalFromHigh = std::max (normalFromHigh, (double) std::abs (normalInRealTime.out[ch][n] - high.out[ch][n]));
        }
    const auto toDb = [peak] (double d) { return 20.0 * std::log10 (std::max (d / peak, 1.0e-15)); };
    std::printf ("render %s: the Normal session's render is %.1f dB from the High session's from its first sample; "
                 "Normal in real time is %.1f dB from it\n",
                 c.name, toDb (fromHigh), toDb (normalFromHigh));

    EXPECT_GT (toDb (normalFromHigh), -20.0); // the qualities differ, or the comparison proves nothing
    EXPECT_LT (toDb (fromHigh), -90.0);
    if (allocations::available)
        EXPECT_EQ (normal.heapCallsWhileRendering, 0);
}

INSTANTIATE_TEST_SUITE_P (RawHost, RenderMode,
                          testing::Values (Case { "starting in silence", 1.5, 1.8 }, Case { "starting on a note", 1.8, 1.8 }),
                          [] (const auto& info) { return std::string (info.param.notesAgainAt > info.param.offlineAt ? "InSilence" : "OnANote"); });
