// Compiled for AVX-512 (F, VL, DQ) besides AVX2/FMA, with -ffp-contract=off; only reached when
// cpuHasAvx512() is true.

#include "tnn/Dispatch.h"

#if ! TNN_HAVE_F16
 #error "this file must be compiled with -mavx512f -mavx512vl -mavx512dq -mavx2 -mfma"
#endif

namespace tnn::detail
{
// Each expansion defines two members of a full specialisation, hence no template<>; that
// specialisation must already be declared for the same In, H and Provider. Taking the kernel's
// address instantiates it with simd::F16 here, under this file's compiler flags, and the caller
// gets a plain function pointer without running any kernel code.
#define TNN_DEFINE_AVX512_LSTM(In, H, Provider)                                 \
    LstmStepFn Avx512Lstm<In, H, Provider>::step() noexcept                     \
    {                                                                           \
        return &LstmKernel<simd::F16, In, H, Provider>::step;                   \
    }                                                                           \
    LstmStepFn Avx512Lstm<In, H, Provider>::stepReversed() noexcept             \
    {                                                                           \
        return &LstmKernel<simd::F16, In, H, Provider>::stepReversed;           \
    }

// Activations depend on the provider alone, so one expansion per provider serves every layer size.
#define TNN_DEFINE_AVX512_ACTIVATIONS(Provider)                                 \
    ArrayFn Avx512Activations<Provider>::sigmoid() noexcept                     \
    {                                                                           \
        return &ActivationKernel<simd::F16, Provider>::sigmoid;                 \
    }                                                                           \
    ArrayFn Avx512Activations<Provider>::tanh() noexcept                        \
    {                                                                           \
        return &ActivationKernel<simd::F16, Provider>::tanh;                    \
    }

// The list macro supplies the In, H and Provider triples, while the activation providers are
// spelled out by hand, so a further provider needs its own line below.
TNN_FOR_EACH_SHIPPED_LSTM (TNN_DEFINE_AVX512_LSTM)
TNN_DEFINE_AVX512_ACTIVATIONS (LSTMMathsProvider)
TNN_DEFINE_AVX512_ACTIVATIONS (LSTMPerformanceModeMathsProvider)
} // namespace tnn::detail
