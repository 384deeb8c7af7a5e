#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::delayramps
{

/** A value that moves to a new target over a fixed number of samples, either in equal steps
    (linear) or by equal factors (multiplicative, which needs values above zero). A new target
    restarts the ramp from the current value; the last step lands exactly on the target. */
template <bool Multiplicative>
class RampedValue
{
public:
    void setRampLength (int numSamples) noexcept
    {
        rampLength = std::max (0, numSamples);
        setCurrentAndTarget (target);
    }

    int getRampLength() const noexcept { return rampLength; }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTarget (float value) noexcept
    {
        if (value == target)
            return;

        if (rampLength <= 0)
        {
            setCurrentAndTarget (value);
            return;
        }

        target = value;
        countdown = rampLength;
        if constexpr (Multiplicative)
            step = std::exp ((std::log (target) - std::log (current)) / (float) countdown);
        else
            step = (target - current) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown == 0)
            current = target;
        else if constexpr (Multiplicative)
            current *= step;
        else
            current += step;

        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    int getRemainingSamples() const noexcept { return countdown; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

    /** Stops where the ramp stands: the current value becomes the target. */
    void stop() noexcept { setCurrentAndTarget (current); }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, rampLength = 0;
};

/** A ramped value rendered one block at a time into a buffer of per-sample values. */
template <bool Multiplicative>
class SmoothedBuffer
{
public:
    /** Allocates room for maxBlockSize values. */
    void prepare (int maxBlockSize, int rampLengthSamples)
    {
        values.assign ((size_t) std::max (1, maxBlockSize), ramp.getCurrentValue());
        ramp.setRampLength (rampLengthSamples);
    }

    /** Renders numSamples values towards target; isSmoothing tells whether the block ramped. */
    void process (float target, int numSamples) noexcept
    {
        ramp.setTarget (target);
        smoothingThisBlock = ramp.isSmoothing();
        numSamples = std::min (numSamples, (int) values.size());
        if (smoothingThisBlock)
        {
            for (int i = 0; i < numSamples; ++i)
                values[(size_t) i] = ramp.getNextValue();
        }
        else
        {
            std::fill (values.begin(), values.begin() + numSamples, ramp.getCurrentValue());
        }
    }

    void jumpTo (float value) noexcept { ramp.setCurrentAndTarget (value); }
    void stop() noexcept { ramp.stop(); }

    const float* data() const noexcept { return values.data(); }
    bool isSmoothing() const noexcept { return smoothingThisBlock; }
    float getCurrentValue() const noexcept { return ramp.getCurrentValue(); }
    int getRemainingSamples() const noexcept { return ramp.getRemainingSamples(); }

private:
    RampedValue<Multiplicative> ramp;
    std::vector<float> values;
    bool smoothingThisBlock = false;
};

/** A linear gain ramp applied to blocks of one or more channels (every channel gets the same ramp). */
class GainStage
{
public:
    GainStage() { ramp.setCurrentAndTarget (1.0f); }

    void setRampLength (int numSamples) noexcept { ramp.setRampLength (numSamples); }
    void setGain (float gain) noexcept { ramp.setTarget (gain); }
    void jumpToTarget() noexcept { ramp.setCurrentAndTarget (ramp.getTargetValue()); }
    float getCurrentGain() const noexcept { return ramp.getCurrentValue(); }

    void process (float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (! ramp.isSmoothing())
        {
            const float g = ramp.getCurrentValue();
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    channels[ch][i] *= g;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const float g = ramp.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] *= g;
        }
    }

private:
    RampedValue<false> ramp;
};

} // namespace qv::delayramps
