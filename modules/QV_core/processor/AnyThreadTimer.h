#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace qv
{
/** A message-thread timer whose owner may be destroyed on any thread (a processor goes wherever its host lets
    it go). A juce::Timer cannot be: its stopTimer() does not wait for a callback in progress on the message
    thread, and JUCE's timer thread picks the timer under its lock but calls it after letting go, so a timer
    stopped and deleted on another thread may still be called once.

    Here the callback runs under a lock that destruction takes, so destruction waits for a callback in
    progress and none follows it; the juce::Timer itself is deleted on the message thread, after any call JUCE
    may still make to it. The callback may start, stop or retime this timer, but must not destroy its owner. */
class AnyThreadTimer
{
public:
    explicit AnyThreadTimer (std::function<void()> callback);
    ~AnyThreadTimer();

    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const;
    int getTimerInterval() const;

private:
    class Clock;
    std::shared_ptr<Clock> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnyThreadTimer)
};
} // namespace qv
