/*
 * Checks when, on which thread and how often three listeners pass on changes to a value tree
 * property, an audio parameter and a juce::Value. The callbacks append to local variables, which
 * the assertions then compare with the expected sequence. The test body acts as the message thread
 * and a short std::thread as the host or audio thread; it is joined before results are read, so
 * plain variables suffice. Deferred deliveries arrive either by pumping the message loop or by
 * calling timerCallback() or the shared watch's check() directly, which keeps the expected timer
 * periods exact.
 */
#include "modules/QV_core/ui/GuiStateListener.h"
#include "modules/QV_core/ui/ListenerHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include "common/WaitFor.h"

namespace
{
// Posted calls and timer ticks arrive only while the message loop runs, so a test that waits for
// one has to pump here.
void runMessageLoopFor (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

// The range 0 to 1 makes normalised and real values equal, so numbers given to
// setValueNotifyingHost can be compared directly with those the callback receives. The type cannot
// be copied; returning it by value works because the object is constructed in place.
juce::AudioParameterFloat makeParameter()
{
    return juce::AudioParameterFloat (juce::ParameterID ("gain", 1), "Gain", 0.0f, 1.0f, 0.0f);
}
} // namespace

// Five writes lead to two calls: 3 and 5 arrive, while the unmapped 4, the repeated 3 and the 6
// written after destruction do not.
TEST (GuiStateListener, CallsOnlyMappedPropertiesWithTheNewValue)
{
    juce::ValueTree tree ("GuiState");
    std::vector<juce::var> seen;
    GuiStateListener::UpdateFunctions functions { { "mapped", [&] (const juce::var& v) { seen.push_back (v); } } };

    {
        GuiStateListener listener (tree, functions);
        tree.setProperty ("mapped", 3, nullptr);
        tree.setProperty ("other", 4, nullptr);
        tree.setProperty ("mapped", 3, nullptr); // unchanged: the tree notifies nobody
        tree.setProperty ("mapped", 5, nullptr);
    }

    tree.setProperty ("mapped", 6, nullptr); // the listener is gone
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ ((int) seen[0], 3);
    EXPECT_EQ ((int) seen[1], 5);
}

// The listener has to consult the caller's map at the time of a change, not a copy taken at
// construction: 1 is written before the entry exists and is lost, 2 is written after it and
// arrives. The map must therefore outlive the listener, which the declaration order ensures.
TEST (GuiStateListener, UsesEntriesAddedAfterConstruction)
{
    juce::ValueTree tree ("GuiState");
    GuiStateListener::UpdateFunctions functions;
    GuiStateListener listener (tree, functions);
    std::vector<juce::var> seen;

    tree.setProperty ("late", 1, nullptr);
    functions["late"] = [&] (const juce::var& v) { seen.push_back (v); };
    tree.setProperty ("late", 2, nullptr);

    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ ((int) seen[0], 2);
}

// Without a Delivery argument the callback runs inside setProperty, so the thread id it records
// must equal the writer's.
TEST (GuiStateListener, ProcessorModeCallsBackOnTheWritingThread)
{
    juce::ValueTree tree ("GuiState");
    std::thread::id calledOn;
    GuiStateListener::UpdateFunctions functions { { "channelConfig", [&] (const juce::var&) { calledOn = std::this_thread::get_id(); } } };
    GuiStateListener listener (tree, functions);

    std::thread::id writer;
    std::thread host ([&] {
        writer = std::this_thread::get_id();
        tree.setProperty ("channelConfig", 2, nullptr);
    });
    // Joining also orders both id writes before the comparison, so they need no lock.
    host.join();
    EXPECT_EQ (calledOn, writer);
}

// Delivery depends on who writes: a change on the message thread calls back at once, while one
// from another thread waits for the message loop.
TEST (GuiStateListener, EditorModeBringsChangesFromOtherThreadsToTheMessageThread)
{
    juce::ValueTree tree ("GuiState");
    std::vector<std::pair<int, bool>> seen; // value, on the message thread
    GuiStateListener::UpdateFunctions functions { { "channelConfig", [&] (const juce::var& v) {
        seen.emplace_back ((int) v, juce::MessageManager::existsAndIsCurrentThread());
    } } };
    GuiStateListener listener (tree, functions, GuiStateListener::Delivery::onMessageThread);

    tree.setProperty ("channelConfig", 1, nullptr); // on the message thread: at once
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0], std::make_pair (1, true));

    std::thread host ([&] { tree.setProperty ("channelConfig", 2, nullptr); });
    // The loop is not pumped during the join, so the posted change must still be pending at the
    // next check.
    host.join();
    EXPECT_EQ (seen.size(), 1u) << "nothing runs on the host's thread";

    // This property has no entry in the map, so it must add nothing to seen and leave the pending
    // change alone.
    tree.setProperty ("monoInputMode", true, nullptr);
    runMessageLoopFor (50);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[1], std::make_pair (2, true));
}

// A posted call does not carry the value it was posted for. When it runs, the property has moved
// from 1 to 2, so it reports 2 a second time and 1 is not seen. Callbacks in this mode must
// tolerate repeats and missing intermediate values.
TEST (GuiStateListener, EditorModeReadsThePropertyWhenThePostedCallRuns)
{
    juce::ValueTree tree ("GuiState");
    std::vector<int> seen;
    GuiStateListener::UpdateFunctions functions { { "numInputChannels", [&] (const juce::var& v) { seen.push_back ((int) v); } } };
    GuiStateListener listener (tree, functions, GuiStateListener::Delivery::onMessageThread);

    std::thread host ([&] { tree.setProperty ("numInputChannels", 1, nullptr); });
    host.join();
    tree.setProperty ("numInputChannels", 2, nullptr); // the message thread's change arrives first
    runMessageLoopFor (50);
    EXPECT_EQ (seen, (std::vector<int> { 2, 2 }));
}

// The change is still queued when the inner scope destroys the listener. Pumping afterwards gives
// the queued call its chance to run, and it must then notice that its listener is gone.
TEST (GuiStateListener, APostedChangeOutlivingItsListenerIsDropped)
{
    juce::ValueTree tree ("GuiState");
    int calls = 0;
    GuiStateListener::UpdateFunctions functions { { "channelConfig", [&] (const juce::var&) { ++calls; } } };
    {
        GuiStateListener listener (tree, functions, GuiStateListener::Delivery::onMessageThread);
        std::thread host ([&] { tree.setProperty ("channelConfig", 2, nullptr); });
        host.join();
    }
    runMessageLoopFor (50);
    EXPECT_EQ (calls, 0);
}

// The last argument, false, selects direct delivery: both values arrive inside
// setValueNotifyingHost, without coalescing and without a timer.
TEST (ParameterListener, SynchronousModeCallsAtOnceWithEveryValue)
{
    auto parameter = makeParameter();
    std::vector<float> seen;
    ParameterListener listener (&parameter, [&] (float v) { seen.push_back (v); }, false);

    parameter.setValueNotifyingHost (0.25f);
    parameter.setValueNotifyingHost (0.75f);
    EXPECT_EQ (seen, (std::vector<float> { 0.25f, 0.75f }));
    EXPECT_FALSE (listener.isTimerRunning());
}

// Ticks are called by hand and the loop is not pumped, so real ticks cannot interfere. The period
// starts at 100 ms, drops to 20 ms after a tick that finds a change and grows by 10 ms after a
// quiet one.
TEST (ParameterListener, TimerPeriodFollowsTheTraffic)
{
    auto parameter = makeParameter();
    std::vector<float> seen;
    ParameterListener listener (&parameter, [&] (float v) { seen.push_back (v); }, true);
    EXPECT_EQ (listener.getTimerInterval(), 100);

    listener.timerCallback(); // quiet: 100 -> 110
    EXPECT_EQ (listener.getTimerInterval(), 110);

    parameter.setValueNotifyingHost (0.1f);
    parameter.setValueNotifyingHost (0.2f);
    parameter.setValueNotifyingHost (0.3f);
    EXPECT_TRUE (seen.empty()) << "nothing is delivered on the changing thread";

    // One tick covers all three changes and reports just the latest value, 0.3.
    listener.timerCallback();
    EXPECT_EQ (seen, (std::vector<float> { 0.3f }));
    EXPECT_EQ (listener.getTimerInterval(), 20);

    // Quiet ticks back off by 10 ms each, up to 250 ms.
    for (int expected = 30; expected <= 250; expected += 10)
    {
        // Starting from 20 ms, it takes 23 quiet ticks to reach 250.
        listener.timerCallback();
        ASSERT_EQ (listener.getTimerInterval(), expected);
    }
    listener.timerCallback(); // quiet at 250 ms: the timer stops, the wake-up watch takes over
    EXPECT_FALSE (listener.isTimerRunning());
    EXPECT_TRUE (listener.isResting());
    EXPECT_EQ (seen.size(), 1u);

    // The change wakes the resting listener, but its value still waits for the next tick.
    parameter.setValueNotifyingHost (0.9f);
    listener.timerCallback();
    EXPECT_EQ (seen.back(), 0.9f);
    EXPECT_EQ (listener.getTimerInterval(), 20);
}

TEST (ParameterListener, AsynchronousModeCoalescesABurstFromAnotherThreadOntoTheMessageThread)
{
    auto parameter = makeParameter();
    std::vector<std::pair<float, bool>> seen;
    ParameterListener listener (&parameter, [&] (float v) {
        seen.emplace_back (v, juce::MessageManager::existsAndIsCurrentThread());
    }, true);

    std::thread audio ([&] {
        parameter.setValueNotifyingHost (0.1f);
        parameter.setValueNotifyingHost (0.2f);
        parameter.setValueNotifyingHost (0.3f);
    });
    audio.join();
    EXPECT_TRUE (seen.empty());

    // The first tick reports the burst, whenever a busy machine lets it run; the ticks after it stay quiet.
    testwait::pumpUntil ([&] { return ! seen.empty(); });
    // After the report the period is 20 ms, so 100 ms leaves room for further ticks, which must
    // not report 0.3 again.
    runMessageLoopFor (100);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_EQ (seen[0], std::make_pair (0.3f, true));
}

TEST (ParameterListener, WithoutAParameterNothingCanChangeSoNoTimerRuns)
{
    int calls = 0;
    ParameterListener listener (nullptr, [&] (float) { ++calls; }, true);
    EXPECT_FALSE (listener.isTimerRunning());
    EXPECT_FALSE (listener.isResting());
    // Even a tick called directly must cope with the null parameter and report nothing.
    listener.timerCallback();
    EXPECT_EQ (calls, 0);
}

TEST (ParameterListener, StopsListeningWhenDestroyed)
{
    auto parameter = makeParameter();
    int calls = 0;
    {
        ParameterListener listener (&parameter, [&] (float) { ++calls; }, false);
        parameter.setValueNotifyingHost (0.5f);
    }
    parameter.setValueNotifyingHost (0.6f);
    EXPECT_EQ (calls, 1);
}

// The loop is pumped after each assignment because juce::Value merges pending notifications: true
// and false set back to back would give one call with false.
TEST (ValueListener, CallsWithTheNewContentUntilDestroyed)
{
    juce::Value value (false);
    std::vector<juce::var> seen;
    {
        ValueListener listener (value, [&] (const juce::var& v) { seen.push_back (v); });
        value = true;
        testwait::pumpAndDrain (20); // Value notifies asynchronously
        value = false;
        testwait::pumpAndDrain (20);
    }
    // This differs from the current false, so a listener still attached would be called.
    value = true;
    testwait::pumpAndDrain (20);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_TRUE ((bool) seen[0]);
    EXPECT_FALSE ((bool) seen[1]);
}

// An idle asynchronous listener stops its own timer and rests in the shared wake-up watch; a change on the
// message thread starts its timer again at once, one from another thread is found by the watch.
TEST (ParameterListener, AnIdleListenerRestsAndWakesForChangesFromAnyThread)
{
    // This pointer shares the one watch that the listener rests in, so check() can be called here
    // instead of waiting for its timer.
    juce::SharedResourcePointer<qv::WakeUpWatch> watch;
    auto parameter = makeParameter();
    std::vector<float> seen;
    ParameterListener listener (&parameter, [&] (float v) { seen.push_back (v); }, true);

    // Resting takes 16 quiet ticks from 100 ms and 24 from the busy period of 20 ms. The limit of
    // 100 keeps a listener that fails to rest from hanging the test.
    const auto quietUntilRest = [&listener] {
        for (int tick = 0; tick < 100 && listener.isTimerRunning(); ++tick)
            listener.timerCallback();
    };
    quietUntilRest();
    ASSERT_FALSE (listener.isTimerRunning());
    EXPECT_TRUE (listener.isResting());
    EXPECT_EQ (watch->getCheckIntervalMs(), ParameterListener::longestPeriodMs);

    watch->check();
    EXPECT_TRUE (listener.isResting()) << "nothing changed";
    EXPECT_TRUE (seen.empty());

    // A change on the message thread restarts the timer at the busy period, yet the value is
    // delivered by the tick that follows.
    parameter.setValueNotifyingHost (0.4f); // the message thread
    EXPECT_FALSE (listener.isResting());
    ASSERT_TRUE (listener.isTimerRunning());
    EXPECT_EQ (listener.getTimerInterval(), ParameterListener::busyPeriodMs);
    listener.timerCallback();
    EXPECT_EQ (seen, (std::vector<float> { 0.4f }));

    quietUntilRest();
    ASSERT_TRUE (listener.isResting());
    std::thread automation ([&] { parameter.setValueNotifyingHost (0.7f); });
    automation.join();
    EXPECT_TRUE (listener.isResting()) << "another thread only sets the flag";
    EXPECT_EQ (seen.size(), 1u);

    // Unlike the wake-up on the message thread, the check delivers the value itself and also
    // restarts the timer, so no tick is needed before 0.7 is seen.
    watch->check();
    EXPECT_EQ (seen, (std::vector<float> { 0.4f, 0.7f }));
    EXPECT_FALSE (listener.isResting());
    EXPECT_EQ (listener.getTimerInterval(), ParameterListener::busyPeriodMs);
}

// Covers the same wake-up without calling check() by hand: the running message loop alone has to
// find the change.
TEST (ParameterListener, AChangeFromAnotherThreadAfterAQuietSpellArrivesOnTheMessageLoop)
{
    auto parameter = makeParameter();
    std::vector<float> seen;
    ParameterListener listener (&parameter, [&] (float v) { seen.push_back (v); }, true);
    for (int tick = 0; tick < 100 && listener.isTimerRunning(); ++tick)
        listener.timerCallback();
    ASSERT_TRUE (listener.isResting());

    std::thread automation ([&] { parameter.setValueNotifyingHost (0.2f); });
    automation.join();
    // Polls in steps of 10 ms and gives up after about five seconds, so a slow machine passes and
    // a lost change still fails.
    for (int waited = 0; waited < 5000 && seen.empty(); waited += 10)
        runMessageLoopFor (10);
    EXPECT_EQ (seen, (std::vector<float> { 0.2f }));
}
