#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tessik::bbd
{

/** One second-order section in transposed direct form II. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
};

/** Fourth-order Butterworth low-pass (two bilinear sections prewarped at the cutoff). It stands in
    for the op-amp filters that surround a bucket-brigade chip in a pedal. */
class ButterworthLowPass4
{
public:
    /** The cutoff is held below 0.45 x the sample rate so that the design stays stable at any rate. */
    void setCutoff (double cutoffHz, double sampleRate) noexcept;
    float process (float x) noexcept { return sections[1].process (sections[0].process (x)); }
    void reset() noexcept;
    /** Group delay at DC in samples. */
    double getGroupDelaySamples() const noexcept;

private:
    std::array<Biquad, 2> sections;
};

/**
    A clocked bucket-brigade delay line for one channel.

    The chip moves charge packets through its stages on a two-phase clock: numStages stages hold
    numStages / 2 samples ("buckets"), and a sample needs numStages / (2 x clock) seconds to cross.
    The line here does the same thing at the clock's own rate: for every clock tick the band-limited
    input is sampled into the next bucket and the oldest bucket leaves the chip. The delay is set by
    moving the clock, not by reading at another position, so a changing delay bends the pitch of what
    is already inside the line exactly as on the hardware, and the bandwidth follows the clock:

    - the sample-and-hold at the clock rate aliases and images once the clock drops towards the audio
      band (long delays),
    - every transfer leaves a little charge behind, which acts as a low-pass whose corner sits at a
      fixed fraction of the clock; long delays are darker than short ones,
    - an anti-aliasing filter before the chip and a reconstruction filter after it (both fourth-order,
      9.9 kHz unless changed) darken every pass through a feedback loop.

    The output of a host sample is the exact average of the held chip output over that sample period,
    so many ticks per sample (short delays) cost a few operations each and need no further filter.
    The clock is limited to maxTicksPerSample ticks per host sample, which sets the shortest delay.

    popSample returns the line's output for the current sample; pushSample then hands it the input of
    the same sample, which therefore appears at the output no earlier than the next sample. The delay
    given to setDelaySamples is the whole delay at low frequencies: the clocked transit is shortened by
    that sample, the half sample of the output averaging and the group delay of the filters.
*/
class BucketBrigadeLine
{
public:
    static constexpr int productStages = 65536;
    static constexpr float defaultFilterCutoffHz = 9900.0f;
    static constexpr int maxTicksPerSample = 64;

    /** numStages is rounded up to an even count of at least 4. Nothing is allocated until prepare. */
    explicit BucketBrigadeLine (int numStages = productStages);

    /** Allocates the buckets and clears the line. */
    void prepare (double sampleRate);

    /** Empties every bucket and the filter states; clock and delay stay. */
    void reset() noexcept;

    /** Delay in host samples. Values outside [getMinDelaySamples, getMaxDelaySamples] are clamped;
        non-finite values are ignored, so the clock keeps its last valid rate. */
    void setDelaySamples (float delaySamples) noexcept;

    /** Cutoff of the anti-aliasing and reconstruction filters; non-finite or non-positive is ignored. */
    void setFilterCutoffHz (float cutoffHz) noexcept;

    float popSample() const noexcept { return output; }
    void pushSample (float x) noexcept;

    int getNumStages() const noexcept { return numStages; }
    int getNumBuckets() const noexcept { return numStages / 2; }
    bool isPrepared() const noexcept { return ! buckets.empty(); }
    float getDelaySamples() const noexcept { return delaySamples; }
    float getMinDelaySamples() const noexcept { return minDelay; }
    float getMaxDelaySamples() const noexcept { return maxDelay; }
    float getFilterCutoffHz() const noexcept { return filterCutoffHz; }
    /** Clock rate in Hz: one bucket enters and one leaves per clock period. */
    double getClockRateHz() const noexcept;

    /** Delay that the structure adds to the clocked transit (read-before-write and output averaging). */
    static constexpr float structuralLatencySamples = 1.5f;
    /** Delay outside the clocked transit: the structure's and the filters'. */
    float getFixedLatencySamples() const noexcept { return fixedLatency; }

private:
    void updateFilters() noexcept;
    void updateClock() noexcept;

    int numStages;
    double sampleRate = 48000.0;
    std::vector<float> buckets;
    int writeIndex = 0;

    float delaySamples = 0.0f;
    float tickPeriod = 1.0f;   // host samples between clock ticks
    float nextTick = 1.0f;     // time of the next tick, in host samples after the previous host sample
    float lastInput = 0.0f;    // filtered input at the previous host sample
    float held = 0.0f;         // chip output between ticks
    float output = 0.0f;

    float filterCutoffHz = defaultFilterCutoffHz;
    float fixedLatency = structuralLatencySamples;
    float minDelay = 0.0f, maxDelay = 0.0f; // the delay range the filters' latency leaves, made with them
    ButterworthLowPass4 antiAliasing, reconstruction;
};

} // namespace tessik::bbd
