#pragma once

// Level followers and the noise gate built on them, with the constants and the roundings of JUCE's
// BallisticsFilter and NoiseGate, sample for sample and bit for bit: the product's meters and gate
// read and sound exactly as they did on JUCE's classes. JUCE's per-sample calls are not inlined
// (they live in its compiled module) and keep their state in memory; here a block runs in one loop
// with the state in registers, and two channels run side by side so that their dependent chains
// overlap.

#include <algorithm>
#include <cmath>
#include <vector>

namespace tdsp
{
/** y = x + c (y - x), with x = |input| (peak) or input^2 (mean square), and c the attack constant
    while x is above the level, the release constant otherwise. A mean-square follower's reading is
    the square root of its level. */
class Ballistics
{
public:
    enum class Level
    {
        peak,
        meanSquare
    };

    explicit Ballistics (Level levelType = Level::peak) : type (levelType)
    {
        setAttackTime (attackMs);
        setReleaseTime (releaseMs);
    }

    void prepare (double sampleRate, int numChannels)
    {
        expFactor = -2.0 * pi * 1000.0 / sampleRate;
        setAttackTime (attackMs);
        setReleaseTime (releaseMs);
        levels.assign ((size_t) std::max (1, numChannels), 0.0f);
    }

    /** Times in milliseconds; below a microsecond the level follows at once. */
    void setAttackTime (float ms) noexcept
    {
        attackMs = ms;
        attack = constantFor (ms);
    }

    void setReleaseTime (float ms) noexcept
    {
        releaseMs = ms;
        release = constantFor (ms);
    }

    void reset (float value = 0.0f) noexcept { std::fill (levels.begin(), levels.end(), value); }

    Level getLevelType() const noexcept { return type; }
    int getNumChannels() const noexcept { return (int) levels.size(); }

    /** The follower's input for a sample: |x| or x^2. */
    float detect (float x) const noexcept { return type == Level::meanSquare ? x * x : std::abs (x); }

    /** One step from level y towards the detected input. */
    float step (float detected, float y) const noexcept
    {
        const float c = detected > y ? attack : release;
        return detected + c * (y - detected);
    }

    /** One sample of one channel; returns the reading (the square root of the level for mean square). */
    float processSample (int channel, float x) noexcept
    {
        float& y = levels[(size_t) channel];
        y = step (detect (x), y);
        return type == Level::meanSquare ? std::sqrt (y) : y;
    }

    float& levelOf (int channel) noexcept { return levels[(size_t) channel]; }

private:
    static constexpr double pi = 3.141592653589793238;

    float constantFor (float ms) const noexcept { return ms < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / ms); }

    Level type;
    // The constants an unprepared follower has (a 44.1 kHz rate, rounded).
    double expFactor = -0.142;
    float attackMs = 1.0f, releaseMs = 100.0f, attack = 0.0f, release = 0.0f;
    std::vector<float> levels;
};

/** A downward expander on the RMS level (50 ms release, instant attack) smoothed by a peak follower
    with the attack and release times: the gain is 1 above the threshold, (level / threshold)^(ratio
    - 1) below it. */
class NoiseGate
{
public:
    NoiseGate()
    {
        update();
        rms.setAttackTime (0.0f);
        rms.setReleaseTime (50.0f);
    }

    void prepare (double sampleRate, int numChannels)
    {
        rms.prepare (sampleRate, numChannels);
        envelope.prepare (sampleRate, numChannels);
        update();
        reset();
    }

    void reset() noexcept
    {
        rms.reset();
        envelope.reset();
    }

    void setThreshold (float dB) noexcept
    {
        thresholdDb = dB;
        update();
    }

    void setRatio (float newRatio) noexcept
    {
        ratio = newRatio;
        update();
    }

    void setAttack (float ms) noexcept
    {
        attackMs = ms;
        update();
    }

    void setRelease (float ms) noexcept
    {
        releaseMs = ms;
        update();
    }

    int getNumChannels() const noexcept { return rms.getNumChannels(); }

    float processSample (int channel, float x) noexcept
    {
        return x * gainFor (envelope.processSample (channel, rms.processSample (channel, x)));
    }

    /** In place; one or two channels run in one loop. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept
    {
        numChannels = std::min (numChannels, getNumChannels());
        recoverNonFiniteLevels (numChannels);
        if (numChannels >= 2)
        {
            float *left = channels[0], *right = channels[1];
            float rl = rms.levelOf (0), rr = rms.levelOf (1), el = envelope.levelOf (0), er = envelope.levelOf (1);
            for (int i = 0; i < numSamples; ++i)
            {
                rl = rms.step (left[i] * left[i], rl);
                rr = rms.step (right[i] * right[i], rr);
                el = envelope.step (std::abs (std::sqrt (rl)), el);
                er = envelope.step (std::abs (std::sqrt (rr)), er);
                left[i] = left[i] * gainFor (el);
                right[i] = right[i] * gainFor (er);
            }
            rms.levelOf (0) = rl;
            rms.levelOf (1) = rr;
            envelope.levelOf (0) = el;
            envelope.levelOf (1) = er;
        }

        for (int ch = numChannels >= 2 ? 2 : 0; ch < numChannels; ++ch)
        {
            float* samples = channels[ch];
            float r = rms.levelOf (ch), e = envelope.levelOf (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                r = rms.step (samples[i] * samples[i], r);
                e = envelope.step (std::abs (std::sqrt (r)), e);
                samples[i] = samples[i] * gainFor (e);
            }
            rms.levelOf (ch) = r;
            envelope.levelOf (ch) = e;
        }
    }

private:
    /** A follower that went NaN or infinite (a NaN sample, or one so large that its square overflows) would
        stay so for good: NaN turns every later sample into NaN, infinity holds the gate open. It starts again from
        silence at the next block instead, as after reset(). Finite levels are left as they are, so the gate still sounds
        bit for bit as JUCE's did. */
    void recoverNonFiniteLevels (int numChannels) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (! std::isfinite (rms.levelOf (ch)) || ! std::isfinite (envelope.levelOf (ch)))
            {
                rms.levelOf (ch) = 0.0f;
                envelope.levelOf (ch) = 0.0f;
            }
        }
    }

    float gainFor (float level) const noexcept
    {
        return level > threshold ? 1.0f : std::pow (level * thresholdInverse, currentRatio - 1.0f);
    }

    void update() noexcept
    {
        threshold = thresholdDb > -200.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;
        thresholdInverse = 1.0f / threshold;
        currentRatio = ratio;
        envelope.setAttackTime (attackMs);
        envelope.setReleaseTime (releaseMs);
    }

    Ballistics rms { Ballistics::Level::meanSquare }, envelope { Ballistics::Level::peak };
    float thresholdDb = -100.0f, ratio = 10.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 0.0f, thresholdInverse = 0.0f, currentRatio = 0.0f;
};

} // namespace tdsp
