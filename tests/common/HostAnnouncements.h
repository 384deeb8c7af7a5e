#pragma once

#include <JuceHeader.h>

#include <mutex>

namespace tessiktest
{
/** What a processor announces to its host, as JUCE's plug-in wrappers hear it (they listen to the processor):
    one line per call, in order, from whichever thread, "begin <id>", "change <id>" or "end <id>" with the
    parameter's id (or its index when it has none). */
class HostAnnouncements : public juce::AudioProcessorListener
{
public:
    explicit HostAnnouncements (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostAnnouncements() override { processor.removeListener (this); }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> hold (lock);
        return log;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> hold (lock);
        log.clear();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add ("change", index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin", index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end", index); }

private:
    void add (const char* kind, int index)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        const std::lock_guard<std::mutex> hold (lock);
        log.add (juce::String (kind) + " " + (parameter != nullptr ? parameter->paramID : juce::String (index)));
    }

    juce::AudioProcessor& processor;
    mutable std::mutex lock;
    juce::StringArray log;

    JUCE_DECLARE_NON_COPYABLE (HostAnnouncements)
};
} // namespace tessiktest
