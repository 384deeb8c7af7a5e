// Compiled with -mavx2 -mfma -ffp-contract=off; only reached when cpuHasAvx2Fma() is true.

#include "tnn/Dispatch.h"

#if ! TNN_HAVE_F8
 #error "this file must be compiled with -mavx2 -mfma"
#endif

namespace tnn::detail
{
// Defines both step getters for one shape and provider. Taking the kernel's address instantiates
// the F8 version in this translation unit, where AVX2 and FMA are enabled, and the caller receives
// just a function pointer.
#define TNN_DEFINE_AVX2_LSTM(In, H, Provider)                                   \
    LstmStepFn Avx2Lstm<In, H, Provider>::step() noexcept                       \
    {                                                                           \
        return &LstmKernel<simd::F8, In, H, Provider>::step;                    \
    }                                                                           \
    LstmStepFn Avx2Lstm<In, H, Provider>::stepReversed() noexcept               \
    {                                                                           \
        return &LstmKernel<simd::F8, In, H, Provider>::stepReversed;            \
    }

// The same for the sigmoid and tanh array functions, which depend on the provider alone because no
// layer shape is involved.
#define TNN_DEFINE_AVX2_ACTIVATIONS(Provider)                                   \
    ArrayFn Avx2Activations<Provider>::sigmoid() noexcept                       \
    {                                                                           \
        return &ActivationKernel<simd::F8, Provider>::sigmoid;                  \
    }                                                                           \
    ArrayFn Avx2Activations<Provider>::tanh() noexcept                          \
    {                                                                           \
        return &ActivationKernel<simd::F8, Provider>::tanh;                     \
    }

// The LSTM getters follow the shipped list, but the activation getters are written out per
// provider, so a new provider needs its own line here as well as its list entry.
TNN_FOR_EACH_SHIPPED_LSTM (TNN_DEFINE_AVX2_LSTM)
TNN_DEFINE_AVX2_ACTIVATIONS (LSTMMathsProvider)
TNN_DEFINE_AVX2_ACTIVATIONS (LSTMPerformanceModeMathsProvider)
} // namespace tnn::detail
