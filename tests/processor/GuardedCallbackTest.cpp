#include "modules/QV_core/processor/GuardedCallback.h"

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <thread>

// An editor that closes replaces the restore callback while a host may be running it on its own thread:
// the replacement has to wait for the running call, after which the old callback is never called again.
TEST (GuardedCallback, ReplacingWaitsForARunningCallAndRetiresTheOldCallback)
{
    qv::GuardedCallback slot;
    juce::WaitableEvent entered, release;
    std::atomic<int> oldCalls { 0 }, newCalls { 0 };
    slot = [&] {
        ++oldCalls;
        entered.signal();
        release.wait (60000);
    };

    std::thread host ([&] { slot(); });
    ASSERT_TRUE (entered.wait (60000));

    std::atomic<bool> replaced { false };
    std::thread closingEditor ([&] {
        slot = [&] { ++newCalls; };
        replaced = true;
    });
    juce::Thread::sleep (100);
    EXPECT_FALSE (replaced.load()) << "the callback was replaced while it was running";

    release.signal();
    host.join();
    closingEditor.join();
    EXPECT_TRUE (replaced.load());

    slot();
    EXPECT_EQ (oldCalls.load(), 1);
    EXPECT_EQ (newCalls.load(), 1);

    slot = nullptr;
    EXPECT_FALSE ((bool) slot);
    slot(); // an empty slot does nothing
}

// Calls and replacements from two threads at once: every call reaches a whole callback (the thread
// sanitizer build reports any unguarded access).
TEST (GuardedCallback, CallsAndReplacementsFromTwoThreadsNeverMeetHalfwayReplacedCallbacks)
{
    qv::GuardedCallback slot;
    std::atomic<int> calls { 0 };
    const auto make = [&calls] (int generation) {
        // A capture on the heap, so that a torn replacement would touch freed memory.
        auto owned = std::make_shared<int> (generation);
        return [&calls, owned] {
            if (*owned >= 0)
                ++calls;
        };
    };
    slot = make (0);

    constexpr int rounds = 2000;
    std::thread host ([&] {
        for (int i = 0; i < rounds; ++i)
            slot();
    });
    for (int i = 1; i <= rounds; ++i)
        slot = make (i);
    host.join();
    EXPECT_EQ (calls.load(), rounds);
}
