#pragma once

#include "tessik/convolution/Isa.h"

#include <vector>

// Every instruction set of the kernels that this processor runs: tests cover each of them.
inline std::vector<tessik::convolution::Isa> isasOfThisProcessor()
{
    std::vector<tessik::convolution::Isa> isas { tessik::convolution::Isa::baseline };
    if (tessik::convolution::cpuHasAvx2Fma())
        isas.push_back (tessik::convolution::Isa::avx2);
    return isas;
}
