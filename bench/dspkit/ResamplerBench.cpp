// Cost of the resampler's round trip (host rate -> 96 kHz -> host rate) per host block, and of
// the state-variable filter per sample.

#include "tdsp/Resampler.h"
#include "tdsp/StateVariableFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Both calls take the same channel pointer and the block is filled only once, so each iteration
// starts from what the last one left there and no refill is timed.
void BM_ResamplerRoundTrip (benchmark::State& state)
{
    const double hostRate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    tdsp::StreamResampler r;
    r.prepare (blockSize, hostRate, 96000.0, 1);

    std::vector<float> block ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[(size_t) i] = std::sin (0.05f * (float) i);

    for (auto _ : state)
    {
        float* channels[] = { block.data() };
        r.processUp (channels, 1, blockSize);
        r.processDown (channels, 1, blockSize);
        benchmark::DoNotOptimize (block.data());
    }

    // Counts host-rate samples, not 96 kHz ones, so items per second divided by the host rate is
    // the real-time factor.
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_StateVariableFilterHighPass (benchmark::State& state)
{
    tdsp::HighPassSVF<float> hp;
    hp.prepare (48000.0, 1);
    hp.setCutoffFrequency (5.0f);
    std::vector<float> block (512, 0.1f);

    for (auto _ : state)
    {
        hp.process (block.data(), 512, 0);
        benchmark::DoNotOptimize (block.data());
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

// 512 samples at 48 kHz span 1024 at 96 kHz and at 192 kHz 256, but at 44.1 kHz about 1114.6, not
// a whole number.
BENCHMARK (BM_ResamplerRoundTrip)->Args ({ 48000, 512 })->Args ({ 44100, 512 })->Args ({ 48000, 64 })->Args ({ 192000, 512 });
BENCHMARK (BM_StateVariableFilterHighPass);


