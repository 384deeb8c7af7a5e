#include "tnn/Dispatch.h"

namespace tnn
{
bool cpuHasAvx2Fma() noexcept
{
    // __builtin_cpu_supports also checks that the operating system saves the AVX registers.
    static const bool supported = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return supported;
}

Isa bestAvailableIsa() noexcept
{
    return cpuHasAvx2Fma() ? Isa::avx2 : Isa::baseline;
}

const char* isaName (Isa isa) noexcept
{
    return isa == Isa::avx2 ? "avx2" : "baseline";
}
} // namespace tnn
