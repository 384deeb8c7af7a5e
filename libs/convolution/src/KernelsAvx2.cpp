// Compiled with -mavx2 -mfma; reached only through kernelsFor() on a processor that has both.
#include "KernelsImpl.h"

namespace tessik::convolution::detail
{
const Kernels& avx2Kernels() noexcept
{
    return KernelsOn<xsimd::fma3<xsimd::avx2>>::table();
}
} // namespace tessik::convolution::detail
