/*
 * Checks the partitioned convolver against a plain convolution in double precision, and against
 * itself when the block sizes change or after a reset. Signals come from noise with fixed seeds,
 * run feeds them through the convolver block by block, and worstError compares the result with
 * that of reference. The tests for accuracy and for block sizes repeat for each instruction set
 * the processor runs, while the others leave the options at their defaults.
 */
#include "tessik/convolution/PartitionedConvolver.h"

#include "Isas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using tessik::convolution::Isa;
using tessik::convolution::PartitionedConvolver;

namespace
{
std::vector<float> noise (std::size_t n, unsigned seed, float decay = 0.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = dist (rng) * std::exp (-decay * (float) i / (float) n);
    return v;
}

// Sums h[k] * x[n - k] and stops at the input's length, because run also returns just as many
// samples as it is given. The bound k <= n keeps the unsigned index n - k from wrapping round.
std::vector<double> reference (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
        for (std::size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += (double) h[k] * x[n - k];
    return y;
}

struct Output
{
    std::vector<float> left, right;
};

// Runs the signal through in blocks whose lengths cycle through `blocks`.
Output run (PartitionedConvolver& conv, const std::vector<float>& left, const std::vector<float>* right,
            const std::vector<std::size_t>& blocks)
{
    Output out { left, right != nullptr ? *right : std::vector<float>() };
    std::size_t pos = 0;
    // `blocks` needs at least one length above zero, or pos never reaches the end. The last block
    // is cut to what is left: 3700 samples in blocks of 512 make seven full blocks and one of 116.
    for (std::size_t b = 0; pos < left.size(); ++b)
    {
        const auto n = std::min (blocks[b % blocks.size()], left.size() - pos);
        // Input and output are the same memory, so every test here also covers processing in
        // place.
        conv.process (out.left.data() + pos, right != nullptr ? out.right.data() + pos : nullptr,
                      out.left.data() + pos, right != nullptr ? out.right.data() + pos : nullptr, n);
        pos += n;
    }
    return out;
}

double worstError (const std::vector<float>& got, const std::vector<double>& want)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max (worst, std::abs ((double) got[i] - want[i]));
    return worst;
}

struct ConvolutionCase
{
    std::size_t responseLength;
    std::size_t directTaps, growth, maxPartition;
    // Block size of each partitioned level, smallest first; empty when the direct taps hold the
    // whole response.
    std::vector<std::size_t> expectedLevels;
};

PartitionedConvolver::Options optionsOf (const ConvolutionCase& c, Isa isa)
{
    PartitionedConvolver::Options o;
    o.directTaps = c.directTaps;
    o.growth = c.growth;
    o.maxPartition = c.maxPartition;
    o.isa = isa;
    return o;
}
} // namespace

class PartitionedConvolverCases : public testing::TestWithParam<ConvolutionCase> {};

TEST_P (PartitionedConvolverCases, MatchesDirectConvolutionForBothChannelsWithoutDelay)
{
    const auto& c = GetParam();
    const auto h = noise (c.responseLength, 11, 4.0f);
    // Three times the response and 700 more: the output runs well past the point where the whole
    // response takes part, and even a response of one sample gets more than one block of 512.
    const auto left = noise (3 * c.responseLength + 700, 12);
    // The right channel has a seed of its own, so swapped or mixed channels would show up as
    // errors.
    const auto right = noise (left.size(), 13);
    const auto wantLeft = reference (left, h);
    const auto wantRight = reference (right, h);

    // Noise through a response comes out scaled by about the square root of the response's energy,
    // so the tolerance follows it: an energy of 100 allows 1.6e-4.
    double energy = 0.0;
    for (auto v : h)
        energy += (double) v * v;
    // Errors of the float arithmetic relative to the output's scale.
    const auto tolerance = 2.0e-6 * std::sqrt (energy) * 8.0;

    for (const auto isa : isasOfThisProcessor())
    {
        PartitionedConvolver conv (h.data(), h.size(), optionsOf (c, isa));
        EXPECT_EQ (conv.getLevelBlockSizes(), c.expectedLevels);

        const auto out = run (conv, left, &right, { 512 });
        EXPECT_LT (worstError (out.left, wantLeft), tolerance) << "isa " << (int) isa;
        EXPECT_LT (worstError (out.right, wantRight), tolerance) << "isa " << (int) isa;

        // One channel: the right one is neither read nor written.
        conv.reset();
        const auto mono = run (conv, left, nullptr, { 300 });
        EXPECT_LT (worstError (mono.left, wantLeft), tolerance) << "isa " << (int) isa;
    }
}

// In these cases the first level's block equals directTaps, and each further one is `growth` times
// larger up to maxPartition. With 32, 4 and 256 the levels are 32, 128 and then 256 instead of
// 512. Lengths 64 and 65 sit on either side of the step from direct taps alone to a first level.
INSTANTIATE_TEST_SUITE_P (
    Responses, PartitionedConvolverCases,
    testing::Values (ConvolutionCase { 1, 64, 8, 4096, {} },
                     ConvolutionCase { 64, 64, 8, 4096, {} },
                     ConvolutionCase { 65, 64, 8, 4096, { 64 } },
                     ConvolutionCase { 1574, 64, 8, 4096, { 64, 512 } },
                     ConvolutionCase { 1000, 16, 4, 4096, { 16, 64, 256 } },
                     ConvolutionCase { 9000, 32, 4, 256, { 32, 128, 256 } },
                     ConvolutionCase { 20000, 64, 8, 4096, { 64, 512, 4096 } }));

// The vectors are compared exactly, with no tolerance: where a block is cut must not change even
// the order in which floats are added.
TEST (PartitionedConvolver, OutputIsBitIdenticalWhateverTheBlockSizes)
{
    const auto h = noise (5000, 21, 3.0f);
    const auto left = noise (24000, 22);
    const auto right = noise (24000, 23);

    for (const auto isa : isasOfThisProcessor())
    {
        PartitionedConvolver::Options options;
        options.isa = isa;
        PartitionedConvolver conv (h.data(), h.size(), options);
        const auto whole = run (conv, left, &right, { 512 });

        for (const auto& blocks : std::vector<std::vector<std::size_t>> { { 1 }, { 7, 13, 64, 1000 }, { 480 }, { 4096 }, { 33, 2 } })
        {
            // Each pass has to start from the same empty history as `whole`, or the previous
            // pass's tail would be added to its first samples.
            conv.reset();
            const auto cut = run (conv, left, &right, blocks);
            ASSERT_EQ (cut.left, whole.left) << "first block size " << blocks[0] << " isa " << (int) isa;
            ASSERT_EQ (cut.right, whole.right) << "first block size " << blocks[0] << " isa " << (int) isa;
        }
    }
}

TEST (PartitionedConvolver, ResetForgetsTheSignalButKeepsTheResponse)
{
    const auto h = noise (3000, 31, 3.0f);
    const auto x = noise (8000, 32);
    PartitionedConvolver fresh (h.data(), h.size());
    const auto first = run (fresh, x, &x, { 256 });

    PartitionedConvolver used (h.data(), h.size());
    // Fills the history with another signal, longer than the response and in blocks that don't
    // match the later ones, so that anything reset leaves behind would alter the second output.
    run (used, noise (5000, 33), nullptr, { 100 });
    used.reset();
    const auto second = run (used, x, &x, { 256 });
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);
}

TEST (PartitionedConvolver, ImpulseGivesTheResponseBack)
{
    const auto h = noise (2500, 41, 2.0f);
    std::vector<float> impulse (3000, 0.0f);
    impulse[0] = 1.0f;
    PartitionedConvolver conv (h.data(), h.size());
    const auto out = run (conv, impulse, nullptr, { 512 });
    for (std::size_t i = 0; i < h.size(); ++i)
        ASSERT_NEAR (out.left[i], h[i], 1.0e-6f) << i;
    // Past the response's 2500 samples the last 500 must be silent, which catches partitions that
    // wrap round or land too late.
    for (std::size_t i = h.size(); i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i], 0.0f, 1.0e-6f) << i;
}
