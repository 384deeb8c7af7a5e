#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/processor/AnyThreadTimer.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv
{
/** One shared message-thread check for the things that rest while nothing they show can change and wake
    when a flag set on another thread says it may have: a level meter whose signal went silent, a parameter
    follower whose parameter stopped moving. The audio thread may set such a flag but must not post a
    message, so somebody has to look; one look for all of them costs one wake-up instead of one each.

    The check runs only while something rests, at the shortest interval any resting one asks for, and stops
    when nothing rests. The looks happen on the message thread; a sleeper may leave from any thread (a
    processor, with its meters, is destroyed wherever its host lets it go). The list is guarded, and one
    that leaves while the watch is calling it waits until that call has returned. The last one to leave
    takes the watch with it, on its thread: the watch's timer may be destroyed there.
*/
class WakeUpWatch
{
public:
    class Sleeper
    {
    public:
        virtual ~Sleeper() { leaveWatch(); }

        /** Called by the watch while this rests: 0 once it has woken (it then leaves the watch), otherwise
            how long, in milliseconds, it may wait for the next look. */
        virtual int checkWhileResting() = 0;

        /** Rests in the watch, looked at again within intervalMs. */
        void restInWatch (int intervalMs) { watch->add (*this, intervalMs); }
        void leaveWatch() { watch->remove (*this); }
        bool isRestingInWatch() const { return watch->contains (*this); }

    protected:
        juce::SharedResourcePointer<WakeUpWatch> watch;
    };

    WakeUpWatch() = default;

    /** One look at everything resting; the timer does this, tests may too. */
    void check();

    /** 0 while nothing rests, else the interval of the look. */
    int getCheckIntervalMs() const;
    int getNumResting() const;

private:
    void add (Sleeper&, int intervalMs);
    void remove (Sleeper&);
    bool contains (const Sleeper&) const;
    bool containsLocked (const Sleeper&) const;
    void retimeLocked();

    struct Resting
    {
        Sleeper* sleeper;
        int intervalMs;
    };

    mutable std::mutex lock;
    std::condition_variable callReturned;
    std::vector<Resting> sleepers;
    // The sleeper the watch is calling (outside the lock) and the thread that calls it.
    const Sleeper* calling = nullptr;
    std::thread::id callingThread;
    // Last, so that it goes first: a look in progress ends before anything it reads goes.
    AnyThreadTimer timer { [this] { check(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WakeUpWatch)
};
} // namespace qv
