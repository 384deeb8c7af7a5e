#pragma once

// The LSTM step, written once for any vector width.
//
// Weight layout (floats, row-major): rows 0..In-1 are the input kernel, rows In..In+H-1 the
// recurrent kernel; each row holds 4H gate weights in the blocks input (i), forget (f),
// cell candidate (g), output (o). The bias holds 4H values in the same blocks.
//
// The gate pre-activations are computed in chunks of U = lanes * M units: the four gates of a
// chunk sit in 4M accumulator registers, and each input value and each previous hidden value is
// broadcast once and multiplied into all of them. Only when every pre-activation is known are
// the activations applied and the state updated, so the old hidden state is never overwritten
// while it is still being read.

#include "tnn/Simd.h"

namespace tnn::detail
{
inline namespace TNN_ISA_NAMESPACE
{

template <int unitsPerVector>
constexpr int chunkVectorsFor (int numVectors)
{
    // At most 12 accumulators, so that they, one broadcast and one loaded weight vector fit the
    // 16 vector registers of x86-64.
    return numVectors % 3 == 0 ? 3 : (numVectors % 2 == 0 ? 2 : 1);
}

template <typename V, int In, int H, typename MathsProvider>
struct LstmKernel
{
    static constexpr int L = V::size;
    static_assert (H % L == 0 && H % 4 == 0, "hidden size must be a multiple of the vector width and of 4");
    static constexpr int M = chunkVectorsFor<L> (H / L);
    static constexpr int U = L * M;
    static constexpr int G = 4 * H;
    /** Vectors per activation pack: a divisor of H / L, three or two where possible (more
        chains run out of registers; measured fastest for 32 and 48 units on both paths). */
    static constexpr int A = (H / L) % 3 == 0 ? 3 : ((H / L) % 2 == 0 ? 2 : 1);

    /** One term of every gate sum of a chunk: acc += row * value, in the order the sums run. */
    static inline void accumulate (V (&acc)[4][(size_t) M], const float* row, V value) noexcept
    {
#pragma GCC unroll 4
        for (int g = 0; g < 4; ++g)
#pragma GCC unroll 4
            for (int j = 0; j < M; ++j)
                acc[g][j] = mulAdd (V::load (row + g * H + j * L), value, acc[g][j]);
    }

    static void step (const float* weights, const float* bias, float* h, float* c, const float* x) noexcept
    {
        stepInChunkOrder<false> (weights, bias, h, c, x);
    }

    /** The same step with the chunks of units visited last to first. Every unit's sums run in
        the same order either way, so the results are identical; a layer alternates the two so
        that each step starts on the weights the previous step touched last, which are still in
        the first-level cache when the whole matrix is larger than it. */
    static void stepReversed (const float* weights, const float* bias, float* h, float* c, const float* x) noexcept
    {
        stepInChunkOrder<true> (weights, bias, h, c, x);
    }

    // GCC leaves instruction scheduling before register allocation off on x86; here it
    // interleaves the independent activation formulas of one pass (the sigmoids' division and
    // conversions with the tanh's multiplications), worth about 5 % of the step.
    template <bool reversed>
    [[gnu::flatten, gnu::optimize ("schedule-insns", "sched-pressure")]] static void stepInChunkOrder (const float* weights, const float* bias, float* h, float* c, const float* x) noexcept
    {
        // Phase 1: all gate pre-activations. Phase 2: the activations and the state update for
        // every unit. Keeping the phases apart gives the processor many independent activation
        // chains at once instead of one chunk's worth between matrix products.
        alignas (64) float z[(size_t) G];

        for (int chunk = 0; chunk < H / U; ++chunk)
        {
            const int u0 = (reversed ? H / U - 1 - chunk : chunk) * U;
            V acc[4][(size_t) M];

#pragma GCC unroll 4
            for (int g = 0; g < 4; ++g)
#pragma GCC unroll 4
                for (int j = 0; j < M; ++j)
                    acc[g][j] = V::load (bias + g * H + u0 + j * L);

            const float* row = weights + u0;

#pragma GCC unroll 4
            for (int k = 0; k < In; ++k, row += G)
                accumulate (acc, row, V (x[k]));

            // Four hidden values per load, each then spread over the lanes by a shuffle.
            for (int k = 0; k < H; k += 4, row += 4 * G)
            {
                const V quad = simd::loadQuad<V> (h + k);
                accumulate (acc, row, simd::quadLane<0> (quad));
                accumulate (acc, row + G, simd::quadLane<1> (quad));
                accumulate (acc, row + 2 * G, simd::quadLane<2> (quad));
                accumulate (acc, row + 3 * G, simd::quadLane<3> (quad));
            }

#pragma GCC unroll 4
            for (int g = 0; g < 4; ++g)
#pragma GCC unroll 4
                for (int j = 0; j < M; ++j)
                    acc[g][j].store (z + g * H + u0 + j * L);
        }

        // The activations run on packs of A vectors: A independent chains of each formula are
        // interleaved instruction by instruction (see simd::Pack), which the long dependent
        // chains of the formulas need to keep the processor busy.
        using P = simd::Pack<V, A>;
        for (int u = 0; u < H; u += A * L)
        {
            const P i = MathsProvider::template sigmoid<P> (P::load (z + u));
            const P f = MathsProvider::template sigmoid<P> (P::load (z + H + u));
            const P g = MathsProvider::template tanh<P> (P::load (z + 2 * H + u));
            const P o = MathsProvider::template sigmoid<P> (P::load (z + 3 * H + u));
            const P cNew = f * P::load (c + u) + i * g;
            cNew.store (c + u);
            (o * MathsProvider::template tanh<P> (cNew)).store (h + u);
        }
    }
};

template <typename V, typename MathsProvider>
struct ActivationKernel
{
    static constexpr int L = V::size;

    template <typename Fn>
    static void apply (const float* in, float* out, int n, Fn&& fn) noexcept
    {
        int i = 0;
        for (; i + L <= n; i += L)
            fn (V::load (in + i)).store (out + i);

        if (i < n)
        {
            float tmp[(size_t) L] = {};
            for (int t = 0; t < n - i; ++t)
                tmp[t] = in[i + t];
            fn (V::load (tmp)).store (tmp);
            for (int t = 0; t < n - i; ++t)
                out[i + t] = tmp[t];
        }
    }

    static void sigmoid (const float* in, float* out, int n) noexcept
    {
        apply (in, out, n, [] (V v) { return MathsProvider::template sigmoid<V> (v); });
    }

    static void tanh (const float* in, float* out, int n) noexcept
    {
        apply (in, out, n, [] (V v) { return MathsProvider::template tanh<V> (v); });
    }
};

} // namespace TNN_ISA_NAMESPACE
} // namespace tnn::detail
