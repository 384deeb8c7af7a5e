#include "modules/QV_core/practice/PitchMPM.h"

#include <cmath>
#include <limits>

PitchMPM::PitchMPM (int size, float rate)
    : windowSize (size > 0 ? size : 1),
      sampleRate (rate),
      nsdf ((size_t) windowSize, 0.0f)
{
    keyMaximumLags.reserve ((size_t) windowSize);
    candidatePeriods.reserve ((size_t) windowSize);
    candidateClarities.reserve ((size_t) windowSize);
}

float PitchMPM::getPitch (const float* samples)
{
    keyMaximumLags.clear();
    candidatePeriods.clear();
    candidateClarities.clear();

    if (samples == nullptr)
        return noPitch;

    computeNsdf (samples);
    peakPicking();

    auto highest = std::numeric_limits<float>::lowest();

    for (auto lag : keyMaximumLags)
    {
        highest = std::max (highest, nsdf[(size_t) lag]);

        if (nsdf[(size_t) lag] > keyMaximumThreshold)
        {
            interpolate (lag);
            candidatePeriods.push_back (turningPointX);
            candidateClarities.push_back (turningPointY);
            highest = std::max (highest, turningPointY);
        }
    }

    if (candidatePeriods.empty())
        return noPitch;

    const auto chosen = chooseCandidate (candidateClarities, highest);
    const auto pitch = sampleRate / candidatePeriods[(size_t) chosen];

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

void PitchMPM::computeNsdf (const float* samples)
{
    const auto n = windowSize;

    if ((int) nsdf.size() != n)
        nsdf.assign ((size_t) n, 0.0f);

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

void PitchMPM::peakPicking()
{
    const auto n = windowSize;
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
