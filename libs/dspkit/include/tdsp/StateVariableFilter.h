#pragma once

// Trapezoidal-integrated state-variable filter (the topology-preserving form): stable under
// fast parameter changes, and its responses are exactly the bilinear images, prewarped at the
// cutoff, of the analogue second-order sections:
//   high-pass   s^2 / (s^2 + s/Q + 1)
//   low-shelf   A (s^2 + s sqrt(A)/Q + A) / (A s^2 + s sqrt(A)/Q + 1)
//   high-shelf  A (A s^2 + s sqrt(A)/Q + 1) / (s^2 + s sqrt(A)/Q + A)
//   bell        (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1)
// with s normalised to the cutoff and A = sqrt(linear gain).

#include "tdsp/Buffer.h"

#include <cmath>
#include <vector>

namespace tdsp
{
enum class SVFType
{
    LowPass,
    HighPass,
    BandPass,
    LowShelf,
    HighShelf,
    Bell
};

template <SVFType type, typename T = float>
class StateVariableFilter
{
public:
    StateVariableFilter() { prepare (44100.0, 1); }

    /** Sizes the state for numChannels and clears it; coefficients follow the new rate. */
    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = newSampleRate;
        ic1.assign ((size_t) std::max (1, numChannels), T {});
        ic2.assign ((size_t) std::max (1, numChannels), T {});
        update();
    }

    void setCutoffFrequency (T hz) noexcept { cutoff = hz; update(); }
    void setQValue (T q) noexcept { Q = q; update(); }
    /** Linear gain of the shelves and the bell (ignored by the other types). */
    void setGain (T linearGain) noexcept { gain = linearGain; update(); }
    void setGainDecibels (T dB) noexcept { setGain (std::pow ((T) 10, dB / (T) 20)); }

    T getCutoffFrequency() const noexcept { return cutoff; }
    T getQValue() const noexcept { return Q; }
    T getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return (int) ic1.size(); }

    void reset() noexcept
    {
        std::fill (ic1.begin(), ic1.end(), T {});
        std::fill (ic2.begin(), ic2.end(), T {});
    }

    /** The state the channel reaches after a constant input has run for long: both integrators hold
        still (the low-pass one at the input, the band-pass one at 0), whatever the filter type. */
    void settleOn (T constantInput, int channel) noexcept
    {
        ic1[(size_t) channel] = T {};
        ic2[(size_t) channel] = constantInput;
    }

    inline T processSample (T x, int channel) noexcept
    {
        auto& s1 = ic1[(size_t) channel];
        auto& s2 = ic2[(size_t) channel];
        const T v3 = x - s2;
        const T v1 = a1 * s1 + a2 * v3;
        const T v2 = s2 + a2 * s1 + a3 * v3;
        s1 = (T) 2 * v1 - s1;
        s2 = (T) 2 * v2 - s2;
        return m0 * x + m1 * v1 + m2 * v2;
    }

    void process (T* samples, int numSamples, int channel) noexcept
    {
        for (int n = 0; n < numSamples; ++n)
            samples[n] = processSample (samples[n], channel);
    }

    /** Processes every channel of the view (up to the prepared channel count) in place. */
    void processBlock (const BufferView<T>& block) noexcept
    {
        const int channels = std::min (block.getNumChannels(), getNumChannels());
        for (int ch = 0; ch < channels; ++ch)
            process (block.getWritePointer (ch), block.getNumSamples(), ch);
    }

private:
    void update() noexcept
    {
        const T A = std::sqrt (gain);
        T g = (T) std::tan (3.14159265358979323846 * (double) cutoff / sampleRate);
        T k = (T) 1 / Q;

        switch (type)
        {
            case SVFType::LowPass:   m0 = 0; m1 = 0; m2 = 1; break;
            case SVFType::HighPass:  m0 = 1; m1 = -k; m2 = -1; break;
            case SVFType::BandPass:  m0 = 0; m1 = 1; m2 = 0; break;
            case SVFType::LowShelf:
                g /= std::sqrt (A);
                m0 = 1; m1 = k * (A - 1); m2 = A * A - 1;
                break;
            case SVFType::HighShelf:
                g *= std::sqrt (A);
                m0 = A * A; m1 = k * (1 - A) * A; m2 = 1 - A * A;
                break;
            case SVFType::Bell:
                k = (T) 1 / (Q * A);
                m0 = 1; m1 = k * (A * A - 1); m2 = 0;
                break;
        }

        a1 = (T) 1 / ((T) 1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    double sampleRate = 44100.0;
    T cutoff = (T) 1000, Q = (T) 0.70710678, gain = (T) 1;
    T a1 {}, a2 {}, a3 {}, m0 {}, m1 {}, m2 {};
    std::vector<T> ic1, ic2;
};

template <typename T = float> using HighPassSVF = StateVariableFilter<SVFType::HighPass, T>;
template <typename T = float> using LowShelfSVF = StateVariableFilter<SVFType::LowShelf, T>;
template <typename T = float> using HighShelfSVF = StateVariableFilter<SVFType::HighShelf, T>;
template <typename T = float> using BellSVF = StateVariableFilter<SVFType::Bell, T>;

} // namespace tdsp
