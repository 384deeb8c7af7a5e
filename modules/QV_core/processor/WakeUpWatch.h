#pragma once

#include <JuceHeader.h>

#include <vector>

namespace qv
{
/** One shared message-thread check for the things that rest while nothing they show can change and wake
    when a flag set on another thread says it may have: a level meter whose signal went silent, a parameter
    follower whose parameter stopped moving. The audio thread may set such a flag but must not post a
    message, so somebody has to look; one look for all of them costs one wake-up instead of one each.

    The check runs only while something rests, at the shortest interval any resting one asks for, and stops
    when nothing rests. Everything here happens on the message thread.
*/
class WakeUpWatch : private juce::Timer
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
    ~WakeUpWatch() override { stopTimer(); }

    /** One look at everything resting; the timer does this, tests may too. */
    void check();

    /** 0 while nothing rests, else the interval of the look. */
    int getCheckIntervalMs() const { return isTimerRunning() ? getTimerInterval() : 0; }
    int getNumResting() const { return (int) sleepers.size(); }

private:
    void add (Sleeper&, int intervalMs);
    void remove (Sleeper&);
    bool contains (const Sleeper&) const;
    void timerCallback() override { check(); }
    void retime();

    struct Resting
    {
        Sleeper* sleeper;
        int intervalMs;
    };
    std::vector<Resting> sleepers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WakeUpWatch)
};
} // namespace qv
