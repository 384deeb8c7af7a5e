// The whole product per second of audio at 48 kHz in 512-sample blocks, with its real-time factor.
#include "product/ToneDialProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
struct Setup
{
    const char* name;
    int inputs, outputs;
    bool monoInput;
    bool highQuality;
};

void processOneSecond (benchmark::State& state, Setup setup)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    ToneDialProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (setup.inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (setup.outputs));
    processor.setBusesLayout (layout);
    processor.setMonoOn (setup.monoInput);
    processor.setUltraQualityOn (setup.highQuality);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (juce::jmax (setup.inputs, setup.outputs), blockSize);
    juce::MidiBuffer midi;
    const auto blocksPerSecond = (int) (rate / blockSize);

    // The input second is made before the timing starts, so that only the product is timed.
    juce::AudioBuffer<float> input (block.getNumChannels(), blocksPerSecond * blockSize);
    juce::Random random (3);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (ch, n, 0.3f * std::sin (0.05f * (float) n) + 0.01f * random.nextFloat());

    double bestSeconds = 1.0e30;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
            processor.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        bestSeconds = std::min (bestSeconds, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    // One iteration is one second of audio, so iterations per second of CPU time is the real-time factor.
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    // The least disturbed second: on a machine shared with other work the mean drifts with the load.
    state.counters["best_realtime_factor"] = 1.0 / bestSeconds;
    state.SetLabel (setup.name);
}
} // namespace

BENCHMARK_CAPTURE (processOneSecond, default_mono_to_stereo_high, Setup { "Mono to Stereo, High", 2, 2, true, true })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (processOneSecond, mono_to_stereo_normal, Setup { "Mono to Stereo, Normal", 2, 2, true, false })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (processOneSecond, mono_normal, Setup { "Mono, Normal", 1, 1, true, false })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (processOneSecond, stereo_normal, Setup { "Stereo, Normal", 2, 2, false, false })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (processOneSecond, stereo_high, Setup { "Stereo, High", 2, 2, false, true })->Unit (benchmark::kMillisecond)->MinTime (2.0);
