// Every run starts where a long silence leaves the signal chain: silence in is silence out from the first sample,
// on a fresh instance and after the host deactivates and activates it again, and a note sounds from its first
// sample as it does after a long silence. Silence goes through the plug-in as it starts, delay and reverb on, so
// that whatever the chain made of it would also ring on in their repeats and tail; notes are compared with both
// off, whose modulation makes a note's sound depend on when it is played.
#include "PlayThrough.h"
#include "ProcessorTestHelpers.h"

#include <cstdio>

using namespace producttest;

namespace
{
double toDb (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-20)); }

// A plucked chord from sample `from` on.
void addPluck (std::vector<float>& x, double rate, int from)
{
    const double fundamentals[] = { 82.41, 110.0, 196.0 };
    for (int i = 0; from + i < (int) x.size(); ++i)
    {
        const double t = (double) i / rate;
        double sample = 0.0;
        for (const double f : fundamentals)
            for (int harmonic = 1; harmonic <= 5; ++harmonic)
                sample += std::sin (juce::MathConstants<double>::twoPi * f * harmonic * t) / (harmonic * 3.0);
        x[(size_t) (from + i)] += (float) (0.3 * sample * std::exp (-t * 5.0) * std::min (1.0, t * rate / 32.0));
    }
}

// Delay and reverb off before the processor is prepared, so that it starts with them off rather than crossfading
// them out over its first blocks.
std::unique_ptr<ToneDialProcessor> dryProcessor (double rate, int blockSize)
{
    auto processor = std::make_unique<ToneDialProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor->setBusesLayout (layout));
    setParameter (*processor, "reverbOn", 0.0f);
    setParameter (*processor, "Delay-On", 0.0f);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

// The loudest sample, in dBFS.
double peakDb (const Played& played)
{
    double peak = 0.0;
    for (const auto& channel : played.out)
        for (const float y : channel)
            peak = std::max (peak, (double) std::abs (y));
    return toDb (peak);
}

struct Row
{
    double rate;
    int blockSize;
};

[[maybe_unused]] void PrintTo (const Row& row, std::ostream* os) { *os << row.rate << " Hz, blocks of " << row.blockSize; }

std::string rowName (const testing::TestParamInfo<Row>& info)
{
    return std::to_string ((int) info.param.rate) + "_block" + std::to_string (info.param.blockSize);
}

const auto rows = testing::Values (Row { 44100.0, 32 }, Row { 44100.0, 512 }, Row { 48000.0, 64 }, Row { 48000.0, 1024 },
                                   Row { 96000.0, 32 }, Row { 96000.0, 512 });
} // namespace

class SilentStart : public testing::TestWithParam<Row>
{
};

// 300 ms of silence from activation: a fresh instance, and the same instance deactivated after playing a note and
// activated again.
TEST_P (SilentStart, SilenceInIsSilenceOutFromTheFirstSample)
{
    const auto& row = GetParam();
    const std::vector<float> silence ((size_t) (0.3 * row.rate), 0.0f);
    std::vector<float> note ((size_t) row.rate, 0.0f);
    addPluck (note, row.rate, 0);

    auto processor = makeProcessor (2, 2, row.rate, row.blockSize);
    const auto fresh = play (*processor, silence, row.blockSize);
    play (*processor, note, row.blockSize);
    processor->releaseResources();
    processor->prepareToPlay (row.rate, row.blockSize);
    const auto again = play (*processor, silence, row.blockSize);

    std::printf ("%6.0f Hz, blocks of %4d: silence in gives %7.1f dBFS at most on a fresh instance, %7.1f dBFS after "
                 "activating it again\n",
                 row.rate, row.blockSize, peakDb (fresh), peakDb (again));
    EXPECT_LT (peakDb (fresh), -90.0);
    EXPECT_LT (peakDb (again), -90.0);
    if (allocations::available)
        EXPECT_EQ (fresh.heapCalls + again.heapCalls, 0);
}

// A note from the first sample of the run, or 100 ms into it, sounds as the same note after a second of silence:
// compared sample by sample with a processor that had played that second first. (Before, a note from the first
// sample carried the chain's start-up click and its high-passed tail, and one 100 ms in the last of the click
// through the cabinet.)
TEST_P (SilentStart, ANoteSoundsFromItsFirstSampleAsAfterALongSilence)
{
    const auto& row = GetParam();
    for (const double noteAt : { 0.0, 0.1 })
    {
        SCOPED_TRACE (noteAt);
        const int noteStart = (int) (noteAt * row.rate), rested = (int) row.rate / row.blockSize * row.blockSize;
        std::vector<float> run ((size_t) (noteStart + (int) (0.6 * row.rate)), 0.0f), afterRest (run.size() + (size_t) rested, 0.0f);
        addPluck (run, row.rate, noteStart);
        addPluck (afterRest, row.rate, rested + noteStart);

        auto fresh = dryProcessor (row.rate, row.blockSize), restedFirst = dryProcessor (row.rate, row.blockSize);
        const auto y = play (*fresh, run, row.blockSize);
        const auto r = play (*restedFirst, afterRest, row.blockSize);

        double peak = 0.0, difference = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t n = 0; n < run.size(); ++n)
            {
                const double reference = r.out[ch][n + (size_t) rested];
                peak = std::max (peak, std::abs (reference));
                difference = std::max (difference, std::abs (y.out[ch][n] - reference));
            }
        std::printf ("%6.0f Hz, blocks of %4d, note %3.0f ms into the run: %7.1f dB from the note after a second of "
                     "silence (peak %.1f dBFS)\n",
                     row.rate, row.blockSize, noteAt * 1000.0, toDb (difference / peak), toDb (peak));
        EXPECT_GT (toDb (peak), -30.0); // the note sounds, or the comparison proves nothing
        EXPECT_LT (toDb (difference / peak), -90.0);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, SilentStart, rows, rowName);
