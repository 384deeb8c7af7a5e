/*
 * Passes changes of a parameter or a juce::Value on to a callback. In asynchronous mode
 * parameterValueChanged leaves a value and a flag, and deliverPending takes them up, called by the
 * listener's own timer while it runs or by the wake-up watch once it has stopped. Control moves
 * between those two as changes come and cease.
 */
#include "modules/QV_core/ui/ListenerHelpers.h"

ParameterListener::ParameterListener (juce::RangedAudioParameter* parameterToFollow, std::function<void (float)> callbackToUse, bool deliverAsync)
    : parameter (parameterToFollow), callback (std::move (callbackToUse)), async (deliverAsync)
{
    if (parameter != nullptr)
        parameter->addListener (this);
    if (async && parameter != nullptr)
        startTimer (startPeriodMs);
}

ParameterListener::~ParameterListener()
{
    // Once removed, the parameter calls no more (it notifies under the same lock), so the audio thread
    // cannot reach a half-destroyed listener.
    if (parameter != nullptr)
        parameter->removeListener (this);
    stopTimer();
    leaveWatch();
}

void ParameterListener::parameterValueChanged (int, float newValue)
{
    if (! async)
    {
        callback (newValue);
        return;
    }
    // The value is stored before the flag is raised, so whoever sees the flag reads this value or
    // a newer one.
    latestValue.exchange (newValue);
    valueChanged.exchange (1);

    // Only the message thread may start a timer; other threads leave the flag to the wake-up watch.
    if (juce::MessageManager::existsAndIsCurrentThread() && ! isTimerRunning())
    {
        leaveWatch();
        startTimer (busyPeriodMs);
    }
}

bool ParameterListener::deliverPending()
{
    auto pending = 1;
    // The flag is cleared before the value is read, so a change that arrives during the callback
    // raises it again and is delivered at a later tick.
    if (! valueChanged.compare_exchange_strong (pending, 0))
        return false;
    callback (latestValue.load());
    return true;
}

void ParameterListener::timerCallback()
{
    if (parameter == nullptr)
    {
        stopTimer();
        return;
    }
    if (deliverPending())
    {
        startTimer (busyPeriodMs);
        return;
    }
    if (getTimerInterval() >= longestPeriodMs)
    {
        stopTimer();
        restInWatch (longestPeriodMs);
        return;
    }
    // Quiet ticks after a change go from 20 to 30, 40 and on to 250 ms; the inner limit of 240
    // keeps the sum from passing 250.
    startTimer (juce::jmin (getTimerInterval(), longestPeriodMs - idleStepMs) + idleStepMs);
}

int ParameterListener::checkWhileResting()
{
    if (! deliverPending())
        return longestPeriodMs;
    startTimer (busyPeriodMs);
    return 0;
}

ValueListener::ValueListener (juce::Value& valueToFollow, std::function<void (const juce::var&)> callbackToUse)
    : value (valueToFollow), callback (std::move (callbackToUse))
{
    value.addListener (this);
}

ValueListener::~ValueListener()
{
    value.removeListener (this);
}

void ValueListener::valueChanged (juce::Value& changed)
{
    callback (changed.getValue());
}
