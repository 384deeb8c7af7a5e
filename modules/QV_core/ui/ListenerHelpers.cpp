#include "modules/QV_core/ui/ListenerHelpers.h"

ParameterListener::ParameterListener (juce::RangedAudioParameter* parameterToFollow, std::function<void (float)> callbackToUse, bool deliverAsync)
    : parameter (parameterToFollow), callback (std::move (callbackToUse)), async (deliverAsync)
{
    if (parameter != nullptr)
        parameter->addListener (this);
    if (async)
        startTimer (startPeriodMs);
}

ParameterListener::~ParameterListener()
{
    // Once removed, the parameter calls no more (it notifies under the same lock), so the audio thread
    // cannot reach a half-destroyed listener.
    if (parameter != nullptr)
        parameter->removeListener (this);
    stopTimer();
}

void ParameterListener::parameterValueChanged (int, float newValue)
{
    if (! async)
    {
        callback (newValue);
        return;
    }
    latestValue.exchange (newValue);
    valueChanged.exchange (1);
}

void ParameterListener::timerCallback()
{
    auto pending = 1;
    if (valueChanged.compare_exchange_strong (pending, 0))
    {
        callback (latestValue.load());
        startTimer (busyPeriodMs);
        return;
    }
    startTimer (juce::jmin (getTimerInterval(), longestPeriodMs - idleStepMs) + idleStepMs);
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
