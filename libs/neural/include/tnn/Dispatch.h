#pragma once

// Run-time choice between the baseline x86-64 code (SSE2, four lanes) and the AVX2/FMA code
// (eight lanes, fused multiply-add), which lives in its own translation unit.

#include "tnn/ActivationProviders.h"
#include "tnn/LstmKernel.h"

namespace tnn
{
enum class Isa
{
    baseline,
    avx2
};

/** True when the processor (and operating system) support AVX2 and FMA. */
bool cpuHasAvx2Fma() noexcept;

/** The fastest path this processor can run. */
Isa bestAvailableIsa() noexcept;

const char* isaName (Isa isa) noexcept;

namespace detail
{
    using LstmStepFn = void (*) (const float* weights, const float* bias, float* h, float* c, const float* x) noexcept;
    using ArrayFn = void (*) (const float* in, float* out, int n) noexcept;

    /** LSTM steps compiled for AVX2/FMA; specialised for the shapes the library ships. */
    template <int In, int H, typename MathsProvider>
    struct Avx2Lstm
    {
        static constexpr bool available = false;
        static LstmStepFn step() noexcept { return nullptr; }
        static LstmStepFn stepReversed() noexcept { return nullptr; }
    };

    /** Provider activations compiled for AVX2/FMA (used by tests and benchmarks). */
    template <typename MathsProvider>
    struct Avx2Activations
    {
        static constexpr bool available = false;
        static ArrayFn sigmoid() noexcept { return nullptr; }
        static ArrayFn tanh() noexcept { return nullptr; }
    };

#define TNN_DECLARE_AVX2_LSTM(In, H, Provider)           \
    template <>                                          \
    struct Avx2Lstm<In, H, Provider>                     \
    {                                                    \
        static constexpr bool available = true;          \
        static LstmStepFn step() noexcept;               \
        static LstmStepFn stepReversed() noexcept;       \
    };

#define TNN_DECLARE_AVX2_ACTIVATIONS(Provider)           \
    template <>                                          \
    struct Avx2Activations<Provider>                     \
    {                                                    \
        static constexpr bool available = true;          \
        static ArrayFn sigmoid() noexcept;               \
        static ArrayFn tanh() noexcept;                  \
    };

#define TNN_FOR_EACH_SHIPPED_LSTM(X)                     \
    X (2, 16, LSTMMathsProvider)                         \
    X (2, 32, LSTMMathsProvider)                         \
    X (2, 48, LSTMMathsProvider)                         \
    X (2, 64, LSTMMathsProvider)                         \
    X (2, 16, LSTMPerformanceModeMathsProvider)          \
    X (2, 32, LSTMPerformanceModeMathsProvider)          \
    X (2, 48, LSTMPerformanceModeMathsProvider)          \
    X (2, 64, LSTMPerformanceModeMathsProvider)

    TNN_FOR_EACH_SHIPPED_LSTM (TNN_DECLARE_AVX2_LSTM)
    TNN_DECLARE_AVX2_ACTIVATIONS (LSTMMathsProvider)
    TNN_DECLARE_AVX2_ACTIVATIONS (LSTMPerformanceModeMathsProvider)
} // namespace detail

/** Applies a provider's sigmoid to n values on the given path; false if this processor or
    provider has no such path. */
template <typename MathsProvider>
bool applySigmoid (Isa isa, const float* in, float* out, int n) noexcept
{
    if (isa == Isa::baseline)
    {
        detail::ActivationKernel<simd::F4, MathsProvider>::sigmoid (in, out, n);
        return true;
    }

    if (! detail::Avx2Activations<MathsProvider>::available || ! cpuHasAvx2Fma())
        return false;

    detail::Avx2Activations<MathsProvider>::sigmoid() (in, out, n);
    return true;
}

/** Applies a provider's tanh to n values on the given path; false if unavailable. */
template <typename MathsProvider>
bool applyTanh (Isa isa, const float* in, float* out, int n) noexcept
{
    if (isa == Isa::baseline)
    {
        detail::ActivationKernel<simd::F4, MathsProvider>::tanh (in, out, n);
        return true;
    }

    if (! detail::Avx2Activations<MathsProvider>::available || ! cpuHasAvx2Fma())
        return false;

    detail::Avx2Activations<MathsProvider>::tanh() (in, out, n);
    return true;
}

} // namespace tnn
