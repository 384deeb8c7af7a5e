#pragma once

// Run-time choice between the baseline x86-64 code (SSE2, four lanes), the AVX2/FMA code (eight
// lanes, fused multiply-add) and the AVX-512 code (sixteen lanes), each in its own translation
// unit. The AVX-512 path gives the same bits as the AVX2/FMA path: the same fused operations in
// the same order on every lane, and the same reciprocal-square-root estimate.

#include "tnn/ActivationProviders.h"
#include "tnn/LstmKernel.h"

namespace tnn
{
enum class Isa
{
    baseline,
    avx2,
    avx512
};

/** True when the processor (and operating system) support AVX2 and FMA. */
bool cpuHasAvx2Fma() noexcept;

/** True when the processor (and operating system) support AVX-512 F, VL and DQ besides AVX2/FMA. */
bool cpuHasAvx512() noexcept;

/** Whether this processor can run the given path. */
bool isaAvailable (Isa isa) noexcept;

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

    /** LSTM steps compiled for AVX-512; specialised for the shapes the library ships. */
    template <int In, int H, typename MathsProvider>
    struct Avx512Lstm
    {
        static constexpr bool available = false;
        static LstmStepFn step() noexcept { return nullptr; }
        static LstmStepFn stepReversed() noexcept { return nullptr; }
    };

    /** Provider activations compiled for AVX-512 (used by tests and benchmarks). */
    template <typename MathsProvider>
    struct Avx512Activations
    {
        static constexpr bool available = false;
        static ArrayFn sigmoid() noexcept { return nullptr; }
        static ArrayFn tanh() noexcept { return nullptr; }
    };

#define TNN_DECLARE_AVX512_LSTM(In, H, Provider)         \
    template <>                                          \
    struct Avx512Lstm<In, H, Provider>                   \
    {                                                    \
        static constexpr bool available = true;          \
        static LstmStepFn step() noexcept;               \
        static LstmStepFn stepReversed() noexcept;       \
    };

#define TNN_DECLARE_AVX512_ACTIVATIONS(Provider)         \
    template <>                                          \
    struct Avx512Activations<Provider>                   \
    {                                                    \
        static constexpr bool available = true;          \
        static ArrayFn sigmoid() noexcept;               \
        static ArrayFn tanh() noexcept;                  \
    };

    TNN_FOR_EACH_SHIPPED_LSTM (TNN_DECLARE_AVX512_LSTM)
    TNN_DECLARE_AVX512_ACTIVATIONS (LSTMMathsProvider)
    TNN_DECLARE_AVX512_ACTIVATIONS (LSTMPerformanceModeMathsProvider)

    template <template <typename> class Activations, typename MathsProvider>
    bool applyWith (Isa isa, bool sigmoid, const float* in, float* out, int n) noexcept
    {
        if (! Activations<MathsProvider>::available || ! isaAvailable (isa))
            return false;

        (sigmoid ? Activations<MathsProvider>::sigmoid() : Activations<MathsProvider>::tanh()) (in, out, n);
        return true;
    }

    template <typename MathsProvider>
    bool applyActivation (Isa isa, bool sigmoid, const float* in, float* out, int n) noexcept
    {
        switch (isa)
        {
            case Isa::baseline:
                if (sigmoid)
                    ActivationKernel<simd::F4, MathsProvider>::sigmoid (in, out, n);
                else
                    ActivationKernel<simd::F4, MathsProvider>::tanh (in, out, n);
                return true;
            case Isa::avx2:
                return applyWith<Avx2Activations, MathsProvider> (isa, sigmoid, in, out, n);
            case Isa::avx512:
                return applyWith<Avx512Activations, MathsProvider> (isa, sigmoid, in, out, n);
        }
        return false;
    }
} // namespace detail

/** Applies a provider's sigmoid to n values on the given path; false if this processor or
    provider has no such path. */
template <typename MathsProvider>
bool applySigmoid (Isa isa, const float* in, float* out, int n) noexcept
{
    return detail::applyActivation<MathsProvider> (isa, true, in, out, n);
}

/** Applies a provider's tanh to n values on the given path; false if unavailable. */
template <typename MathsProvider>
bool applyTanh (Isa isa, const float* in, float* out, int n) noexcept
{
    return detail::applyActivation<MathsProvider> (isa, false, in, out, n);
}

} // namespace tnn
