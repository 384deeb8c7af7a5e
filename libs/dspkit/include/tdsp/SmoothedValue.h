#pragma once

// Parameter smoothing. SmoothedValue ramps one value per sample (linear steps, or
// multiplicative steps for frequencies and times); SmoothedBufferValue fills a per-sample
// buffer for a block, optionally through a mapping function applied to each new target.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tdsp
{
namespace Smoothing
{
    struct Linear {};
    /** Geometric ramp; current and target values must be non-zero and of the same sign. */
    struct Multiplicative {};
}

template <typename T, typename SmoothingType = Smoothing::Linear>
class SmoothedValue
{
public:
    explicit SmoothedValue (T initialValue = T {}) noexcept : current (initialValue), target (initialValue) {}

    /** Sets the ramp length from a rate and a time (whole samples, rounded down); stops any ramp. */
    void reset (double sampleRate, double rampLengthInSeconds) noexcept
    {
        reset ((int) std::floor (rampLengthInSeconds * sampleRate));
    }

    /** Sets the ramp length in samples; stops any ramp. */
    void reset (int numSteps) noexcept
    {
        stepsToTarget = std::max (0, numSteps);
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (T newValue) noexcept
    {
        target = current = newValue;
        countdown = 0;
    }

    /** Starts a ramp to newValue (or jumps there when the ramp length is 0). */
    void setTargetValue (T newValue) noexcept
    {
        if (newValue == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;

        if constexpr (std::is_same_v<SmoothingType, Smoothing::Multiplicative>)
            step = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (T) countdown);
        else
            step = (target - current) / (T) countdown;
    }

    T getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;

        --countdown;

        if (isSmoothing())
            advance();
        else
            current = target;

        return current;
    }

    /** Advances n samples at once and returns the value reached. */
    T skip (int numSamples) noexcept
    {
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }

        if constexpr (std::is_same_v<SmoothingType, Smoothing::Multiplicative>)
            current *= std::pow (step, (T) numSamples);
        else
            current += step * (T) numSamples;

        countdown -= numSamples;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    T getCurrentValue() const noexcept { return current; }
    T getTargetValue() const noexcept { return target; }
    int getRampLengthInSamples() const noexcept { return stepsToTarget; }

private:
    void advance() noexcept
    {
        if constexpr (std::is_same_v<SmoothingType, Smoothing::Multiplicative>)
            current *= step;
        else
            current += step;
    }

    T current, target;
    T step {};
    int countdown = 0;
    int stepsToTarget = 0;
};

/** Per-sample values of a smoothed parameter for one block at a time. */
template <typename T, typename SmoothingType = Smoothing::Linear>
class SmoothedBufferValue
{
public:
    SmoothedBufferValue() { smoother.reset (sampleRate, rampLengthSeconds); }

    /** Applied to every value handed to process() or reset(value); identity by default. Set it
        before prepare(); it is called on the audio thread. */
    std::function<T (T)> mappingFunction = [] (T x) { return x; };

    /** Allocates the block buffer; keeps the current value. */
    void prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;
        buffer.assign ((size_t) std::max (1, maximumBlockSize), smoother.getCurrentValue());
        smoother.reset (sampleRate, rampLengthSeconds);
    }

    /** Ramp time for later changes; stops a ramp in progress. */
    void setRampLength (double seconds) noexcept
    {
        rampLengthSeconds = seconds;
        smoother.reset (sampleRate, rampLengthSeconds);
    }

    /** Jumps to (the mapped) value with no ramp. */
    void reset (T value) noexcept
    {
        smoother.setCurrentAndTargetValue (mappingFunction (value));
        fillWithCurrent();
    }

    /** Stops where it is: the current value becomes the target. */
    void reset() noexcept
    {
        smoother.setCurrentAndTargetValue (smoother.getCurrentValue());
        fillWithCurrent();
    }

    /** Fills the first numSamples entries (at most the prepared block size) with values
        ramping towards the mapped value. */
    void process (T value, int numSamples) noexcept
    {
        smoother.setTargetValue (mappingFunction (value));
        numSamples = std::clamp (numSamples, 0, (int) buffer.size());
        currentlySmoothing = smoother.isSmoothing();

        if (! currentlySmoothing)
        {
            std::fill_n (buffer.begin(), numSamples, smoother.getTargetValue());
            return;
        }

        for (int n = 0; n < numSamples; ++n)
            buffer[(size_t) n] = smoother.getNextValue();
    }

    const T* getSmoothedBuffer() const noexcept { return buffer.data(); }
    /** True if the last process() call ramped. */
    bool isSmoothing() const noexcept { return currentlySmoothing; }
    T getCurrentValue() const noexcept { return smoother.getCurrentValue(); }
    T getTargetValue() const noexcept { return smoother.getTargetValue(); }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void fillWithCurrent() noexcept
    {
        currentlySmoothing = false;
        std::fill (buffer.begin(), buffer.end(), smoother.getCurrentValue());
    }

    SmoothedValue<T, SmoothingType> smoother;
    std::vector<T> buffer = std::vector<T> (1);
    double sampleRate = 48000.0;
    double rampLengthSeconds = 0.05;
    bool currentlySmoothing = false;
};

} // namespace tdsp
