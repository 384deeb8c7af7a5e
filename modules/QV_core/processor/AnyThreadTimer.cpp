#include "modules/QV_core/processor/AnyThreadTimer.h"

#include <mutex>

namespace qv
{
class AnyThreadTimer::Clock final : public juce::Timer
{
public:
    explicit Clock (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~Clock() override { stopTimer(); }

    void timerCallback() override
    {
        const std::lock_guard<std::recursive_mutex> hold (callbackLock);
        if (callback)
            callback();
        else
            stopTimer();
    }

    // Waits for a callback in progress; none is made afterwards.
    void forget()
    {
        std::function<void()> gone;
        const std::lock_guard<std::recursive_mutex> hold (callbackLock);
        gone.swap (callback);
        stopTimer();
    }

private:
    std::recursive_mutex callbackLock;
    std::function<void()> callback;
};

AnyThreadTimer::AnyThreadTimer (std::function<void()> callback) : clock (std::make_shared<Clock> (std::move (callback))) {}

AnyThreadTimer::~AnyThreadTimer()
{
    clock->forget();

    // JUCE's timer thread may have picked the clock just before it stopped, and call it on the message thread
    // once more: the clock goes there, after that call. (Where no message loop takes the message, nothing calls
    // the clock any more, and it goes at once.)
    juce::MessageManager::callAsync ([kept = std::move (clock)] {});
}

void AnyThreadTimer::startTimer (int intervalMs) { clock->startTimer (intervalMs); }
void AnyThreadTimer::stopTimer() { clock->stopTimer(); }
bool AnyThreadTimer::isTimerRunning() const { return clock->isTimerRunning(); }
int AnyThreadTimer::getTimerInterval() const { return clock->getTimerInterval(); }
} // namespace qv
