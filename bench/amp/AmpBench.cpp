// The amplifier module alone on one second of mono guitar-like audio, in blocks of 512, at
// 44.1, 48 and 96 kHz, Normal (32-unit) and High (48-unit) quality. Reported per second of
// audio (fastest pass): rtf (processing time / audio time), x_realtime (its inverse) and
// lstm_share (the part of that time the LSTM alone takes for the same 96000 model-rate samples).
// BM_AmpModuleSwitchingPedal: the same at 48 kHz and High quality with the Pedal switched every
// 1000, 250 or 125 ms, for what the switches cost on top. BM_AmpNoteRightAfterASwitchInSilence: the
// first block of a note that comes with a change of quality made in silence, against one without.
//
// Uses the embedded model documents when the build has them, otherwise documents of the same
// form with made-up weights (the cost depends only on the shapes).

#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "dsp/amp/AmpProcessor.h"
#include "dsp/amp/ResampledRNN.h"
#include "tests/amp/AmpTestModels.h"

#include <chrono>
#include <functional>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;

qv::AmpModelDocuments benchDocuments()
{
    auto docs = qv::AmpModelDocuments::fromResources();
    if (docs.noPedalQuality.isEmpty() || docs.noPedalPerformance.isEmpty())
        docs = amptest::randomDocuments (1);
    return docs;
}

template <typename Model>
double lstmSecondsForOneSecondOfAudio (const juce::String& document, int maxModelBlock)
{
    auto model = std::make_unique<Model>();
    model->initialise (document, 96000.0);
    model->prepare();

    std::vector<float> buffer ((size_t) maxModelBlock), condition ((size_t) maxModelBlock, 0.7f), gain ((size_t) maxModelBlock, 0.5f);
    const auto signal = amptest::guitarLikeSignal (96000.0, 96000);

    double best = 1.0e9;
    for (int repeat = 0; repeat < 5; ++repeat)
    {
        const auto start = Clock::now();
        for (int pos = 0; pos < 96000; pos += maxModelBlock)
        {
            const int n = std::min (maxModelBlock, 96000 - pos);
            std::copy_n (signal.begin() + pos, n, buffer.begin());
            model->process (buffer.data(), condition.data(), gain.data(), n);
            benchmark::DoNotOptimize (buffer.data());
        }
        best = std::min (best, std::chrono::duration<double> (Clock::now() - start).count());
    }
    return best;
}

// One second of guitar-like audio through the module in blocks, once per benchmark iteration; returns the
// fastest pass. `beforeBlock` sees each block's first sample.
double fastestSecond (benchmark::State& state, AmpProcessor& amp, double rate, const std::function<void (int)>& beforeBlock = {})
{
    const int numSamples = (int) rate;
    const auto signal = amptest::guitarLikeSignal (rate, numSamples);
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;

    double best = 1.0e9;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int pos = 0; pos < numSamples; pos += blockSize)
        {
            if (beforeBlock)
                beforeBlock (pos);
            const int n = std::min (blockSize, numSamples - pos);
            buffer.setSize (1, n, false, false, true);
            buffer.copyFrom (0, 0, signal.data() + pos, n);
            amp.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        best = std::min (best, std::chrono::duration<double> (Clock::now() - start).count());
    }
    return best;
}

// The module's trace lines would otherwise interleave with the results.
struct SilentLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

void BM_AmpModule (benchmark::State& state)
{
    static SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);

    const double rate = (double) state.range (0);
    const bool normalQuality = state.range (1) != 0;
    const auto docs = benchDocuments();

    AmpProcessor amp (docs);
    amp.setPerformanceMode (normalQuality);
    amp.setUnidialParam (0.7f, true);
    amp.prepareToPlay (rate, blockSize);

    // The fastest pass of each kind is compared, so that a busy machine disturbs the share less.
    const double perSecond = fastestSecond (state, amp, rate);
    const int maxModelBlock = amp.getDsp (0).getMaxModelBlockSize();
    const double lstm = normalQuality ? lstmSecondsForOneSecondOfAudio<ResampledRNN<32, 2, true>> (docs.noPedalPerformance, maxModelBlock)
                                      : lstmSecondsForOneSecondOfAudio<ResampledRNN<48, 2, false>> (docs.noPedalQuality, maxModelBlock);

    state.counters["rtf"] = perSecond;
    state.counters["x_realtime"] = 1.0 / perSecond;
    state.counters["lstm_share"] = lstm / perSecond;
    state.SetLabel (normalQuality ? "Normal (32 units)" : "High (48 units)");
}

// The same second at 48 kHz, High quality, with the Pedal switched every `interval` ms: what a switch costs
// on top of steady playing (two engines run while one comes in), against the steady cost of BM_AmpModule.
void BM_AmpModuleSwitchingPedal (benchmark::State& state)
{
    static SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);

    constexpr double rate = 48000.0;
    const int interval = (int) state.range (0) * (int) rate / 1000;
    AmpProcessor amp (benchDocuments());
    amp.setUnidialParam (0.7f, true);
    amp.prepareToPlay (rate, blockSize);

    int pedal = 0, switches = 0;
    const double seconds = fastestSecond (state, amp, rate, [&] (int pos) {
        if (pos == 0)
            switches = 0;
        if (pos / interval != (pos + blockSize) / interval)
        {
            pedal = 1 - pedal;
            amp.setModelChoice (pedal);
            ++switches;
        }
    });

    state.counters["rtf"] = seconds;
    state.counters["switches"] = switches;
}

// The first block of a note after silence (48 kHz, blocks of 64, High quality), with the quality changed in
// that very block (switch 1) or not (switch 0). With the change, the model asked for comes to rest on silence
// before the note is heard: 960 model-rate samples of it run in that block (the knob moves a little each time,
// so that no rest found before serves). Timed per block, the fastest of each kind reported as block_ms.
void BM_AmpNoteRightAfterASwitchInSilence (benchmark::State& state)
{
    static SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);

    constexpr double rate = 48000.0;
    constexpr int block = 64;
    const bool withSwitch = state.range (0) != 0;
    AmpProcessor amp (benchDocuments());
    amp.setUnidialParam (0.7f, true);
    amp.prepareToPlay (rate, block);

    const auto note = amptest::guitarLikeSignal (rate, block);
    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    bool performance = false;
    double best = 1.0e9;
    int round = 0;

    for (auto _ : state)
    {
        // 0.2 s of silence: the gate closes and the model heard comes to rest.
        amp.setUnidialParam (0.5f + 0.001f * (float) (++round % 100), true);
        for (int pos = 0; pos < (int) (0.2 * rate); pos += block)
        {
            buffer.clear();
            amp.processBlock (buffer, midi);
        }

        if (withSwitch)
            amp.setPerformanceMode (performance = ! performance);
        buffer.copyFrom (0, 0, note.data(), block);
        const auto start = Clock::now();
        amp.processBlock (buffer, midi);
        const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (seconds);
        best = std::min (best, seconds);
    }

    state.counters["block_ms"] = best * 1000.0;
    state.counters["block_budget_ms"] = block / rate * 1000.0;
}
} // namespace

BENCHMARK (BM_AmpModule)
    ->ArgNames ({ "rate", "normal" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_AmpModuleSwitchingPedal)->ArgName ("interval_ms")->Arg (1000)->Arg (250)->Arg (125)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AmpNoteRightAfterASwitchInSilence)->ArgName ("switch")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
