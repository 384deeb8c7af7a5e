#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/processor/WakeUpWatch.h"

#include <atomic>
#include <functional>

/** Calls a function with a parameter's normalised value (0 to 1) whenever it changes.

    Synchronous: at once, on the thread that changed the parameter (host, audio or message thread).
    Asynchronous: the changing thread only stores the value; a timer on the message thread delivers the
    latest one, coalescing bursts. The timer runs every 20 ms while changes keep arriving and backs off by
    10 ms per quiet tick to 250 ms, so automation at audio rate costs at most 50 calls a second. After a
    quiet tick at 250 ms the timer stops: a change made on the message thread restarts it at once, one made
    on another thread (host automation, the audio thread, which must not post) is found by the shared
    wake-up watch, which looks at every resting listener together every 250 ms. So the first change after
    a quiet spell still arrives within 250 ms, and a window full of listeners at rest costs four wake-ups
    a second instead of four each. Without a parameter nothing can change and no timer runs.
*/
class ParameterListener : public juce::AudioProcessorParameter::Listener,
                          public juce::Timer,
                          private qv::WakeUpWatch::Sleeper
{
public:
    static constexpr int startPeriodMs = 100;
    static constexpr int busyPeriodMs = 20;
    static constexpr int idleStepMs = 10;
    static constexpr int longestPeriodMs = 250;

    /** parameter may be null (then nothing is ever delivered); it must outlive the listener. */
    ParameterListener (juce::RangedAudioParameter* parameter, std::function<void (float)> callback, bool async);
    ~ParameterListener() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    /** True while the listener's own timer is stopped and the wake-up watch looks out for changes. */
    bool isResting() const { return isRestingInWatch(); }

private:
    int checkWhileResting() override;
    bool deliverPending();

    juce::RangedAudioParameter* parameter;
    std::atomic<int> valueChanged { 0 };
    std::atomic<float> latestValue { 0.0f };
    std::function<void (float)> callback;
    bool async;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterListener)
};

/** Calls a function with a juce::Value's new content whenever it changes, as juce::Value delivers its
    change messages (asynchronously, on the message thread). The value must outlive the listener. */
class ValueListener : public juce::Value::Listener
{
public:
    ValueListener (juce::Value& value, std::function<void (const juce::var&)> callback);
    ~ValueListener() override;

    void valueChanged (juce::Value& changed) override;

private:
    juce::Value& value;
    std::function<void (const juce::var&)> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueListener)
};
