/*
 * Tells which instruction sets the running processor supports and picks the widest. The two CPU
 * probes feed both isaAvailable and bestAvailableIsa, so the set chosen by the second is always
 * accepted by the first.
 */
#include "tnn/Dispatch.h"

namespace tnn
{
bool cpuHasAvx2Fma() noexcept
{
    // __builtin_cpu_supports also checks that the operating system saves the AVX registers.
    static const bool supported = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return supported;
}

bool cpuHasAvx512() noexcept
{
    // Requires AVX2 and FMA too, since the sixteen-lane code in Simd.h builds on the eight-lane
    // part. The static keeps the answer from the first call.
    static const bool supported = cpuHasAvx2Fma() && __builtin_cpu_supports ("avx512f")
                                  && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq");
    return supported;
}

bool isaAvailable (Isa isa) noexcept
{
    switch (isa)
    {
        case Isa::baseline: return true;
        case Isa::avx2: return cpuHasAvx2Fma();
        case Isa::avx512: return cpuHasAvx512();
    }
    // Reached only by a value outside the three cases.
    return false;
}

Isa bestAvailableIsa() noexcept
{
    return cpuHasAvx512() ? Isa::avx512 : (cpuHasAvx2Fma() ? Isa::avx2 : Isa::baseline);
}

const char* isaName (Isa isa) noexcept
{
    switch (isa)
    {
        case Isa::baseline: return "baseline";
        case Isa::avx2: return "avx2";
        case Isa::avx512: return "avx512";
    }
    return "unknown";
}
} // namespace tnn
