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

        /** The four units group g of x (counted in fours), repeated across the vector. */
        static inline V repeatGroup (V x, int group) noexcept
        {
            if constexpr (L == 4)
            {
                (void) group;
                return x;
            }
            else
            {
                return group == 0 ? V (_mm256_permute2f128_ps (x.v, x.v, 0x00)) : V (_mm256_permute2f128_ps (x.v, x.v, 0x11));
            }
        }

        /** Unit `lane` of a repeated group in every lane. */
        template <int lane>
        static inline V broadcast (V group) noexcept
        {
            if constexpr (L == 4)
                return _mm_shuffle_ps (group.v, group.v, _MM_SHUFFLE (lane, lane, lane, lane));
            else
                return _mm256_permute_ps (group.v, _MM_SHUFFLE (lane, lane, lane, lane));
        }

        /** acc += the second layer's rows k0..k3 times units k0..k3 (one group). */
        template <int k0, int k1, int k2, int k3>
        static inline void accumulate (const NetworkWeights& w, V group, V* acc) noexcept
        {
            const V u[4] = { broadcast<0> (group), broadcast<1> (group), broadcast<2> (group), broadcast<3> (group) };
            const int rows[4] = { k0, k1, k2, k3 };
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < N; ++j)
                    acc[j] = mulAdd (V::load (w.weights2[rows[r]] + L * j), u[r], acc[j]);
        }

        /** f (x, s): the network's tanh is the 48-unit amplifier's. */
        [[gnu::always_inline]] static inline float evaluate (const NetworkWeights& w, float x, float s) noexcept
        {
            using Provider = tnn::LSTMMathsProvider;
            const V xv (x), sv (s);

            V h[(size_t) N];
            for (int j = 0; j < N; ++j)
                h[j] = Provider::tanh<V> (mulAdd (V::load (w.stateWeight + L * j), sv,
                                                  mulAdd (V::load (w.inputWeight + L * j), xv, V::load (w.bias1 + L * j))));

            // Units in groups of four, each group repeated across the vector, so that one in-lane
            // shuffle broadcasts a unit (cross-lane shuffles are slow on some processors).
            V groups[4];
            for (int q = 0; q < 4; ++q)
                groups[q] = repeatGroup (h[q * 4 / L], q % (L / 4));

            // Two partial sums per output vector halve the length of the dependent additions.
            V first[(size_t) N], second[(size_t) N];
            for (int j = 0; j < N; ++j)
            {
                first[j] = V::load (w.bias2 + L * j);
                second[j] = V (0.0f);
            }
            accumulate<0, 1, 2, 3> (w, groups[0], first);
            accumulate<8, 9, 10, 11> (w, groups[2], second);
            accumulate<4, 5, 6, 7> (w, groups[1], first);
            accumulate<12, 13, 14, 15> (w, groups[3], second);

            V sum = V::load (w.weights3) * Provider::tanh<V> (first[0] + second[0]);
            for (int j = 1; j < N; ++j)
                sum = mulAdd (V::load (w.weights3 + L * j), Provider::tanh<V> (first[j] + second[j]), sum);

            return horizontalSum (sum) + w.bias3;
        }

        [[gnu::always_inline]] static inline float step (ChannelRun& r, float x) noexcept
        {
            const auto f = evaluate (*r.network, x, r.state);
            const auto y = r.state + f * r.ratio;

            // Transposed direct form II.
            const auto v = r.b0 * y + r.z1;
            r.z1 = r.b1 * y - r.a1 * v;
            r.state = v;

            if (! (std::abs (r.state) <= stateLimit)) // also catches NaN
            {
                r.state = std::isfinite (r.state) ? std::copysign (stateLimit, r.state) : 0.0f;
                r.z1 = std::isfinite (r.z1) ? r.z1 : 0.0f;
            }

            return (r.state - x) * r.amount + x;
        }

        static void process (ChannelRun* runs, int numChannels, int numSamples) noexcept
        {
            if (numChannels == 2)
            {
                auto a = runs[0], b = runs[1];
                for (int i = 0; i < numSamples; ++i)
                {
                    a.samples[i] = step (a, a.samples[i]);
                    b.samples[i] = step (b, b.samples[i]);
                }
                runs[0] = a;
                runs[1] = b;
                return;
            }

            for (int c = 0; c < numChannels; ++c)
            {
                auto a = runs[c];
                for (int i = 0; i < numSamples; ++i)
                    a.samples[i] = step (a, a.samples[i]);
                runs[c] = a;
            }
        }
    };
} // namespace
} // namespace ostrel
