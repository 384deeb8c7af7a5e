#include "KernelsImpl.h"

namespace tessik::convolution
{
bool cpuHasAvx2Fma() noexcept
{
    // __builtin_cpu_supports also checks that the operating system saves the AVX registers.
    static const bool supported = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return supported;
}

Isa bestIsa() noexcept
{
    return cpuHasAvx2Fma() ? Isa::avx2 : Isa::baseline;
}

namespace detail
{
const Kernels& baselineKernels() noexcept
{
    return KernelsOn<xsimd::sse2>::table();
}

const Kernels& kernelsFor (Isa isa) noexcept
{
    return isa == Isa::avx2 && cpuHasAvx2Fma() ? avx2Kernels() : baselineKernels();
}
} // namespace detail
} // namespace tessik::convolution
