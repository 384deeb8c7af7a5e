#pragma once

// The per-sample loop of the cabinet-dynamics stage, written once for any vector width. It is
// compiled twice: for the baseline x86-64 target (four lanes) and, in Ostrel1KernelAvx2.cpp, for
// AVX2/FMA (eight lanes, fused multiply-adds), chosen at run time.
//
// Each sample needs the previous sample's state, so a channel is one long chain of dependent
// operations; the loop runs two channels side by side so that the processor can work on both.
// The code is short on instructions rather than on latency: the instruction count, not the
// chain, sets the speed on the processors we measured.

#include <tnn/ActivationProviders.h>
#include <tnn/Simd.h>

#include <cmath>

namespace ostrel
{
/** The 2-16-16-1 network's weights, laid out for the loop. */
struct NetworkWeights
{
    alignas (32) float inputWeight[16] {}, stateWeight[16] {}, bias1[16] {};
    alignas (32) float weights2[16][16] {}; // [input][output]
    alignas (32) float bias2[16] {};
    alignas (32) float weights3[16] {};
    float bias3 = 0.0f;
};

/** One channel's values for the duration of a block. */
struct ChannelRun
{
    const NetworkWeights* network;
    float* samples;
    float amount, ratio, b0, b1, a1, state, z1;
};

/** The state of a trained model stays within a few units; the bound only keeps a diverging or
    non-finite state (from a broken document or a non-finite input) from living on until the next reset. */
inline constexpr float stateLimit = 16.0f;

using KernelFn = void (*) (ChannelRun* runs, int numChannels, int numSamples) noexcept;

/** The AVX2/FMA loop, or nullptr when this processor lacks AVX2/FMA. */
KernelFn avx2Kernel() noexcept;

namespace // every translation unit that includes this gets its own copy, compiled for its target
{
    template <typename V>
    struct Kernel
    {
        static constexpr int L = V::size;
        static constexpr int N = 16 / L; // vectors per layer

        /** The 48-unit amplifier's tanh formula (LSTMMathsProvider::tanh) with the odd polynomial
            evaluated in pairs of terms rather than by Horner's rule: the same function within
            float rounding, with a shorter chain of dependent operations, which is what a sample
            of this stage waits on. */
        template <typename P>
        [[gnu::always_inline]] static inline P tanh (P x) noexcept
        {
            using Provider = tnn::LSTMMathsProvider;
            using tnn::simd::maxOf;
            using tnn::simd::minOf;
            x = minOf (maxOf (x, P (-Provider::tanhArgumentLimit)), P (Provider::tanhArgumentLimit));
            const P s = x * x;
            const P s2 = s * s;
            const auto* c = Provider::sinhCoefficients;
            const P low = P (1.0f) + s * P (c[0]);
            const P high = P (c[1]) + s * P (c[2]);
            const P poly = low + s2 * (high + s2 * P (c[3]));

            // P / sqrt (1 + P^2) with the reciprocal square root's Newton-Raphson step, the factor
            // 0.5 P r0 made beside the refinement instead of after it.
            const P sinh = x * poly;
            const P q = P (1.0f) + sinh * sinh;
            const P r0 = tnn::simd::rsqrtApprox (q);
            return ((P (0.5f) * sinh) * r0) * (P (3.0f) - (q * r0) * r0);
        }

        /** Unit `index` (0 .. L-1) of x in every lane, from registers: a trip through memory
            (store, then broadcast loads) costs the sample's chain more than the shuffles. The
            cross-half shuffle is the same for four units in a row and is made once for them. */
        static inline V unitOf (V x, int index) noexcept
        {
            if constexpr (L == 4)
            {
                switch (index)
                {
                    case 0: return _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (0, 0, 0, 0));
                    case 1: return _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 1, 1, 1));
                    case 2: return _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (2, 2, 2, 2));
                    default: return _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 3, 3, 3));
                }
            }
            else
            {
                const auto half = index < 4 ? _mm256_permute2f128_ps (x.v, x.v, 0x00) : _mm256_permute2f128_ps (x.v, x.v, 0x11);
                switch (index & 3)
                {
                    case 0: return _mm256_permute_ps (half, _MM_SHUFFLE (0, 0, 0, 0));
                    case 1: return _mm256_permute_ps (half, _MM_SHUFFLE (1, 1, 1, 1));
                    case 2: return _mm256_permute_ps (half, _MM_SHUFFLE (2, 2, 2, 2));
                    default: return _mm256_permute_ps (half, _MM_SHUFFLE (3, 3, 3, 3));
                }
            }
        }

        /** f (x, s) of C channels at once, each with its own network; the network's tanh is the
            48-unit amplifier's. The channels' activations are evaluated as one pack, so that the
            processor has C * 2 independent chains of the formula interleaved instruction by
            instruction; every channel gets exactly the value it would get alone. */
        template <int C>
        [[gnu::always_inline]] static inline void evaluate (const ChannelRun* const* runs, const float* x, float* f) noexcept
        {
            using P = tnn::simd::Pack<V, C * N>;

            P pre;
            for (int ch = 0; ch < C; ++ch)
            {
                const NetworkWeights& w = *runs[ch]->network;
                const V xv (x[ch]), sv (runs[ch]->state);
                for (int j = 0; j < N; ++j)
                    pre.v[ch * N + j] = mulAdd (V::load (w.stateWeight + L * j), sv,
                                                mulAdd (V::load (w.inputWeight + L * j), xv, V::load (w.bias1 + L * j)));
            }

            const P h1 = tanh (pre);

            // Four partial sums per output vector: the sample's chain waits on four multiply-adds
            // and two additions here instead of sixteen multiply-adds.
            for (int ch = 0; ch < C; ++ch)
            {
                const NetworkWeights& w = *runs[ch]->network;
                V part[4][(size_t) N];
                for (int j = 0; j < N; ++j)
                {
                    part[0][j] = V::load (w.bias2 + L * j);
                    part[1][j] = part[2][j] = part[3][j] = V (0.0f);
                }
                for (int k = 0; k < 4; ++k)
                    for (int q = 0; q < 4; ++q)
                    {
                        const V unit = unitOf (h1.v[ch * N + (4 * q) / L], (4 * q) % L + k);
                        for (int j = 0; j < N; ++j)
                            part[q][j] = mulAdd (V::load (w.weights2[4 * q + k] + L * j), unit, part[q][j]);
                    }
                for (int j = 0; j < N; ++j)
                    pre.v[ch * N + j] = (part[0][j] + part[1][j]) + (part[2][j] + part[3][j]);
            }

            const P h2 = tanh (pre);
            for (int ch = 0; ch < C; ++ch)
            {
                const NetworkWeights& w = *runs[ch]->network;
                V sum = V::load (w.weights3) * h2.v[ch * N];
                for (int j = 1; j < N; ++j)
                    sum = mulAdd (V::load (w.weights3 + L * j), h2.v[ch * N + j], sum);
                f[ch] = horizontalSum (sum) + w.bias3;
            }
        }

        /** The stage's state update and output for one channel, given the network's value f. */
        [[gnu::always_inline]] static inline float finishStep (ChannelRun& r, float x, float f) noexcept
        {
            const auto y = r.state + f * r.ratio;

            // Transposed direct form II. v = b0 * y + z1, written so that the sample's chain,
            // which runs through f, meets one multiply-add here instead of two.
            const auto v = (r.b0 * r.ratio) * f + (r.b0 * r.state + r.z1);
            r.z1 = r.b1 * y - r.a1 * v;
            r.state = v;

            if (! (std::abs (r.state) <= stateLimit)) // also catches NaN
            {
                r.state = std::isfinite (r.state) ? std::copysign (stateLimit, r.state) : 0.0f;
                r.z1 = std::isfinite (r.z1) ? r.z1 : 0.0f;
            }

            return (r.state - x) * r.amount + x;
        }

        [[gnu::flatten]] static void process (ChannelRun* runs, int numChannels, int numSamples) noexcept
        {
            if (numChannels == 2)
            {
                ChannelRun a = runs[0], b = runs[1];
                const ChannelRun* both[2] = { &a, &b };
                for (int i = 0; i < numSamples; ++i)
                {
                    const float x[2] = { a.samples[i], b.samples[i] };
                    float f[2];
                    evaluate<2> (both, x, f);
                    a.samples[i] = finishStep (a, x[0], f[0]);
                    b.samples[i] = finishStep (b, x[1], f[1]);
                }
                runs[0] = a;
                runs[1] = b;
                return;
            }

            for (int c = 0; c < numChannels; ++c)
            {
                ChannelRun a = runs[c];
                const ChannelRun* one[1] = { &a };
                for (int i = 0; i < numSamples; ++i)
                {
                    const float x = a.samples[i];
                    float f;
                    evaluate<1> (one, &x, &f);
                    a.samples[i] = finishStep (a, x, f);
                }
                runs[c] = a;
            }
        }
    };
} // namespace
} // namespace ostrel
