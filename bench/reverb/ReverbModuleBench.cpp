// The reverb module as the product runs it (pre-delay, engine, wet-level ramp, shipped settings):
// one second of stereo audio at 48 kHz per iteration.
#include <JuceHeader.h>

#include "BinaryData.h"
#include "dsp/reverb/Wendrel93Reverb.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int secondOfAudio = 48000;

void BM_ReverbModuleOneSecondStereo48k (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the parameter tree wants a message manager

    const auto blockSize = (int) state.range (0);
    juce::AudioParameterFloat mix ({ "reverb", 1 }, "Reverb Level", { 0.0f, 100.0f, 1.0f, 1.0f }, 35.0f);
    juce::AudioParameterFloat size ({ "reverbSize", 1 }, "Reverb Size", { 0.0f, 100.0f, 1.0f, 1.0f }, 35.0f);

    qv::Wendrel93ReverbParallel reverb ({ &mix, &size, nullptr, nullptr });
    // The call fills docSize. An unknown resource name gives a null pointer, and the module then
    // runs with the state it was constructed with.
    int docSize = 0;
    if (const char* doc = BinaryData::getNamedResource ("Reverb_xml", docSize))
        reverb.setStateInformation (doc, docSize);
    reverb.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, secondOfAudio), audio (2, secondOfAudio);
    // The fixed seed gives the same noise on every run, so timings stay comparable. nextFloat lies
    // in 0 to 1, so the samples lie between -0.5 and 0.5.
    juce::Random rng (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < secondOfAudio; ++i)
            source.setSample (c, i, rng.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // The module works in place, so the input is restored before each pass, outside the timed
        // part.
        state.PauseTiming();
        audio.makeCopyOf (source, true);
        state.ResumeTiming();

        for (int start = 0; start < secondOfAudio; start += blockSize)
        {
            // The block refers to the memory of audio at offset start and copies nothing. With 512
            // samples, 93 full blocks are followed by one of 384.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, secondOfAudio - start));
            reverb.processBlock (block, midi);
        }
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    // One iteration renders one second, so iterations per second is the real-time factor: 4 ms per
    // iteration reads as 250.
    state.counters["realtimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (BM_ReverbModuleOneSecondStereo48k)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);
