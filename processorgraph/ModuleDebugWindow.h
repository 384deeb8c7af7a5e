#pragma once

#include <JuceHeader.h>

#include "processorgraph/BoundedMpscQueue.h"

namespace Quillnote
{

/**
    A live log of a module's parameter changes and gestures, one line each.

    Hosts automate parameters from the audio thread, so the parameter callbacks only queue what happened
    (index, value or gesture) into a lock-free queue; the lines are written, and the log trimmed, on the
    message thread, which polls the queue.
*/
class ModuleDebugWindow : public juce::AudioProcessorEditor,
                          public juce::AudioProcessorParameter::Listener,
                          public juce::ListBoxModel,
                          private juce::Timer
{
public:
    explicit ModuleDebugWindow (juce::AudioProcessor& processorToLog);
    ~ModuleDebugWindow() override;

    /** Any thread; never allocates, locks or waits. */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Message thread: when the log holds more than maxLines lines it keeps the newest trimmedLines, then
        appends a line for every queued change in arrival order and shows the last one. */
    void appendPendingLines();

    int getNumRows() override { return lines.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void resized() override;

    const juce::StringArray& getLines() const noexcept { return lines; }

    static constexpr int maxLines = 400;
    static constexpr int trimmedLines = 300;

    /** How many changes may wait between two polls; later ones are dropped until the next poll. */
    static constexpr std::size_t queueSize = 4096;

private:
    struct Change
    {
        enum class Kind : int
        {
            value,
            gestureStart,
            gestureEnd
        };

        int index = 0;
        float value = 0.0f;
        Kind kind = Kind::value;
    };

    void timerCallback() override;
    juce::String describe (const Change& change) const;

    juce::ListBox list { "Log", this };
    juce::StringArray lines;
    BoundedMpscQueue<Change, queueSize> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleDebugWindow)
};

} // namespace Quillnote
