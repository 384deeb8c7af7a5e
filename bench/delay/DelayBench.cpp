#include "bbd/BucketBrigadeLine.h"
#include "dsp/delay/MaxonDelayDSP.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// One iteration is one second of stereo audio at 48 kHz in blocks of 512 samples, with the product's
// settings ("Delay.xml", feedback 35 %, wet only). Arguments: delay time in ms, ping-pong on or off.
// 30 ms runs the line's fastest clock (above 1 MHz), 910 ms the slowest of the free range.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void BM_DelayOneSecondStereo (benchmark::State& state)
{
    const auto delayMs = (float) state.range (0);
    const bool pingPong = state.range (1) != 0;

    MaxonDelayDSP dsp;
    dsp.setCutoffFrequencyHz (2800.0f);
    dsp.setStaticLowPassFrequencyHz (3400.0f);
    dsp.setHighPassFrequencyHz (100.0f);
    dsp.setWidthAmount (0.8f);
    dsp.setPingPongOffsetDB (-2.0f);
    dsp.setPingPongRightOffsetDB (-3.0f);
    dsp.setFeedbackAmount (0.2835f);
    dsp.setMixAmount (1.0f);
    dsp.setDryGainOffsetDB (-200.0f);
    dsp.setPingPongMode (pingPong);
    dsp.setDelayTimeMilliseconds (delayMs);
    dsp.prepareToPlay (sampleRate, blockSize);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    std::vector<float> sourceLeft ((size_t) sampleRate), sourceRight ((size_t) sampleRate);
    for (size_t i = 0; i < sourceLeft.size(); ++i)
    {
        sourceLeft[i] = noise (rng);
        sourceRight[i] = noise (rng);
    }
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= (int) sampleRate; start += blockSize)
        {
            std::copy_n (sourceLeft.begin() + start, blockSize, left.begin());
            std::copy_n (sourceRight.begin() + start, blockSize, right.begin());
            dsp.process (left.data(), right.data(), blockSize);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel (pingPong ? "ping-pong" : "stereo");
}

// The bare line, one channel, one second.
void BM_BucketBrigadeLineOneSecond (benchmark::State& state)
{
    tessik::bbd::BucketBrigadeLine line;
    line.setFilterCutoffHz (9000.0f);
    line.prepare (sampleRate);
    line.setDelaySamples ((float) (state.range (0) * 0.001 * sampleRate));
    float x = 0.1f, sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < (int) sampleRate; ++i)
        {
            sink += line.popSample();
            line.pushSample (x);
            x = -x;
        }
        benchmark::DoNotOptimize (sink);
    }
}
} // namespace

BENCHMARK (BM_DelayOneSecondStereo)->ArgsProduct ({ { 30, 910 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BucketBrigadeLineOneSecond)->Arg (30)->Arg (910)->Unit (benchmark::kMillisecond);
