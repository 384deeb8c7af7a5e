#include "modules/QV_core/processor/WakeUpWatch.h"

#include <algorithm>

namespace qv
{
void WakeUpWatch::add (Sleeper& sleeper, int intervalMs)
{
    intervalMs = juce::jmax (1, intervalMs);
    const std::lock_guard<std::mutex> hold (lock);
    auto found = std::find_if (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; });
    if (found == sleepers.end())
        sleepers.push_back ({ &sleeper, intervalMs });
    else
        found->intervalMs = intervalMs;
    retimeLocked();
}

void WakeUpWatch::remove (Sleeper& sleeper)
{
    std::unique_lock<std::mutex> hold (lock);
    sleepers.erase (std::remove_if (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; }),
                    sleepers.end());
    retimeLocked();

    // A sleeper leaves on its way out of existence: it must not be destroyed under a call the watch is
    // making to it on another thread. (On the calling thread it leaves from inside that call: no wait.)
    callReturned.wait (hold, [&] { return calling != &sleeper || callingThread == std::this_thread::get_id(); });
}

bool WakeUpWatch::contains (const Sleeper& sleeper) const
{
    const std::lock_guard<std::mutex> hold (lock);
    return containsLocked (sleeper);
}

bool WakeUpWatch::containsLocked (const Sleeper& sleeper) const
{
    return std::any_of (sleepers.begin(), sleepers.end(), [&] (const Resting& r) { return r.sleeper == &sleeper; });
}

int WakeUpWatch::getCheckIntervalMs() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return timer.isTimerRunning() ? timer.getTimerInterval() : 0;
}

int WakeUpWatch::getNumResting() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return (int) sleepers.size();
}

void WakeUpWatch::retimeLocked()
{
    if (sleepers.empty())
    {
        timer.stopTimer();
        return;
    }
    int shortest = sleepers.front().intervalMs;
    for (const auto& r : sleepers)
        shortest = juce::jmin (shortest, r.intervalMs);
    if (! timer.isTimerRunning() || timer.getTimerInterval() != shortest)
        timer.startTimer (shortest);
}

void WakeUpWatch::check()
{
    // A sleeper that wakes may change what rests (its callbacks run here, outside the lock), so the look
    // walks a copy and skips whoever left meanwhile.
    std::vector<Sleeper*> resting;
    {
        const std::lock_guard<std::mutex> hold (lock);
        for (const auto& r : sleepers)
            resting.push_back (r.sleeper);
    }

    for (auto* sleeper : resting)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (! containsLocked (*sleeper))
                continue;
            calling = sleeper;
            callingThread = std::this_thread::get_id();
        }

        const auto next = sleeper->checkWhileResting();

        {
            const std::lock_guard<std::mutex> hold (lock);
            calling = nullptr;
            if (next > 0)
            {
                for (auto& r : sleepers)
                    if (r.sleeper == sleeper)
                        r.intervalMs = next;
            }
            else
            {
                const auto isThis = [&] (const Resting& r) { return r.sleeper == sleeper; };
                sleepers.erase (std::remove_if (sleepers.begin(), sleepers.end(), isThis), sleepers.end());
            }
        }
        callReturned.notify_all();
    }

    const std::lock_guard<std::mutex> hold (lock);
    retimeLocked();
}
} // namespace qv
