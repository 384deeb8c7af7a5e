#include "bbd/BucketBrigadeLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik::bbd
{

namespace
{
    // Fraction of the charge that reaches the next bucket's output per tick, lumped over the whole
    // chip into one pole at the clock rate. 0.65 puts the corner near 0.18 x the clock: about 6.7 kHz
    // at 910 ms, 18 kHz at 340 ms and far above the audio band for short delays.
    constexpr float transferSmoothing = 0.65f;
    constexpr float transferKeep = 1.0f - transferSmoothing;
    constexpr float transferKeep2 = transferKeep * transferKeep;
    // Group delay of that pole at low frequencies, in clock ticks.
    constexpr float transferDelayTicks = (1.0f - transferSmoothing) / transferSmoothing;

    constexpr float lowestCutoffHz = 20.0f;
    constexpr double highestCutoffRatio = 0.45;
    // The longest clock period, in host samples; beyond it the line would practically stand still.
    constexpr float longestTickPeriod = 1.0e4f;
} // namespace

void ButterworthLowPass4::setCutoff (double cutoffHz, double sampleRate) noexcept
{
    const double fc = std::clamp (cutoffHz, (double) lowestCutoffHz, highestCutoffRatio * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * fc / sampleRate;
    const double cosW = std::cos (w0);
    const double sinW = std::sin (w0);
    // Pole pairs of a fourth-order Butterworth: Q = 1 / (2 sin((2k - 1) pi / 8)).
    const std::array<double, 2> qs { 1.0 / (2.0 * std::sin (std::numbers::pi / 8.0)),
                                     1.0 / (2.0 * std::sin (3.0 * std::numbers::pi / 8.0)) };

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const double alpha = sinW / (2.0 * qs[i]);
        const double a0 = 1.0 + alpha;
        auto& s = sections[i];
        s.b0 = (float) ((1.0 - cosW) * 0.5 / a0);
        s.b1 = (float) ((1.0 - cosW) / a0);
        s.b2 = s.b0;
        s.a1 = (float) (-2.0 * cosW / a0);
        s.a2 = (float) ((1.0 - alpha) / a0);
    }
}

double ButterworthLowPass4::getGroupDelaySamples() const noexcept
{
    // Each low-pass section has a symmetric numerator (delay 1); the denominator takes away
    // (a1 + 2 a2) / (1 + a1 + a2).
    double delay = 0.0;
    for (const auto& s : sections)
        delay += 1.0 - ((double) s.a1 + 2.0 * (double) s.a2) / (1.0 + (double) s.a1 + (double) s.a2);
    return delay;
}

void ButterworthLowPass4::reset() noexcept
{
    for (auto& s : sections)
        s.reset();
}

BucketBrigadeLine::BucketBrigadeLine (int stages)
    : numStages (std::max (4, stages + (stages & 1)))
{
    updateFilters();
    delaySamples = getMinDelaySamples();
    updateClock();
}

void BucketBrigadeLine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    buckets.assign ((size_t) getNumBuckets(), 0.0f);
    updateFilters();
    delaySamples = std::clamp (delaySamples, getMinDelaySamples(), getMaxDelaySamples());
    updateClock();
    reset();
}

void BucketBrigadeLine::reset() noexcept
{
    std::fill (buckets.begin(), buckets.end(), 0.0f);
    writeIndex = 0;
    nextTick = tickPeriod;
    lastInput = 0.0f;
    held = 0.0f;
    output = 0.0f;
    antiAliasing.reset();
    reconstruction.reset();
}

void BucketBrigadeLine::setDelaySamples (float newDelay) noexcept
{
    if (! std::isfinite (newDelay))
        return;

    // Hosts set the delay every sample, mostly to the value it already has; the clock's period only
    // needs its division when the delay moved.
    const auto clamped = std::clamp (newDelay, minDelay, maxDelay);

    if (clamped == delaySamples)
    {
        nextTick = std::min (nextTick, tickPeriod);
        return;
    }

    delaySamples = clamped;
    updateClock();
}

void BucketBrigadeLine::updateClock() noexcept
{
    // delay = (buckets + transfer pole delay) x tick period + fixed latency
    tickPeriod = (delaySamples - fixedLatency) / ((float) getNumBuckets() + transferDelayTicks);
    // A faster clock has its next edge within one new period, not at the end of the old one.
    nextTick = std::min (nextTick, tickPeriod);
}

void BucketBrigadeLine::setFilterCutoffHz (float cutoffHz) noexcept
{
    if (! std::isfinite (cutoffHz) || cutoffHz <= 0.0f || cutoffHz == filterCutoffHz)
        return;

    filterCutoffHz = cutoffHz;
    updateFilters();
    delaySamples = std::clamp (delaySamples, getMinDelaySamples(), getMaxDelaySamples());
    updateClock();
}

void BucketBrigadeLine::updateFilters() noexcept
{
    antiAliasing.setCutoff (filterCutoffHz, sampleRate);
    reconstruction.setCutoff (filterCutoffHz, sampleRate);
    fixedLatency = structuralLatencySamples
                 + (float) (antiAliasing.getGroupDelaySamples() + reconstruction.getGroupDelaySamples());
    minDelay = ((float) getNumBuckets() + transferDelayTicks) / (float) maxTicksPerSample + fixedLatency;
    maxDelay = (float) getNumBuckets() * longestTickPeriod + fixedLatency;
}

double BucketBrigadeLine::getClockRateHz() const noexcept
{
    return sampleRate / (double) tickPeriod;
}

void BucketBrigadeLine::pushSample (float x) noexcept
{
    if (buckets.empty())
        return;

    const float in = antiAliasing.process (x);
    const float slope = in - lastInput;
    const float period = tickPeriod;
    const float firstTick = nextTick;

    // Clock ticks that fall into this host sample period, (0, 1] after the previous sample.
    int numTicks = 0;
    if (firstTick <= 1.0f)
    {
        numTicks = (int) ((1.0f - firstTick) / period) + 1;
        while (firstTick + (float) numTicks * period <= 1.0f)
            ++numTicks;
        while (numTicks > 1 && firstTick + (float) (numTicks - 1) * period > 1.0f)
            --numTicks;
    }

    if (numTicks == 0)
    {
        // The clock is slower than the host: the chip output is held for the whole period.
        nextTick = firstTick - 1.0f;
        lastInput = in;
        output = reconstruction.process (held);
        return;
    }

    // Each tick samples the input (linearly between the two host samples), swaps it with the oldest
    // bucket and lets the chip output move towards what left. The output of the period is the
    // integral of the held chip output over it: the old value until the first tick, every new value
    // for one clock period, the last one until the end of the period.
    float integral = held * firstTick;
    float sumHeld = 0.0f;
    float* const b = buckets.data();
    const int numBuckets = (int) buckets.size();
    int index = writeIndex;
    int tick = 0;

    while (tick < numTicks)
    {
        // Ticks up to the end of the ring, without a wrap test per tick.
        const int run = std::min (numTicks - tick, numBuckets - index);
        float* bucket = b + index;
        const float base = lastInput + slope * (firstTick + (float) tick * period);
        const float step = slope * period;
        float h = held;
        int i = 0;

        // Two ticks per step: the second output is computed straight from the first's predecessor,
        // which halves the chain of dependent operations that bounds this loop at short delays.
        for (; i + 1 < run; i += 2)
        {
            const float leaving0 = transferSmoothing * bucket[i];
            const float leaving1 = transferSmoothing * bucket[i + 1];
            bucket[i] = base + step * (float) i;
            bucket[i + 1] = base + step * (float) (i + 1);
            const float h0 = transferKeep * h + leaving0;
            h = transferKeep2 * h + (transferKeep * leaving0 + leaving1);
            sumHeld += h0 + h;
        }

        if (i < run)
        {
            const float leaving = bucket[i];
            bucket[i] = base + step * (float) i;
            h = transferKeep * h + transferSmoothing * leaving;
            sumHeld += h;
        }

        held = h;
        tick += run;
        index += run;
        if (index == numBuckets)
            index = 0;
    }

    const float lastTick = firstTick + (float) (numTicks - 1) * period;
    integral += period * (sumHeld - held) + held * (1.0f - lastTick);
    writeIndex = index;
    nextTick = lastTick + period - 1.0f;
    lastInput = in;
    output = reconstruction.process (integral);
}

} // namespace tessik::bbd
