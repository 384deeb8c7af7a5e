// A render does not depend on the block size the host uses: what blocks of 8,192 give (Ardour's largest buffer, and
// what its export then passes) is what blocks of 1,024 and 64 give, sample for sample. Two signals: a sound that
// stops 3,837 samples into a block of 8,192 and silence after it (the last cycle of such an export, whose end
// the amplifier's gate once faded from the block's start), and notes with digital silence between them (whose
// tails the cabinet's pause in silence once cut where the host's blocks fell). The plug-in is used as it starts,
// delay and reverb on.
#include "PlayThrough.h"
#include "ProcessorTestHelpers.h"

#include <cstdio>

using namespace producttest;

namespace
{
// The model-rate conversion at 44.1 kHz rounds differently in blocks of different sizes, about -120 dB re
// peak at the amplifier, which the cabinet dynamics' drive raises to -90 to -94 dB (measured); at 48 kHz the
// renders are within -100 dB. Before, the two differed by -39 dB (the sound that stops) and -63 dB (the notes).
constexpr double boundDb = -85.0;

constexpr int longBlock = 8192;

enum class Signal
{
    soundStoppingInsideALongBlock,
    notesWithSilenceBetween
};

std::vector<float> makeSignal (Signal signal, double rate)
{
    std::vector<float> x ((size_t) (longBlock * 12), 0.0f);
    if (signal == Signal::soundStoppingInsideALongBlock)
    {
        for (int n = 0; n < longBlock * 7 + 3837; ++n)
            x[(size_t) n] = (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * n / rate)
                                     + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 1234.0 * n / rate));
        return x;
    }

    // Four plucks 0.4 s long, 0.5 s apart, the first 1,234 samples in: each ends in digital silence.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < (int) (0.4 * rate); ++i)
        {
            const double t = i / rate;
            double sample = 0.0;
            for (const double f : { 82.41, 110.0, 196.0 })
                for (int harmonic = 1; harmonic <= 5; ++harmonic)
                    sample += std::sin (juce::MathConstants<double>::twoPi * f * harmonic * t) / (harmonic * 3.0);
            x[(size_t) (1234 + (int) (k * 0.5 * rate) + i)] = (float) (0.3 * sample * std::exp (-t * 5.0) * std::min (1.0, t * rate / 32.0));
        }
    return x;
}

// The first output channel of a fresh processor prepared for blocks of blockSize, playing the signal on both
// inputs in such blocks.
std::vector<float> render (const std::vector<float>& input, double rate, int blockSize)
{
    auto processor = makeProcessor (2, 2, rate, blockSize);
    return play (*processor, input, blockSize).out[0];
}

struct Row
{
    Signal signal;
    double rate;
};

[[maybe_unused]] void PrintTo (const Row& row, std::ostream* os)
{
    *os << (row.signal == Signal::soundStoppingInsideALongBlock ? "sound stopping inside a long block" : "notes with silence between")
        << ", " << row.rate << " Hz";
}
} // namespace

class RenderBlockSize : public testing::TestWithParam<Row>
{
};

TEST_P (RenderBlockSize, BlocksOf8192GiveWhatShorterBlocksGive)
{
    const auto& row = GetParam();
    const auto input = makeSignal (row.signal, row.rate);
    const auto reference = render (input, row.rate, longBlock);

    double peak = 0.0;
    for (const float y : reference)
        peak = std::max (peak, (double) std::abs (y));
    ASSERT_GT (peak, 0.03); // the plug-in sounds, or the comparison proves nothing

    for (const int blockSize : { 1024, 64 })
    {
        const auto y = render (input, row.rate, blockSize);
        double largest = 0.0;
        size_t at = 0;
        for (size_t n = 0; n < y.size(); ++n)
            if (const double d = std::abs (y[n] - reference[n]); d > largest)
                largest = d, at = n;

        const double differenceDb = 20.0 * std::log10 (std::max (largest / peak, 1.0e-15));
        std::printf ("%-36s %6.0f Hz: blocks of %4d are %7.1f dB re peak from blocks of 8,192 (largest at sample %zu)\n",
                     row.signal == Signal::soundStoppingInsideALongBlock ? "sound stopping inside a long block"
                                                                        : "notes with silence between",
                     row.rate, blockSize, differenceDb, at);
        EXPECT_LT (differenceDb, boundDb) << "blocks of " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P (SignalsAndRates, RenderBlockSize,
                          testing::Values (Row { Signal::soundStoppingInsideALongBlock, 44100.0 }, Row { Signal::soundStoppingInsideALongBlock, 48000.0 },
                                           Row { Signal::notesWithSilenceBetween, 44100.0 }, Row { Signal::notesWithSilenceBetween, 48000.0 }),
                          [] (const auto& info) {
                              return std::string (info.param.signal == Signal::soundStoppingInsideALongBlock ? "SoundStoppingInsideALongBlock" : "NotesWithSilenceBetween")
                                     + "_" + std::to_string ((int) info.param.rate);
                          });
