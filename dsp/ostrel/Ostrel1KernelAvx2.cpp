// Compiled with -mavx2 -mfma; only reached when the processor has both.

#include "dsp/ostrel/Ostrel1Kernel.h"

#include <tnn/Dispatch.h>

namespace ostrel
{
KernelFn avx2Kernel() noexcept
{
   #if TNN_HAVE_F8
    if (tnn::cpuHasAvx2Fma())
        return &Kernel<tnn::simd::F8>::process;
   #endif
    return nullptr;
}
} // namespace ostrel
