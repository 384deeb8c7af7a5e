// The built bundle, activated by a host and fed silence, plays silence from the first sample: on its first
// activation and when the host deactivates it after a note and activates it again, as hosts do around a change of
// settings or an export. Delay and reverb are on, as the plug-in starts.
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Steinberg;

namespace
{
struct Row
{
    double rate;
    int blockSize;
};

[[maybe_unused]] void PrintTo (const Row& row, std::ostream* os) { *os << row.rate << " Hz, blocks of " << row.blockSize; }

// Plays `seconds` of the input function (sample index to value) on one input and returns the loudest output
// sample in dBFS.
template <typename Input>
double play (rawhost::Plugin& plugin, const Row& row, double seconds, Input&& input)
{
    std::vector<float> in ((size_t) row.blockSize), left ((size_t) row.blockSize), right ((size_t) row.blockSize);
    float* ins[] = { in.data() };
    float* outs[] = { left.data(), right.data() };
    double peak = 0.0;
    for (int start = 0; start < (int) (seconds * row.rate); start += row.blockSize)
    {
        for (int i = 0; i < row.blockSize; ++i)
            in[(size_t) i] = input (start + i);
        EXPECT_EQ (plugin.process (ins, 1, outs, 2, row.blockSize), kResultOk);
        for (const auto* channel : { &left, &right })
            for (const float y : *channel)
                peak = std::max (peak, (double) std::abs (y));
    }
    return 20.0 * std::log10 (std::max (peak, 1.0e-20));
}
} // namespace

class SilentActivation : public testing::TestWithParam<Row>
{
};

TEST_P (SilentActivation, SilenceInIsSilenceOutFromTheFirstSampleOfEveryActivation)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto& row = GetParam();
    rawhost::Plugin plugin (rawhost::productBundle().createComponent());
    ASSERT_TRUE (plugin.isValid() && plugin.setArrangement (1, 2) && plugin.start (row.rate, row.blockSize));

    const auto silence = [] (int) { return 0.0f; };
    const auto note = [&row] (int n) { return (float) (0.3 * std::sin (2.0 * M_PI * 110.0 * n / row.rate) * std::exp (-3.0 * n / row.rate)); };
    const double first = play (plugin, row, 0.3, silence);
    const double played = play (plugin, row, 0.5, note);
    plugin.stop();
    ASSERT_TRUE (plugin.activate());
    const double again = play (plugin, row, 0.3, silence);
    plugin.stop();

    std::printf ("%6.0f Hz, blocks of %4d: silence in gives %7.1f dBFS at most after the first activation, %7.1f dBFS "
                 "after the next (the note between peaked at %.1f dBFS)\n",
                 row.rate, row.blockSize, first, again, played);
    EXPECT_GT (played, -30.0); // the plug-in sounds, or silence out proves nothing
    EXPECT_LT (first, -90.0);
    EXPECT_LT (again, -90.0);
}

INSTANTIATE_TEST_SUITE_P (RawHost, SilentActivation, testing::Values (Row { 44100.0, 128 }, Row { 48000.0, 1024 }),
                          [] (const auto& info) { return std::to_string ((int) info.param.rate) + "_block" + std::to_string (info.param.blockSize); });
