// The reverb engine alone: one second of stereo audio at 48 kHz per iteration, in host-sized blocks.
#include "tessik/reverb/FdnReverb.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int secondOfAudio = 48000;

void BM_ReverbEngineOneSecondStereo48k (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto roomMs = (float) state.range (1);

    tessik::reverb::FdnReverb reverb (200.0f, 2.0f);
    reverb.configure (sampleRate, 2, 2, blockSize);

    tessik::reverb::FdnReverbSettings settings;
    settings.wetGain = 0.66f;
    settings.roomMs = roomMs;
    settings.rt20 = 1.39f;
    settings.early = 0.5f;
    settings.detune = 4.1f;
    settings.lowCutHz = 117.0f;
    settings.highCutHz = 6816.0f;
    settings.lowDampRate = 2.01f;
    settings.highDampRate = 1.85f;

    std::vector<float> left (secondOfAudio), right (secondOfAudio);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    const std::vector<float> source = [&] {
        std::vector<float> s (secondOfAudio);
        for (auto& v : s)
            v = dist (rng);
        return s;
    }();

    for (auto _ : state)
    {
        state.PauseTiming();
        left = source;
        right = source;
        state.ResumeTiming();

        for (int start = 0; start < secondOfAudio; start += blockSize)
        {
            reverb.setSettings (settings); // as the module does before every block
            float* channels[] = { left.data() + start, right.data() + start };
            reverb.process (channels, std::min (blockSize, secondOfAudio - start));
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // How many seconds of audio one core renders per second: above 1 is faster than real time.
    state.counters["realtimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_ReverbEngineOneSecondStereo48k)
    ->ArgNames ({ "block", "roomMs" })
    ->Args ({ 64, 61 })
    ->Args ({ 512, 61 })
    ->Args ({ 512, 200 })
    ->Unit (benchmark::kMillisecond);
