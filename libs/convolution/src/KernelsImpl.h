/*
 * Implements the loops that the transforms and the convolver reach through a table of function
 * pointers: FFT butterflies on split data, spectrum products, an FIR filter and vector addition. A
 * large forward transform calls forwardStage with half shrinking down to width and then
 * forwardLastStages once; the inverse begins with inverseFirstStages and calls inverseStage with
 * half growing from width. The functions keep no state between calls and work on the caller's
 * arrays. None has a scalar tail, so sizes and counts have to be whole vectors, or the caller must
 * provide room for the excess lanes.
 */
#pragma once

// The kernels written once on xsimd batches; KernelsBaseline.cpp and KernelsAvx2.cpp instantiate them
// for their instruction set. Only plain loops on raw pointers live here: nothing the AVX2 translation
// unit generates may be shared with the baseline code through an inline function the linker merges.

#include "Kernels.h"

#include <xsimd/xsimd.hpp>

#include <immintrin.h>
#include <utility>

namespace tessik::convolution::detail
{
// Arch fixes the lane count and also makes each instantiation a distinct type, so the functions
// and the table of one instruction set have symbols separate from the other's. The code supports 4
// and 8 lanes; transpose refuses to compile for a different width.
template <class Arch>
struct KernelsOn
{
    using Batch = xsimd::batch<float, Arch>;
    static constexpr std::size_t width = Batch::size;

    // Unaligned access is required because fir moves its read position by one float per tap and
    // the convolver adds from arbitrary offsets within a block.
    static Batch load (const float* p) noexcept { return Batch::load_unaligned (p); }

    // Runs butterfly (a, b, w) over every pair half apart, storing the two results it returns in place.
    template <typename Butterfly>
    static void eachPair (float* re, float* im, const float* twRe, const float* twIm, std::size_t size, std::size_t half,
                          Butterfly&& butterfly) noexcept
    {
        // With size 64 and half 16 the groups start at 0 and 32, and the first one pairs elements
        // 0 to 15 with 16 to 31. Twiddles restart at index 0 in each group, since they depend only
        // on the position inside it.
        for (std::size_t group = 0; group < size; group += 2 * half)
        {
            float* r0 = re + group;
            float* i0 = im + group;
            float* r1 = r0 + half;
            float* i1 = i0 + half;

            // Half must be at least width: with half 4 and width 8 the load at r0 would already
            // cover elements of r1, and the later stores would overwrite the earlier ones.
            for (std::size_t j = 0; j < half; j += width)
            {
                Batch ar = load (r0 + j), ai = load (i0 + j), br = load (r1 + j), bi = load (i1 + j);
                // The four data batches go in by reference and come back as results. Everything is
                // loaded before the first store, which makes working in place possible.
                butterfly (ar, ai, br, bi, load (twRe + j), load (twIm + j));
                ar.store_unaligned (r0 + j);
                ai.store_unaligned (i0 + j);
                br.store_unaligned (r1 + j);
                bi.store_unaligned (i1 + j);
            }
        }
    }

    static void forwardStage (float* re, float* im, const float* twRe, const float* twIm, std::size_t size, std::size_t half) noexcept
    {
        eachPair (re, im, twRe, twIm, size, half, [] (Batch& ar, Batch& ai, Batch& br, Batch& bi, Batch wr, Batch wi)
        {
            // The difference is taken before ar and ai are overwritten with the sum. The second
            // output is the complex product (dr + i di)(wr + i wi), spelled out in real
            // arithmetic.
            const auto dr = ar - br, di = ai - bi;
            ar = ar + br;
            ai = ai + bi;
            br = xsimd::fms (dr, wr, di * wi);
            bi = xsimd::fma (dr, wi, di * wr);
        });
    }

    static void inverseStage (float* re, float* im, const float* twRe, const float* twIm, std::size_t size, std::size_t half) noexcept
    {
        eachPair (re, im, twRe, twIm, size, half, [] (Batch& ar, Batch& ai, Batch& br, Batch& bi, Batch wr, Batch wi)
        {
            // Multiplying by the conjugate twiddle cancels the forward rotation, but nothing is
            // halved, so each stage doubles the data. With a = 3, b = 1 and twiddle 1, the forward
            // stage gives 4 and 2, and this one gives 6 and 2.
            const auto tr = xsimd::fma (br, wr, bi * wi);
            const auto ti = xsimd::fms (bi, wr, br * wi);
            br = ar - tr;
            bi = ai - ti;
            ar = ar + tr;
            ai = ai + ti;
        });
    }

    // Rows become columns: afterwards rows[e] holds element e of every former row.
    static void transpose (Batch (&rows)[width]) noexcept
    {
        if constexpr (width == 4)
        {
            // The macro overwrites its four arguments, so it works on plain __m128 copies that are
            // then written back.
            __m128 r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            rows[0] = r0;
            rows[1] = r1;
            rows[2] = r2;
            rows[3] = r3;
        }
        else
        {
            static_assert (width == 8);
            // Three rounds build the columns. With rows a to h, t0 is a0 b0 a1 b1 | a4 b4 a5 b5,
            // u0 is a0 b0 c0 d0 | a4 b4 c4 d4, and u4 is the same for e to h. Joining the low
            // halves of u0 and u4 gives column 0, joining the high halves gives column 4. The
            // first two rounds cannot cross the 128-bit halves, which is why the permutes come
            // last.
            const __m256 t0 = _mm256_unpacklo_ps (rows[0], rows[1]), t1 = _mm256_unpackhi_ps (rows[0], rows[1]);
            const __m256 t2 = _mm256_unpacklo_ps (rows[2], rows[3]), t3 = _mm256_unpackhi_ps (rows[2], rows[3]);
            const __m256 t4 = _mm256_unpacklo_ps (rows[4], rows[5]), t5 = _mm256_unpackhi_ps (rows[4], rows[5]);
            const __m256 t6 = _mm256_unpacklo_ps (rows[6], rows[7]), t7 = _mm256_unpackhi_ps (rows[6], rows[7]);
            const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
            rows[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
            rows[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
            rows[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
            rows[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
            rows[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
            rows[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
            rows[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
            rows[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
        }
    }

    // The last stages (butterflies fewer than a vector apart) work on width groups of width elements at
    // once: a transpose puts element e of each group in lane g of vector e. The forward transform leaves
    // its result in that layout and the inverse starts from it, so neither transposes back. The stages
    // are unrolled at compile time so that the vectors stay in registers.
    template <std::size_t Half, std::size_t... J>
    static void forwardButterflies (Batch (&r)[width], Batch (&i)[width], std::size_t group, const float* twRe, const float* twIm,
                                    std::index_sequence<J...>) noexcept
    {
        // After the transpose a vector holds the same element number of width different groups, so
        // all lanes need the same twiddle and one value is broadcast. The table is indexed from
        // its very start here: the factors for Half 4 sit at indices 3 to 6.
        const auto one = [&] (std::size_t a, std::size_t j)
        {
            const auto b = a + Half;
            const Batch wr (twRe[Half - 1 + j]), wi (twIm[Half - 1 + j]);
            const auto dr = r[a] - r[b], di = i[a] - i[b];
            r[a] = r[a] + r[b];
            i[a] = i[a] + i[b];
            r[b] = xsimd::fms (dr, wr, di * wi);
            i[b] = xsimd::fma (dr, wi, di * wr);
        };
        (one (group + J, J), ...);
    }

    // Calls forwardButterflies once per group of 2 * Half vectors. The index sequence must have
    // width / (2 * Half) entries to cover all rows: with width 8 and Half 2, G is 0 and 1, the
    // groups start at vectors 0 and 4, and the pairs are 0-2, 1-3, 4-6 and 5-7.
    template <std::size_t Half, std::size_t... G>
    static void forwardStageInRegisters (Batch (&r)[width], Batch (&i)[width], const float* twRe, const float* twIm,
                                         std::index_sequence<G...>) noexcept
    {
        (forwardButterflies<Half> (r, i, G * 2 * Half, twRe, twIm, std::make_index_sequence<Half>()), ...);
    }

    template <std::size_t Half, std::size_t... J>
    static void inverseButterflies (Batch (&r)[width], Batch (&i)[width], std::size_t group, const float* twRe, const float* twIm,
                                    std::index_sequence<J...>) noexcept
    {
        // Mirrors the forward butterfly with the conjugate twiddle. r[b] and i[b] are written
        // first because they still need the old r[a] and i[a].
        const auto one = [&] (std::size_t a, std::size_t j)
        {
            const auto b = a + Half;
            const Batch wr (twRe[Half - 1 + j]), wi (twIm[Half - 1 + j]);
            const auto tr = xsimd::fma (r[b], wr, i[b] * wi);
            const auto ti = xsimd::fms (i[b], wr, r[b] * wi);
            r[b] = r[a] - tr;
            i[b] = i[a] - ti;
            r[a] = r[a] + tr;
            i[a] = i[a] + ti;
        };
        (one (group + J, J), ...);
    }

    // Uses the same group layout as forwardStageInRegisters, so a stage here undoes the forward
    // stage of equal Half, apart from the factor of two.
    template <std::size_t Half, std::size_t... G>
    static void inverseStageInRegisters (Batch (&r)[width], Batch (&i)[width], const float* twRe, const float* twIm,
                                         std::index_sequence<G...>) noexcept
    {
        (inverseButterflies<Half> (r, i, G * 2 * Half, twRe, twIm, std::make_index_sequence<Half>()), ...);
    }

    // Loads each block of width * width elements as width rows, lets work change them, stores them back.
    template <typename Work>
    static void eachBlock (float* re, float* im, std::size_t size, Work&& work) noexcept
    {
        // Size has to be a multiple of width * width, that is 16 or 64 elements; a partial block
        // would be read and written past the end of the arrays.
        for (std::size_t block = 0; block < size; block += width * width)
        {
            Batch r[width], i[width];
            for (std::size_t row = 0; row < width; ++row)
            {
                r[row] = load (re + block + row * width);
                i[row] = load (im + block + row * width);
            }

            work (r, i);

            for (std::size_t row = 0; row < width; ++row)
            {
                r[row].store_unaligned (re + block + row * width);
                i[row].store_unaligned (im + block + row * width);
            }
        }
    }

    static void forwardLastStages (float* re, float* im, const float* twRe, const float* twIm, std::size_t size) noexcept
    {
        eachBlock (re, im, size, [twRe, twIm] (Batch (&r)[width], Batch (&i)[width])
        {
            // Transposing comes first because the remaining butterflies pair elements inside one
            // vector. Afterwards those elements lie in different vectors, and whole-vector
            // arithmetic applies.
            transpose (r);
            transpose (i);
            forwardStageInRegisters<width / 2> (r, i, twRe, twIm, std::make_index_sequence<1>());
            forwardStageInRegisters<width / 4> (r, i, twRe, twIm, std::make_index_sequence<2>());
            // Eight lanes leave three stages, with half 4, 2 and 1. Four lanes leave two, and
            // width / 4 is already 1 there, so a further call would repeat that stage.
            if constexpr (width == 8)
                forwardStageInRegisters<1> (r, i, twRe, twIm, std::make_index_sequence<4>());
        });
    }

    static void inverseFirstStages (float* re, float* im, const float* twRe, const float* twIm, std::size_t size) noexcept
    {
        eachBlock (re, im, size, [twRe, twIm] (Batch (&r)[width], Batch (&i)[width])
        {
            // Stages run in the opposite order to the forward transform, narrowest first, because
            // each one undoes the last forward stage still in effect.
            if constexpr (width == 8)
                inverseStageInRegisters<1> (r, i, twRe, twIm, std::make_index_sequence<4>());
            inverseStageInRegisters<width / 4> (r, i, twRe, twIm, std::make_index_sequence<2>());
            inverseStageInRegisters<width / 2> (r, i, twRe, twIm, std::make_index_sequence<1>());
            // Returns the block to natural rows, the layout inverseStage expects for the wider
            // butterflies that follow.
            transpose (r);
            transpose (i);
        });
    }

    static void multiply (float* accRe, float* accIm, const float* xRe, const float* xIm,
                          const float* hRe, const float* hIm, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; i += width)
        {
            const auto xr = load (xRe + i), xi = load (xIm + i), hr = load (hRe + i), hi = load (hIm + i);
            // Overwrites the accumulator instead of adding to it, so the first product of a sum
            // needs no clearing beforehand.
            xsimd::fms (xr, hr, xi * hi).store_unaligned (accRe + i);
            xsimd::fma (xr, hi, xi * hr).store_unaligned (accIm + i);
        }
    }

    static void multiplyAdd (float* accRe, float* accIm, const float* xRe, const float* xIm,
                             const float* hRe, const float* hIm, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; i += width)
        {
            const auto xr = load (xRe + i), xi = load (xIm + i), hr = load (hRe + i), hi = load (hIm + i);
            // The inner fma adds xr * hr to the old real part and fnma then subtracts xi * hi. The
            // imaginary part gains xr * hi and then xi * hr.
            xsimd::fnma (xi, hi, xsimd::fma (xr, hr, load (accRe + i))).store_unaligned (accRe + i);
            xsimd::fma (xi, hr, xsimd::fma (xr, hi, load (accIm + i))).store_unaligned (accIm + i);
        }
    }

    // Several output vectors at once hide the latency of the multiply-add chains; each output still
    // sums its taps in order, one rounding per tap.
    template <std::size_t... V>
    static void firVectors (const float* x, const float* taps, std::size_t numTaps, float* out, std::index_sequence<V...>) noexcept
    {
        Batch acc[sizeof... (V)] = { (static_cast<void> (V), Batch (0.0f))... };

        for (std::size_t k = 0; k < numTaps; ++k)
        {
            const Batch tap (taps[k]);
            // Each tap looks one sample further back, so numTaps - 1 samples of history must be
            // readable before x. The taps are applied from k = 0 upwards, and a lane depends only
            // on samples at or before its own position.
            const float* p = x - k;
            ((acc[V] = xsimd::fma (tap, load (p + V * width), acc[V])), ...);
        }

        (acc[V].store_unaligned (out + V * width), ...);
    }

    static void fir (const float* x, const float* taps, std::size_t numTaps, float* out, std::size_t count) noexcept
    {
        constexpr std::size_t group = 8;
        std::size_t i = 0;

        // Widths of 8, 4 and 1 vectors share the same per-lane arithmetic, so the split changes
        // speed and not results. With 8 lanes and count 104, one pass makes 64 outputs, the next
        // 32 and the last 8.
        for (; i + group * width <= count; i += group * width)
            firVectors (x + i, taps, numTaps, out + i, std::make_index_sequence<group>());

        for (; i + 4 * width <= count; i += 4 * width)
            firVectors (x + i, taps, numTaps, out + i, std::make_index_sequence<4>());

        // A count that is not a multiple of width would still produce a full final vector, writing
        // beyond count.
        for (; i < count; i += width)
            firVectors (x + i, taps, numTaps, out + i, std::make_index_sequence<1>());
    }

    static void add (float* dst, const float* src, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; i += width)
            (load (dst + i) + load (src + i)).store_unaligned (dst + i);
    }

    static const Kernels& table() noexcept
    {
        // The initialisers are matched to the fields of Kernels by position. Several neighbours
        // have identical signatures, so swapping multiply and multiplyAdd, for example, would
        // compile and give wrong sound.
        static const Kernels kernels { width, forwardStage, inverseStage, forwardLastStages, inverseFirstStages,
                                       multiply, multiplyAdd, fir, add };
        return kernels;
    }
};
} // namespace tessik::convolution::detail
