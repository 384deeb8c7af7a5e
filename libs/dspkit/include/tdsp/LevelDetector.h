#pragma once

// Envelope follower with separate attack and release: each channel's level moves towards |x|
// by a one-pole step whose time constant is the attack time while the input is above the
// level and the release time otherwise.

#include <cmath>
#include <vector>

namespace tdsp
{
template <typename T = float>
class LevelDetector
{
public:
    LevelDetector() { prepare (48000.0, 1); }

    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = newSampleRate;
        levels.assign ((size_t) std::max (1, numChannels), T {});
        setParameters (attackMs, releaseMs);
    }

    void setParameters (T newAttackMs, T newReleaseMs) noexcept
    {
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        attackCoef = coefficientFor (attackMs);
        releaseCoef = coefficientFor (releaseMs);
    }

    void reset() noexcept { std::fill (levels.begin(), levels.end(), T {}); }

    inline T processSample (T x, int channel = 0) noexcept
    {
        auto& y = levels[(size_t) channel];
        const T a = std::abs (x);
        const T coef = a > y ? attackCoef : releaseCoef;
        y = a + coef * (y - a);
        return y;
    }

    /** Runs a block through the detector; returns the level after its last sample. */
    T processBlock (const T* samples, int numSamples, int channel = 0) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            processSample (samples[n], channel);
        return getCurrentLevel (channel);
    }

    T getCurrentLevel (int channel = 0) const noexcept { return levels[(size_t) channel]; }

private:
    T coefficientFor (T ms) const noexcept
    {
        return ms > 0 ? (T) std::exp (-1.0 / ((double) ms * 0.001 * sampleRate)) : T {};
    }

    double sampleRate = 48000.0;
    T attackMs = (T) 1, releaseMs = (T) 50;
    T attackCoef {}, releaseCoef {};
    std::vector<T> levels;
};

} // namespace tdsp
