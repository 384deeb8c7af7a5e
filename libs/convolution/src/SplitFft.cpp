/*
 * Computes the transform by radix-2 stages, handing wide butterflies to the vector kernels and the
 * narrow ones to forwardLastStages and inverseFirstStages, or to scalar loops when size is below
 * width * width. The inverse repeats the stages backwards. Bin order depends on size and on the
 * kernels' width, so spectra may be multiplied together only if both came from transforms that
 * agree in these.
 */
#include "tessik/convolution/SplitFft.h"

#include "Kernels.h"

#include <cassert>
#include <cmath>

namespace tessik::convolution
{
SplitFft::SplitFft (std::size_t sizeIn, Isa isa)
    : kernels (&detail::kernelsFor (isa)), size (sizeIn), log2Size (0)
{
    assert (size >= 2 && (size & (size - 1)) == 0);

    while (((std::size_t) 1 << log2Size) < size)
        ++log2Size;

    twiddleRe.resize (size - 1);
    twiddleIm.resize (size - 1);

    for (std::size_t half = 1; half < size; half *= 2)
        for (std::size_t j = 0; j < half; ++j)
        {
            // The stage tables lie end to end, 1 + 2 + ... + size / 2 = size - 1 entries. For size
            // 8, half 4 occupies indices 3 to 6, and j = 2 gives the angle -pi / 2.
            const auto angle = -M_PI * (double) j / (double) half;
            twiddleRe[half - 1 + j] = (float) std::cos (angle);
            twiddleIm[half - 1 + j] = (float) std::sin (angle);
        }
}

bool SplitFft::lastStagesTransposed() const noexcept
{
    return size >= kernels->width * kernels->width;
}

std::size_t SplitFft::binPosition (std::size_t k) const noexcept
{
    std::size_t reversed = 0;

    for (std::size_t bit = 0; bit < log2Size; ++bit)
        reversed |= ((k >> bit) & 1u) << (log2Size - 1 - bit);

    if (! lastStagesTransposed())
        return reversed;

    // Within each block of width * width, the row (group) and column (element) indices swap places.
    const auto width = kernels->width;
    // With size 64 and width 8, bin 1 reverses to 32, which is group 4, element 0, and therefore
    // ends at position 4.
    const auto block = reversed - reversed % (width * width);
    const auto group = (reversed / width) % width;
    const auto element = reversed % width;
    return block + element * width + group;
}

void SplitFft::forward (float* re, float* im) const noexcept
{
    for (std::size_t half = size / 2; half >= 1; half /= 2)
    {
        const float* wr = twiddleRe.data() + half - 1;
        const float* wi = twiddleIm.data() + half - 1;

        if (half >= kernels->width)
        {
            kernels->forwardStage (re, im, wr, wi, size, half);
            continue;
        }

        if (lastStagesTransposed())
        {
            // Performs all remaining stages in one call, hence the return. It gets the whole
            // twiddle table because it finds each stage's part itself.
            kernels->forwardLastStages (re, im, twiddleRe.data(), twiddleIm.data(), size);
            return;
        }

        for (std::size_t group = 0; group < size; group += 2 * half)
            for (std::size_t j = 0; j < half; ++j)
            {
                // Reached only for small sizes, such as size 32 with 8 lanes, where half 4, 2 and
                // 1 are done here and the order stays purely bit-reversed.
                const auto a = group + j, b = a + half;
                const float dr = re[a] - re[b], di = im[a] - im[b];
                re[a] += re[b];
                im[a] += im[b];
                re[b] = dr * wr[j] - di * wi[j];
                im[b] = dr * wi[j] + di * wr[j];
            }
    }
}

void SplitFft::inverse (float* re, float* im) const noexcept
{
    std::size_t firstHalf = 1;

    if (lastStagesTransposed())
    {
        kernels->inverseFirstStages (re, im, twiddleRe.data(), twiddleIm.data(), size);
        // The stages below width are already done, so the loop resumes at the first one that spans
        // whole vectors.
        firstHalf = kernels->width;
    }

    for (std::size_t half = firstHalf; half < size; half *= 2)
    {
        const float* wr = twiddleRe.data() + half - 1;
        const float* wi = twiddleIm.data() + half - 1;

        if (half >= kernels->width)
        {
            kernels->inverseStage (re, im, wr, wi, size, half);
            continue;
        }

        for (std::size_t group = 0; group < size; group += 2 * half)
            for (std::size_t j = 0; j < half; ++j)
            {
                const auto a = group + j, b = a + half;
                const float tr = re[b] * wr[j] + im[b] * wi[j];
                const float ti = im[b] * wr[j] - re[b] * wi[j];
                // The b element is written first, while re[a] and im[a] still hold their old
                // values.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
}
} // namespace tessik::convolution
