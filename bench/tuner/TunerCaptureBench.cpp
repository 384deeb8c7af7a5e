// The tuner's audio-thread side: Tuner::addData with the tuner on, fed a stereo guitar-like tone in host
// blocks while the editor takes a window every 30th of a second, as in use. The time is per block; the
// figure that counts is the audio thread's share, so compare runs of the same build machine, or the
// instruction counts under `valgrind --tool=callgrind --toggle-collect='Tuner::addData*'`.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include <cmath>
#include <vector>

#include "modules/QV_core/practice/Tuner.h"
#include "tests/practice/PluckedString.h"

namespace
{
void BM_TunerCapture (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    Tuner tuner;
    pluck::prepare (tuner, sampleRate);
    tuner.isOn = true;

    // Two seconds of a low E, looped; both channels carry it, as a stereo input does. The blocks point into
    // it, so the timed loop holds nothing but the capture and the poll's one store.
    const auto tone = pluck::render ({ 82.41, sampleRate }, (int) (2.0 * sampleRate));
    const auto numBlocks = (int) tone.size() / blockSize;
    std::vector<float> left (tone.begin(), tone.begin() + numBlocks * blockSize), right (left);
    const auto pollEvery = juce::jmax (1, (int) (sampleRate / 30.0) / blockSize);
    int blockIndex = 0, blocks = 0;

    for (auto _ : state)
    {
        float* channels[] = { left.data() + blockIndex * blockSize, right.data() + blockIndex * blockSize };
        juce::AudioBuffer<float> block (channels, 2, blockSize);
        blockIndex = blockIndex + 1 < numBlocks ? blockIndex + 1 : 0;

        tuner.addData (block);

        // The editor's poll has taken the waiting window.
        if (++blocks % pollEvery == 0)
            tuner.isDataReady.store (false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_TunerCapture)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 44100, 64 })
    ->Args ({ 44100, 512 })
    ->Args ({ 48000, 256 })
    ->Args ({ 96000, 512 })
    ->Args ({ 192000, 512 })
    ->Args ({ 192000, 4096 });
} // namespace
