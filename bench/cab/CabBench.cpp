// Cost of the cabinet chain per second of stereo audio at 48 kHz, in 512-sample blocks; of making a custom
// response ready to play; and of reading crafted WAV files, each of which must load or be refused within
// 100 ms (JUCE's own reader crashed, looped for ever or ran out of memory on many of them).
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/CabinetConvolution.h"
#include "dsp/cab/CustomImpulseResponse.h"
#include "tests/common/CraftedWavs.h"

#include <BinaryData.h>
#include "dsp/ostrel/Ostrel1DSP.h"
#include "dsp/ostrel/Ostrel1Processor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) (sampleRate / blockSize) + 1;

/** A second of guitar-like input, made before the timing starts so that the sine calls are not timed. */
juce::AudioBuffer<float> guitarLikeSecond()
{
    juce::AudioBuffer<float> input (2, blocksPerSecond * blockSize);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (ch, n, 0.3f * (float) std::sin (0.0144 * n) + 0.1f * (float) std::sin (0.061 * n));
    return input;
}

template <typename Module>
void runOneSecond (benchmark::State& state, Module& module)
{
    const auto input = guitarLikeSecond();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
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

// The convolution engine alone on the Modern response at 48 kHz, by time-domain head length and
// instruction set (0 baseline, 1 AVX2/FMA).
static void BM_CabinetConvolverOneSecondStereo48k (benchmark::State& state)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (BinaryData::Gnarler_Modern_IR_v2_wav, (size_t) BinaryData::Gnarler_Modern_IR_v2_wavSize, false), true));
    juce::AudioBuffer<float> response (1, (int) reader->lengthInSamples);
    reader->read (&response, 0, response.getNumSamples(), 0, true, false);
    const auto taps = qv::cabinetTapsForRate (response, CabProcessor::referenceSampleRate, sampleRate, true);

    tessik::convolution::PartitionedConvolver::Options options;
    options.directTaps = (size_t) state.range (0);
    options.isa = state.range (1) != 0 ? tessik::convolution::Isa::avx2 : tessik::convolution::Isa::baseline;
    tessik::convolution::PartitionedConvolver convolver (taps.getReadPointer (0), (size_t) taps.getNumSamples(), options);

    const auto input = guitarLikeSecond();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
            convolver.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel (std::to_string (taps.getNumSamples()) + " taps");
}
BENCHMARK (BM_CabinetConvolverOneSecondStereo48k)
    ->ArgNames ({ "head", "avx2" })
    ->ArgsProduct ({ { 32, 64, 128 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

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
    std::vector<float> input ((size_t) (blocksPerSecond * blockSize)), block (blockSize);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = 3.0f * (float) std::sin (0.0144 * (double) n);

    for (auto _ : state)
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            std::copy_n (input.begin() + b * blockSize, blockSize, block.begin());
            dsp.process (block.data(), blockSize);
            benchmark::DoNotOptimize (block.data());
        }

    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_CabinetDynamicsKernelOneSecondMono48k)->Unit (benchmark::kMillisecond);

// A one-second response made ready for the audio thread at a host rate: trimmed, resampled, normalised and
// held to the loudness limit (whose frequency analysis is the part that grows with the rate).
static void BM_CustomResponseReadyToPlay (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    juce::AudioBuffer<float> response (1, 48000);
    juce::Random random (3);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample (0, i, (random.nextFloat() - 0.5f) * std::exp (-0.0005f * (float) i));

    for (auto _ : state)
        benchmark::DoNotOptimize (qv::prepareCabinet (response, 48000.0, rate, true, 1));
}
BENCHMARK (BM_CustomResponseReadyToPlay)->Arg (48000)->Arg (96000)->Arg (192000)->Arg (768000)->Unit (benchmark::kMillisecond);

// Every crafted file, read as a user's file and as the response a saved state embeds.
namespace
{
const bool craftedRegistered = []
{
    for (const auto& c : craftedwav::cases())
    {
        benchmark::RegisterBenchmark (("BM_CraftedWavFile/" + c.name).c_str(), [c] (benchmark::State& state) {
            const auto file = juce::File::createTempFile (".wav");
            file.replaceWithData (c.bytes.data(), c.bytes.size());
            for (auto _ : state)
                benchmark::DoNotOptimize (qv::readCustomImpulseResponseFile (file));
            file.deleteFile();
        })->Unit (benchmark::kMillisecond);

        benchmark::RegisterBenchmark (("BM_CraftedWavInState/" + c.name).c_str(), [c] (benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize (qv::decodeImpulseResponseWav (c.bytes.data(), c.bytes.size()));
        })->Unit (benchmark::kMillisecond);
    }
    return true;
}();
} // namespace
