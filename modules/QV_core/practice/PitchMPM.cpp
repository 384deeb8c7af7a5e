#include "modules/QV_core/practice/PitchMPM.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Modified Bessel function of the first kind, order 0, by its power series. */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    const auto quarterSquare = 0.25 * x * x;

    for (int k = 1; k < 64 && term > 1.0e-14 * sum; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;
    }
    return sum;
}

/** Band-limited interpolation kernel: a sinc under a Kaiser window that reaches zero at +-halfWidth.
    With halfWidth 12 and beta 12 it is flat to a few parts in a million where a broad peak lives and
    still passes what lies below a third of the rate. */
double interpolationKernel (double distance, int halfWidth)
{
    constexpr double beta = 12.0;
    static const auto windowScale = 1.0 / besselI0 (beta);
    const auto ratio = distance / (double) halfWidth;

    if (std::abs (ratio) >= 1.0)
        return 0.0;

    const auto sinc = distance == 0.0 ? 1.0 : std::sin (pi * distance) / (pi * distance);
    return sinc * besselI0 (beta * std::sqrt (1.0 - ratio * ratio)) * windowScale;
}
} // namespace

PitchMPM::PitchMPM (int size, float rate)
    : windowSize (size > 0 ? size : 1),
      sampleRate (rate),
      nsdf ((size_t) windowSize, 0.0f)
{
    keyMaximumLags.reserve ((size_t) windowSize);
    candidatePeriods.reserve ((size_t) windowSize);
    candidateClarities.reserve ((size_t) windowSize);
    candidateLags.reserve ((size_t) windowSize);
    taper.reserve ((size_t) windowSize);
}

float PitchMPM::getPitch (const float* samples)
{
    return getPitch (samples, windowSize);
}

float PitchMPM::getPitch (const float* samples, int numSamples)
{
    keyMaximumLags.clear();
    candidatePeriods.clear();
    candidateClarities.clear();
    candidateLags.clear();
    refinedPeriod = 0.0;

    const auto n = std::min (numSamples, windowSize);

    if (samples == nullptr || n < 1)
        return noPitch;

    computeNsdf (samples, n);
    peakPicking (n);

    auto highest = std::numeric_limits<float>::lowest();

    for (auto lag : keyMaximumLags)
    {
        // Two periods and the refinement's reach must fit the window. Longer lags overlap by a fraction of
        // a period, and near the window's end the parabola through a few products can even rise above 1.
        if (2 * lag + refinementReach > n)
            break;

        highest = std::max (highest, nsdf[(size_t) lag]);

        if (nsdf[(size_t) lag] > keyMaximumThreshold)
        {
            interpolate (lag);
            candidatePeriods.push_back (turningPointX);
            candidateClarities.push_back (turningPointY);
            candidateLags.push_back (lag);
            highest = std::max (highest, turningPointY);
        }
    }

    if (candidatePeriods.empty())
        return noPitch;

    const auto chosen = (size_t) chooseCandidate (candidateClarities, highest);
    const auto lag = candidateLags[chosen];

    // Periods of a few lags are beyond the reach below them; the parabola is all there is.
    refinedPeriod = lag >= refinementReach ? refinePeriod (samples, n, lag, (double) candidatePeriods[chosen])
                                           : (double) candidatePeriods[chosen];
    const auto pitch = (float) ((double) sampleRate / refinedPeriod);

    // NaN fails this comparison too and is reported as no pitch.
    return pitch > frequencyFloor ? pitch : noPitch;
}

int PitchMPM::chooseCandidate (const std::vector<float>& clarities, float highestClarity)
{
    const auto cutoff = (float) (candidateFactor * (double) highestClarity);

    for (size_t i = 0; i < clarities.size(); ++i)
        if (clarities[i] >= cutoff)
            return (int) i;

    return 0;
}

void PitchMPM::computeNsdf (const float* samples, int n)
{
    if ((int) nsdf.size() != windowSize)
        nsdf.assign ((size_t) windowSize, 0.0f);

    for (int tau = 0; tau < n; ++tau)
    {
        float acf = 0.0f;
        float divisor = 0.0f;

        for (int k = 0; k < n - tau; ++k)
        {
            acf += samples[k] * samples[k + tau];
            divisor += samples[k] * samples[k] + samples[k + tau] * samples[k + tau];
        }

        // A silent window gives 0/0 = NaN everywhere; peak picking then finds nothing.
        nsdf[(size_t) tau] = 2.0f * acf / divisor;
    }
}

void PitchMPM::peakPicking (int n)
{
    int pos = 0;
    int current = 0;

    // Skip the first positive lobe around lag 0, then the first negative stretch.
    while (pos < (n - 1) / 3 && nsdf[(size_t) pos] > 0.0f)
        ++pos;

    while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        ++pos;

    if (pos == 0)
        pos = 1;

    while (pos < n - 1)
    {
        const auto value = nsdf[(size_t) pos];

        if (value > nsdf[(size_t) pos - 1] && value >= nsdf[(size_t) pos + 1]
            && (current == 0 || value > nsdf[(size_t) current]))
            current = pos;

        ++pos;

        if (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        {
            if (current > 0)
            {
                keyMaximumLags.push_back (current);
                current = 0;
            }

            while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
                ++pos;
        }
    }

    if (current > 0)
        keyMaximumLags.push_back (current);
}

void PitchMPM::interpolate (int lag)
{
    const auto a = nsdf[(size_t) lag - 1];
    const auto b = nsdf[(size_t) lag];
    const auto c = nsdf[(size_t) lag + 1];
    const auto bottom = a + c - 2.0f * b;

    if (bottom == 0.0f)
    {
        turningPointX = (float) lag;
        turningPointY = b;
    }
    else
    {
        const auto delta = a - c;
        turningPointX = (float) lag + delta / (2.0f * bottom);
        turningPointY = b - delta * delta / (8.0f * bottom);
    }
}

double PitchMPM::refinePeriod (const float* samples, int n, int lag, double parabolicPeriod)
{
    constexpr auto reach = refinementReach;
    const auto firstLag = lag - reach;
    const auto numLags = 2 * reach + 1;
    const auto range = n - (lag + reach);

    if (firstLag < 0 || range < 1)
        return parabolicPeriod;

    // The same Hann taper weighs both segments of every product, so the tapered NSDF stays a smooth,
    // band-limited function of the lag.
    taper.resize ((size_t) range);
    for (int k = 0; k < range; ++k)
        taper[(size_t) k] = 0.5 - 0.5 * std::cos (2.0 * pi * ((double) k + 0.5) / (double) range);

    double energy = 0.0;
    for (int k = 0; k < range; ++k)
        energy += taper[(size_t) k] * (double) samples[k] * (double) samples[k];

    double products[numLags], shiftedEnergies[numLags];

    for (int j = 0; j < numLags; ++j)
    {
        const auto* shifted = samples + firstLag + j;
        double product = 0.0, shiftedEnergy = 0.0;

        for (int k = 0; k < range; ++k)
        {
            const auto weighted = taper[(size_t) k] * (double) shifted[k];
            product += weighted * (double) samples[k];
            shiftedEnergy += weighted * (double) shifted[k];
        }
        products[j] = product;
        shiftedEnergies[j] = shiftedEnergy;
    }

    // The tapered NSDF at lag + offset, from its values at the whole lags around it. The weights are made to
    // sum to one: a broad peak moves a long way for the slightest ripple in the kernel's gain between lags.
    const auto nsdfAt = [&] (double offset)
    {
        double product = 0.0, shiftedEnergy = 0.0, weights = 0.0;

        for (int j = 0; j < numLags; ++j)
        {
            const auto weight = interpolationKernel (offset - (double) (j - reach), reach);
            product += weight * products[j];
            shiftedEnergy += weight * shiftedEnergies[j];
            weights += weight;
        }

        const auto divisor = energy * weights + shiftedEnergy;
        return divisor > 0.0 ? 2.0 * product / divisor : 0.0;
    };

    // The maximum lies within a lag of the whole lag that peaked: a coarse look for its neighbourhood,
    // then a golden-section search inside it.
    constexpr double step = 0.125;
    double best = 0.0, bestValue = nsdfAt (0.0);

    for (double offset = -1.0; offset <= 1.0; offset += step)
    {
        if (const auto value = nsdfAt (offset); value > bestValue)
        {
            best = offset;
            bestValue = value;
        }
    }

    if (! std::isfinite (bestValue))
        return parabolicPeriod;

    const auto ratio = 0.5 * (std::sqrt (5.0) - 1.0);
    auto low = best - step, high = best + step;
    auto a = high - ratio * (high - low), b = low + ratio * (high - low);
    auto valueA = nsdfAt (a), valueB = nsdfAt (b);

    while (high - low > 1.0e-6)
    {
        if (valueA > valueB)
        {
            high = b;
            b = a;
            valueB = valueA;
            a = high - ratio * (high - low);
            valueA = nsdfAt (a);
        }
        else
        {
            low = a;
            a = b;
            valueA = valueB;
            b = low + ratio * (high - low);
            valueB = nsdfAt (b);
        }
    }

    return (double) lag + 0.5 * (low + high);
}
