/*
 * Multiplies a block by a gain held in a SmoothedValue: the setters move the target, and process
 * either applies one constant or writes the ramp into a scratch vector and multiplies each channel
 * by it. Call prepare before processing, since it sizes that vector and sets the ramp length from
 * the sample rate.
 */
#pragma once

// Gain stage whose changes ramp linearly over a set time.

#include "tdsp/SmoothedValue.h"
#include "tdsp/VectorOps.h"

#include <cmath>
#include <vector>

namespace tdsp
{
/** 10^(dB/20), exactly 0 at or below -100 dB. */
template <typename T>
inline T decibelsToGain (T dB) noexcept
{
    // For example, 0 dB gives 1 and -20 dB gives 10^-1 = 0.1.
    return dB > (T) -100 ? std::pow ((T) 10, dB * (T) 0.05) : T {};
}

template <typename T = float>
class Gain
{
public:
    void prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;
        gains.assign ((size_t) std::max (1, maximumBlockSize), T {});
        // Setting the ramp length also ends a running ramp at its target. At 48000 Hz, 0.05 s
        // makes 2400 steps.
        smoother.reset (sampleRate, rampSeconds);
    }

    void setRampDurationSeconds (double seconds) noexcept
    {
        rampSeconds = seconds;
        smoother.reset (sampleRate, rampSeconds);
    }

    // A new target during a ramp starts a full-length ramp from the gain reached so far.
    void setGainLinear (T gain) noexcept { smoother.setTargetValue (gain); }
    void setGainDecibels (T dB) noexcept { setGainLinear (decibelsToGain (dB)); }

    T getGainLinear() const noexcept { return smoother.getTargetValue(); }
    T getCurrentGain() const noexcept { return smoother.getCurrentValue(); }
    bool isSmoothing() const noexcept { return smoother.isSmoothing(); }

    /** Jumps to the target gain. */
    void reset() noexcept { smoother.setCurrentAndTargetValue (smoother.getTargetValue()); }

    /** Applies the gain in place to every channel; a ramp advances once per sample index. */
    void process (const BufferView<T>& block) noexcept
    {
        const int numSamples = block.getNumSamples();

        if (! smoother.isSmoothing())
        {
            const T g = smoother.getTargetValue();
            // Unity gain leaves the samples untouched.
            if (g != (T) 1)
                vec::applyGain (block, g);
            return;
        }

        // Blocks longer than the scratch vector are handled in pieces. The vector holds at least
        // one element, so start moves forward on every pass.
        for (int start = 0; start < numSamples; start += (int) gains.size())
        {
            const int n = std::min ((int) gains.size(), numSamples - start);
            // The ramp is computed once, ahead of the channel loop, so that all channels get the
            // same gains; once it ends, the remaining entries hold the target.
            for (int i = 0; i < n; ++i)
                gains[(size_t) i] = smoother.getNextValue();
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                vec::multiply (block.getWritePointer (ch) + start, gains.data(), n);
        }
    }

private:
    SmoothedValue<T, Smoothing::Linear> smoother { (T) 1 };
    std::vector<T> gains = std::vector<T> (1);
    double sampleRate = 48000.0;
    double rampSeconds = 0.05;
};

} // namespace tdsp
