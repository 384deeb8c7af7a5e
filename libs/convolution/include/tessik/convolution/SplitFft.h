#pragma once

#include "tessik/convolution/Isa.h"

#include <cstddef>
#include <vector>

namespace tessik::convolution
{
namespace detail
{
    struct Kernels;
}

/** A complex FFT of one power-of-two size on split data (real parts and imaginary parts in two arrays).

    The forward transform takes natural order and leaves the spectrum in an order of its own (bit-reversed,
    with the last stages' blocks transposed for the vector units, see binPosition); the inverse takes that
    order back to natural order. Convolution only multiplies spectra bin by bin, so no bin ever has to be
    put in its place, and neither direction spends a pass on reordering. The inverse is
    not scaled: inverse (forward (x)) = size * x.

    The twiddle factors are made once in the constructor; the transforms never allocate.
*/
class SplitFft
{
public:
    /** size must be a power of two, at least 2; isa falls back to the baseline where it cannot run. */
    explicit SplitFft (std::size_t size, Isa isa = bestIsa());

    std::size_t getSize() const noexcept { return size; }

    /** X[binPosition (k)] = sum over n of x[n] exp (-2 pi i n k / size), in place. */
    void forward (float* re, float* im) const noexcept;

    /** From the forward transform's order back to natural order, unscaled, in place. */
    void inverse (float* re, float* im) const noexcept;

    /** Where the forward transform leaves bin k. */
    std::size_t binPosition (std::size_t k) const noexcept;

private:
    bool lastStagesTransposed() const noexcept;

    const detail::Kernels* kernels;
    std::size_t size, log2Size;
    // Stage with butterflies half apart uses exp (-i pi j / half), j < half, stored from index half - 1.
    std::vector<float> twiddleRe, twiddleIm;
};

} // namespace tessik::convolution
