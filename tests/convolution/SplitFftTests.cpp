/*
 * Checks the split-array FFT against a DFT summed from its definition in double precision, for
 * each instruction set the processor runs. The forward transform leaves its bins permuted, so bin
 * k is read at binPosition (k). The inverse takes the bins in that same order and gives the input
 * back multiplied by n.
 */
#include "tessik/convolution/SplitFft.h"

#include "Isas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using tessik::convolution::Isa;
using tessik::convolution::SplitFft;

namespace
{
struct Signal
{
    std::vector<float> re, im;
};

Signal randomSignal (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    Signal s { std::vector<float> (n), std::vector<float> (n) };
    for (std::size_t i = 0; i < n; ++i)
    {
        s.re[i] = dist (rng);
        s.im[i] = dist (rng);
    }
    return s;
}

// Reducing k * t modulo n leaves the value as it is, since whole turns drop out, and keeps the
// angle small and so exact. With n = 8, k = 5 and t = 7, 35 becomes 3: three eighths of a turn.
std::vector<std::complex<double>> naiveDft (const Signal& s)
{
    const auto n = s.re.size();
    std::vector<std::complex<double>> out (n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t t = 0; t < n; ++t)
            out[k] += std::complex<double> (s.re[t], s.im[t]) * std::polar (1.0, -2.0 * M_PI * (double) ((k * t) % n) / (double) n);
    return out;
}
} // namespace

class SplitFftSizes : public testing::TestWithParam<std::size_t> {};

TEST_P (SplitFftSizes, ForwardMatchesTheDftInBitReversedOrderAndInverseUndoesIt)
{
    const auto n = GetParam();

    for (const auto isa : isasOfThisProcessor())
    {
        const SplitFft fft (n, isa);
        const auto input = randomSignal (n, (unsigned) n);
        const auto expected = naiveDft (input);

        auto s = input;
        fft.forward (s.re.data(), s.im.data());

        // Rounding of a float FFT grows with log2 (n) times the spectrum's typical magnitude, sqrt (n).
        const double tolerance = 1.0e-6 * std::sqrt ((double) n) * std::log2 ((double) n) * 4.0;
        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k)
        {
            const auto at = fft.binPosition (k);
            worst = std::max (worst, std::abs (std::complex<double> (s.re[at], s.im[at]) - expected[k]));
        }
        EXPECT_LT (worst, tolerance) << "size " << n << " isa " << (int) isa;

        // Works on the bins just as forward left them, with no reordering in between.
        fft.inverse (s.re.data(), s.im.data());
        worst = 0.0;
        for (std::size_t t = 0; t < n; ++t)
            worst = std::max ({ worst, std::abs (s.re[t] / (double) n - input.re[t]), std::abs (s.im[t] / (double) n - input.im[t]) });
        // There is no sqrt (n) here, as dividing by n brings the result back to the input's scale:
        // 512 points allow 1.8e-5.
        EXPECT_LT (worst, 1.0e-6 * std::log2 ((double) n) * 2.0) << "size " << n << " isa " << (int) isa;
    }
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, SplitFftSizes, testing::Values (2, 4, 8, 16, 32, 64, 128, 512, 2048));

TEST (SplitFft, BinPositionsArePermutations)
{
    for (const auto isa : isasOfThisProcessor())
        for (const std::size_t n : { 8, 64, 256 })
        {
            const SplitFft fft (n, isa);
            std::vector<int> seen (n, 0);
            for (std::size_t k = 0; k < n; ++k)
                ++seen[fft.binPosition (k)];
            // A count of 1 everywhere means that no two bins share a position and none is left
            // unused.
            for (auto count : seen)
                EXPECT_EQ (count, 1) << "size " << n;
        }
}
