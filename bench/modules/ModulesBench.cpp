#include <benchmark/benchmark.h>

#include <BinaryData.h>

#include "dsp/eq/SimpleEQProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    juce::Random random (1234);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
}
} // namespace

// One block of stereo audio through the post equaliser with the product's settings (five bands on).
static void BM_PostEqBlock (benchmark::State& state)
{
    qv::SimpleEQProcessor eq;
    int size = 0;
    const auto* doc = BinaryData::getNamedResource ("PostEQ_xml", size);
    eq.setStateInformation (doc, size);
    eq.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    fillNoise (buffer);

    for (auto _ : state)
    {
        eq.processBlock (buffer, midi);
        buffer.applyGain (0.5f); // keep the level bounded across iterations
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_PostEqBlock);

// One block through a module whose bypass crossfades back and forth (the base's mixer at work).
static void BM_BypassCrossfadeBlock (benchmark::State& state)
{
    struct HalfGainModule : TessikProcessorModuleBase
    {
        HalfGainModule()
            : TessikProcessorModuleBase ("HalfGain", 0, BusesProperties()
                                                            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                            .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            processWithBypassChecks (EffectType::Insert, buffer, [] (juce::AudioBuffer<float>& b) { b.applyGain (0.5f); });
        }

        using TessikProcessorModuleBase::processBlock;
    };

    HalfGainModule module;
    module.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    fillNoise (buffer);

    int block = 0;
    for (auto _ : state)
    {
        // A new crossfade every five blocks, so that most blocks fall inside one.
        if (block++ % 5 == 0)
            module.getBypassParameter()->setValueNotifyingHost (module.isBypassed() ? 0.0f : 1.0f);

        module.processBlock (buffer, midi);
        buffer.applyGain (1.5f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_BypassCrossfadeBlock);
