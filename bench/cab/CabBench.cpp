// Cost of the cabinet chain per second of stereo audio at 48 kHz, in 512-sample blocks.
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "dsp/cab/CabProcessor.h"
#include "dsp/ostrel/Ostrel1DSP.h"
#include "dsp/ostrel/Ostrel1Processor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) (sampleRate / blockSize) + 1;

void fillGuitarLike (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto n = blockIndex * blockSize + i;
            buffer.setSample (ch, i, 0.3f * (float) std::sin (0.0144 * n) + 0.1f * (float) std::sin (0.061 * n));
        }
}

template <typename Module>
void runOneSecond (benchmark::State& state, Module& module)
{
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            fillGuitarLike (input, blockIndex++);
            buffer.makeCopyOf (input, true);
            module.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_CabinetOneSecondStereo48k (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->setSelectedImpulseResponse (CabProcessor::modernCab, true);
    cab->prepareToPlay (sampleRate, blockSize);
    runOneSecond (state, *cab);
}
BENCHMARK (BM_CabinetOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_CabinetDynamicsOneSecondStereo48k (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Ostrel1Processor module;
    module.prepareToPlay (sampleRate, blockSize);
    runOneSecond (state, module);
}
BENCHMARK (BM_CabinetDynamicsOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_CabinetDynamicsKernelOneSecondMono48k (benchmark::State& state)
{
    Ostrel1DSP dsp;
    dsp.prepareToPlay (sampleRate);
    std::vector<float> block (blockSize);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = 3.0f * (float) std::sin (0.0144 * (b * blockSize + i));
            dsp.process (block.data(), blockSize);
            benchmark::DoNotOptimize (block.data());
        }

    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_CabinetDynamicsKernelOneSecondMono48k)->Unit (benchmark::kMillisecond);
