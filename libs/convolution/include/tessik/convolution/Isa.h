#pragma once

namespace tessik::convolution
{

/** The instruction sets the kernels are built for: baseline x86-64 (SSE2, four lanes) and AVX2 with
    fused multiply-add (eight lanes, in a translation unit of its own, chosen at run time). */
enum class Isa
{
    baseline,
    avx2
};

/** True when the processor and the operating system support AVX2 and FMA. */
bool cpuHasAvx2Fma() noexcept;

/** The fastest instruction set this processor runs. */
Isa bestIsa() noexcept;

} // namespace tessik::convolution
