#include "modules/QV_core/processor/WakeUpWatch.h"

#include <algorithm>

namespace qv
{
void WakeUpWatch::add (Sleeper& sleeper, int intervalMs)
{
    intervalMs = juce::jmax (1, intervalMs);
    auto found = std::find_if (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; });
    if (found == sleepers.end())
        sleepers.push_back ({ &sleeper, intervalMs });
    else
        found->intervalMs = intervalMs;
    retime();
}

void WakeUpWatch::remove (Sleeper& sleeper)
{
    sleepers.erase (std::remove_if (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; }),
                    sleepers.end());
    retime();
}

bool WakeUpWatch::contains (const Sleeper& sleeper) const
{
    return std::any_of (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; });
}

void WakeUpWatch::retime()
{
    if (sleepers.empty())
    {
        stopTimer();
        return;
    }
    int shortest = sleepers.front().intervalMs;
    for (const auto& r : sleepers)
        shortest = juce::jmin (shortest, r.intervalMs);
    if (! isTimerRunning() || getTimerInterval() != shortest)
        startTimer (shortest);
}

void WakeUpWatch::check()
{
    // A sleeper that wakes may change what rests (its callbacks run here), so the look walks a copy and
    // skips whoever left meanwhile.
    std::vector<Sleeper*> resting;
    for (const auto& r : sleepers)
        resting.push_back (r.sleeper);

    for (auto* sleeper : resting)
    {
        if (! contains (*sleeper))
            continue;
        if (const auto next = sleeper->checkWhileResting(); next > 0)
        {
            for (auto& r : sleepers)
                if (r.sleeper == sleeper)
                    r.intervalMs = next;
        }
        else
        {
            sleepers.erase (std::remove_if (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == sleeper; }),
                            sleepers.end());
        }
    }
    retime();
}
} // namespace qv
