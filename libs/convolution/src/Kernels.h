#pragma once

#include "tessik/convolution/Isa.h"

#include <cstddef>

namespace tessik::convolution::detail
{

/** The vectorised inner loops, compiled once per instruction set. Counts are multiples of width. */
struct Kernels
{
    std::size_t width; ///< floats per vector

    /** One radix-2 decimation-in-frequency stage over the whole array; half >= width. */
    void (*forwardStage) (float* re, float* im, const float* twRe, const float* twIm, std::size_t size, std::size_t half) noexcept;

    /** One radix-2 decimation-in-time stage with conjugated twiddles; half >= width. */
    void (*inverseStage) (float* re, float* im, const float* twRe, const float* twIm, std::size_t size, std::size_t half) noexcept;

    /** The stages with butterflies fewer than width apart, on blocks of width * width elements, leaving
        each block transposed (as width rows of width); size >= width * width. */
    void (*forwardLastStages) (float* re, float* im, const float* twRe, const float* twIm, std::size_t size) noexcept;

    /** The inverse of forwardLastStages' layout and stages: from transposed blocks to natural rows. */
    void (*inverseFirstStages) (float* re, float* im, const float* twRe, const float* twIm, std::size_t size) noexcept;

    /** acc = x * h, bin by bin. */
    void (*multiply) (float* accRe, float* accIm, const float* xRe, const float* xIm,
                      const float* hRe, const float* hIm, std::size_t count) noexcept;

    /** acc += x * h, bin by bin. */
    void (*multiplyAdd) (float* accRe, float* accIm, const float* xRe, const float* xIm,
                         const float* hRe, const float* hIm, std::size_t count) noexcept;

    /** out[i] = sum over k < numTaps of taps[k] * x[i - k], for i < count; every output is summed in
        the same order whatever count is, so results never depend on how a signal is cut into calls. */
    void (*fir) (const float* x, const float* taps, std::size_t numTaps, float* out, std::size_t count) noexcept;

    /** dst += src. */
    void (*add) (float* dst, const float* src, std::size_t count) noexcept;
};

const Kernels& baselineKernels() noexcept;
const Kernels& avx2Kernels() noexcept;

/** The kernels of isa, or the baseline ones when this processor cannot run it. */
const Kernels& kernelsFor (Isa isa) noexcept;

} // namespace tessik::convolution::detail
