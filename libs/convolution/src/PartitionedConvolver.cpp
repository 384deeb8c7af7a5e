/*
 * Convolves by adding a time-domain FIR over the first taps to blocks that the frequency-domain
 * levels computed in advance. The constructor splits the response and stores its scaled spectra.
 * For each chunk, process records the input in the direct history and in every level's window,
 * sums the output, and only then calls runLevel for levels whose block is full. phase and the
 * level positions advance together from zero, so block boundaries coincide, and reset has to clear
 * them together.
 */
#include "tessik/convolution/PartitionedConvolver.h"

#include "Kernels.h"

#include <algorithm>
#include <cassert>

namespace tessik::convolution
{
namespace
{
// The test for zero is needed because 0 & (0 - 1) is 0 as well. For 12, 12 & 11 is 8, so it is
// rejected.
[[maybe_unused]] bool isPowerOfTwo (std::size_t n) noexcept { return n > 0 && (n & (n - 1)) == 0; }

// Exact multiples stay as they are: with multiple 8, 36 becomes 40 and 64 remains 64.
std::size_t roundUp (std::size_t n, std::size_t multiple) noexcept { return (n + multiple - 1) / multiple * multiple; }
} // namespace

PartitionedConvolver::Level::Level (std::size_t blockIn, std::size_t numPartitionsIn, Isa isa)
    : block (blockIn), fftSize (2 * blockIn), numPartitions (numPartitionsIn), fft (2 * blockIn, isa),
      window (2 * fftSize, 0.0f),
      responses (numPartitions * 2 * fftSize, 0.0f),
      history (numPartitions * 2 * fftSize, 0.0f),
      accumulator (2 * fftSize, 0.0f),
      // Whole vectors are added from here, so a vector's width more than the two channels need.
      output (2 * block + 16, 0.0f)
{
}

PartitionedConvolver::PartitionedConvolver (const float* response, std::size_t length)
    : PartitionedConvolver (response, length, Options {})
{
}

PartitionedConvolver::PartitionedConvolver (const float* response, std::size_t length, const Options& options)
    : kernels (&detail::kernelsFor (options.isa)), responseLength (length), directTaps (options.directTaps)
{
    assert (isPowerOfTwo (options.directTaps) && options.directTaps >= 16);
    assert (isPowerOfTwo (options.growth) && options.growth >= 2);
    assert (isPowerOfTwo (options.maxPartition) && options.maxPartition >= options.directTaps);

    const auto width = kernels->width;

    taps.assign (directTaps, 0.0f);
    // A response shorter than directTaps leaves zeros behind it, and one no longer than directTaps
    // creates no levels at all.
    std::copy_n (response, std::min (length, directTaps), taps.begin());

    // The time-domain part reads whole vectors past the newest sample; their extra lanes are dropped.
    directStride = 2 * directTaps + width;
    direct.assign (2 * directStride, 0.0f);
    scratch.assign (2 * (directTaps + width), 0.0f);

    for (std::size_t block = directTaps; block < length;)
    {
        // Stops growing when a next block of block * growth would hold at most one partition. With
        // the default options and 1000 taps, 1000 <= 2 * 64 * 8, so the 64-sample level takes all
        // the rest.
        const bool last = block >= options.maxPartition || length <= 2 * block * options.growth;
        const auto end = last ? length : std::min (block * options.growth, options.maxPartition);
        // Subtracting one leaves out the first block of taps, which earlier parts cover. For 1000
        // taps and block 64 that is 16 - 1 = 15 partitions. The count is at least one, as the
        // modulo in runLevel requires. The reference lasts only until the next emplace_back.
        auto& level = levels.emplace_back (block, (end + block - 1) / block - 1, options.isa);

        for (std::size_t k = 1; k <= level.numPartitions; ++k)
        {
            float* re = level.responses.data() + (k - 1) * 2 * level.fftSize;
            float* im = re + level.fftSize;
            const auto first = k * block;
            // The last partition may be short: with 1000 taps and k = 15 it starts at 960 and
            // takes 40. The rest of the buffer stays zero, and its zero second half is what
            // overlap-save relies on.
            const auto count = std::min (block, length - first);
            // Makes up for the unscaled inverse once, here, instead of in every block.
            const auto scale = 1.0f / (float) level.fftSize; // a power of two: exact

            for (std::size_t i = 0; i < count; ++i)
                re[i] = response[first + i] * scale;

            level.fft.forward (re, im);
        }

        if (last)
            break;

        block = end;
    }
}

std::vector<std::size_t> PartitionedConvolver::getLevelBlockSizes() const
{
    std::vector<std::size_t> sizes;

    for (const auto& level : levels)
        sizes.push_back (level.block);

    return sizes;
}

void PartitionedConvolver::reset() noexcept
{
    std::fill (direct.begin(), direct.end(), 0.0f);
    std::fill (scratch.begin(), scratch.end(), 0.0f);
    phase = 0;

    for (auto& level : levels)
    {
        for (auto* buffer : { &level.window, &level.history, &level.accumulator, &level.output })
            std::fill (buffer->begin(), buffer->end(), 0.0f);

        level.position = 0;
        level.newest = 0;
    }
}

void PartitionedConvolver::runLevel (Level& level) noexcept
{
    const auto n = level.fftSize;
    const auto slotSize = 2 * n;

    // Advances the ring so that the oldest spectrum is overwritten; a level needs just as many
    // past spectra as it has partitions.
    level.newest = (level.newest + 1) % level.numPartitions;
    float* newestRe = level.history.data() + level.newest * slotSize;
    float* newestIm = newestRe + n;

    // Left and right ride as the real and the imaginary part of one signal.
    std::copy_n (level.windowLeft(), n, newestRe);
    std::copy_n (level.windowRight(), n, newestIm);
    level.fft.forward (newestRe, newestIm);

    // Next block's output: partition k meets the input spectrum k - 1 blocks older than the newest.
    float* accRe = level.accumulator.data();
    float* accIm = accRe + n;
    auto slot = level.newest;

    for (std::size_t k = 0; k < level.numPartitions; ++k)
    {
        const float* xRe = level.history.data() + slot * slotSize;
        const float* hRe = level.responses.data() + k * slotSize;

        // Index 0 holds the partition that starts at tap P, so it meets the block just completed
        // to give the next block's output.
        if (k == 0)
            kernels->multiply (accRe, accIm, xRe, xRe + n, hRe, hRe + n, n);
        else
            kernels->multiplyAdd (accRe, accIm, xRe, xRe + n, hRe, hRe + n, n);

        // Steps to the next older spectrum and wraps around: with 7 slots and newest 2 the order
        // is 2, 1, 0, 6, 5, 4, 3.
        slot = slot == 0 ? level.numPartitions - 1 : slot - 1;
    }

    level.fft.inverse (accRe, accIm);

    // Overlap-save: the second half of the window is free of wrap-around.
    const auto p = level.block;
    std::copy_n (accRe + p, p, level.output.data());
    std::copy_n (accIm + p, p, level.output.data() + p);

    // Keeps the block just used as the older half of the next window; new samples go into the
    // second half.
    std::copy_n (level.windowLeft() + p, p, level.windowLeft());
    std::copy_n (level.windowRight() + p, p, level.windowRight());
    level.position = 0;
}

void PartitionedConvolver::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                    std::size_t numSamples) noexcept
{
    const auto b = directTaps;
    const auto width = kernels->width;
    float* directLeft = direct.data();
    float* directRight = direct.data() + directStride;
    float* scratchLeft = scratch.data();
    float* scratchRight = scratch.data() + b + width;

    for (std::size_t done = 0; done < numSamples;)
    {
        // Never crosses a directTaps boundary. Level blocks are multiples of directTaps, so no
        // level boundary is crossed either. With 64 taps, two calls of 100 samples are cut into
        // 64, 36 and then 28, 64, 8.
        const auto chunk = std::min (numSamples - done, b - phase);
        const float* left = inLeft + done;
        const float* right = inRight != nullptr ? inRight + done : nullptr;

        const auto takeIn = [chunk, left, right] (float* toLeft, float* toRight)
        {
            std::copy_n (left, chunk, toLeft);

            if (right != nullptr)
                std::copy_n (right, chunk, toRight);
            else
                std::fill_n (toRight, chunk, 0.0f);
        };

        // Input is copied before any output is written, which is what lets the outputs be the
        // inputs. A missing right input counts as silence.
        takeIn (directLeft + b + phase, directRight + b + phase);

        for (auto& level : levels)
            takeIn (level.windowLeft() + level.block + level.position, level.windowRight() + level.block + level.position);

        const auto count = roundUp (chunk, width);
        kernels->fir (directLeft + b + phase, taps.data(), b, scratchLeft, count);

        if (outRight != nullptr)
            kernels->fir (directRight + b + phase, taps.data(), b, scratchRight, count);

        for (auto& level : levels)
        {
            // Lanes beyond chunk may pick up the other channel or padding; they stay in scratch
            // because only chunk samples are copied out.
            kernels->add (scratchLeft, level.output.data() + level.position, count);

            if (outRight != nullptr)
                kernels->add (scratchRight, level.output.data() + level.block + level.position, count);

            level.position += chunk;
        }

        std::copy_n (scratchLeft, chunk, outLeft + done);

        if (outRight != nullptr)
            std::copy_n (scratchRight, chunk, outRight + done);

        phase += chunk;
        done += chunk;

        if (phase == b)
        {
            std::copy_n (directLeft + b, b, directLeft);
            std::copy_n (directRight + b, b, directRight);
            phase = 0;
        }

        // Runs after the output is summed, since runLevel replaces the block that was just being
        // read.
        for (auto& level : levels)
            if (level.position == level.block)
                runLevel (level);
    }
}
} // namespace tessik::convolution
