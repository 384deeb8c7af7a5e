/*
 * Moves the output from one sound to another by warming, fading and then idling. begin starts a
 * switch, and process takes both raw sounds and changes phase by itself, even inside a block,
 * until it returns true; between switches processHeard takes over. Both work with heardOffset,
 * which stands still during a switch and shrinks to 0 in processHeard. Without prepare the window
 * is empty and the DC difference counts as 0.
 */
#include "dsp/amp/SwitchBlend.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv
{
SwitchBlend::SwitchBlend() : SwitchBlend (Timing {})
{
}

SwitchBlend::SwitchBlend (const Timing& t) : timing (t)
{
    // fade and release are divisors later, so they are at least 1; warmUp and measure may be 0 and
    // then take no samples.
    timing.warmUp = std::max (0, timing.warmUp);
    timing.measure = std::max (0, timing.measure);
    timing.fade = std::max (1, timing.fade);
    timing.release = std::max (1, timing.release);
}

void SwitchBlend::prepare()
{
    // A Blackman-weighted mean: its leakage from a tone of three or more periods in the window
    // is below -58 dB, so the guitar itself hardly moves the measured DC difference.
    const int n = timing.measure;
    window.assign ((size_t) n, 0.0f);
    double sum = 0.0;
    std::vector<double> w ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double x = 2.0 * 3.141592653589793 * (i + 0.5) / n;
        w[(size_t) i] = 0.42 - 0.5 * std::cos (x) + 0.08 * std::cos (2.0 * x);
        sum += w[(size_t) i];
    }
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) (w[(size_t) i] / sum);

    reset();
}

void SwitchBlend::reset() noexcept
{
    phase = Phase::idle;
    position = 0;
    measuredDifference = 0.0;
    heardOffset = incomingOffset = releaseFrom = 0.0f;
    releaseLeft = 0;
}

void SwitchBlend::begin() noexcept
{
    // The heard offset and its release count are kept: a release under way pauses, and after
    // cancel processHeard continues it.
    phase = Phase::warming;
    position = 0;
    measuredDifference = 0.0;
}

void SwitchBlend::cancel() noexcept
{
    if (phase == Phase::warming)
        phase = Phase::idle;
}

void SwitchBlend::reverse() noexcept
{
    if (phase != Phase::fading)
        return;

    // The mix stays where it is: position 1920 of 7680 is weight 0.25, and after the swap 5760
    // gives the sound now coming in 0.75. Reversed before any blended sample, position equals fade
    // and the next process call ends the blend.
    std::swap (heardOffset, incomingOffset);
    position = timing.fade - position;
}

void SwitchBlend::startRelease() noexcept
{
    releaseFrom = heardOffset;
    releaseLeft = heardOffset != 0.0f ? timing.release : 0;
}

void SwitchBlend::processHeard (float* y, int n) noexcept
{
    if (releaseLeft == 0)
        return;

    // Linear, so that the high-pass after the amplifier sees the smallest slope throughout.
    const float step = releaseFrom / (float) timing.release;
    for (int i = 0; i < n; ++i)
    {
        // Counting down first makes the last subtracted offset exactly 0.
        releaseLeft = std::max (0, releaseLeft - 1);
        heardOffset = step * (float) releaseLeft;
        y[i] -= heardOffset;
    }
}

bool SwitchBlend::process (float* y, const float* incoming, int n) noexcept
{
    int i = 0;

    if (phase == Phase::warming)
    {
        // The heard offset holds still during a switch, so the difference is measured against one level.
        const int end = timing.warmUp + timing.measure;
        const int count = std::min (n, end - position);
        for (int k = 0; k < count; ++k)
        {
            const float heard = y[k] - heardOffset;
            const int m = position + k - timing.warmUp;
            if (m >= 0 && m < (int) window.size())
                measuredDifference += (double) window[(size_t) m] * (double) (incoming[k] - heard);
            y[k] = heard;
        }
        position += count;
        i = count;

        if (position == end)
        {
            // With the heard sound at 0.10 and the raw incoming one at 0.25 this is 0.15, so the
            // incoming sound enters at 0.10.
            incomingOffset = (float) measuredDifference;
            phase = Phase::fading;
            position = 0;
        }
    }

    if (phase == Phase::fading)
    {
        const int count = std::min (n - i, timing.fade - position);
        const float step = 1.0f / (float) timing.fade;
        for (int k = 0; k < count; ++k)
        {
            const float w = (float) (position + k + 1) * step;
            const float heard = y[i + k] - heardOffset;
            const float next = incoming[i + k] - incomingOffset;
            y[i + k] = heard + w * (next - heard);
        }
        position += count;
        i += count;

        if (position == timing.fade)
        {
            heardOffset = incomingOffset;
            incomingOffset = 0.0f;
            phase = Phase::idle;
            position = 0;
            startRelease();

            // The rest of the block is the new sound alone, and its release starts here.
            std::copy (incoming + i, incoming + n, y + i);
            processHeard (y + i, n - i);
            return true;
        }
    }

    return false;
}
} // namespace qv
