#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Waiting on events rather than on time. Timers, async updates and paints arrive when a busy machine lets the
// message thread run, which may be long after they are due; a test that pumps the loop for a fixed time and
// then looks fails whenever the machine is loaded.
namespace testwait
{
// The deadlines below only end a wait for something that never comes, so they are far longer than anything
// should take.
constexpr int patienceMs = 60000;

// Runs the message loop until `done` holds; whether it held in the end.
inline bool pumpUntil (const std::function<bool()>& done, int deadlineMs = patienceMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) deadlineMs)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Runs the message loop for `milliseconds`, then on until every message posted by then has been handled: the
// queue is first in, first out, so a marker posted last arrives after all of them. One heavy message (a paint
// of a large window on a loaded machine) can take a whole short pump, and a test that looks right after it
// would see async updates still waiting in the queue.
inline void pumpAndDrain (int milliseconds)
{
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil (milliseconds);

    const auto arrived = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([arrived] { arrived->store (true); }))
        return;
    pumpUntil ([&arrived] { return arrived->load(); });
}
} // namespace testwait
