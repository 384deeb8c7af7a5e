/*
 * Turns parameter callbacks into rows of text. The two listener callbacks push small records, a
 * timer finds them on its next tick, and describe() formats them for the list box. Only the queue
 * is shared between threads: the string array and the list box are used on the message thread.
 */
#include "processorgraph/ModuleDebugWindow.h"

namespace Quillnote
{

namespace
{
constexpr int pollIntervalMs = 30;
constexpr int maxNameLength = 30;
} // namespace

ModuleDebugWindow::ModuleDebugWindow (juce::AudioProcessor& processorToLog)
    : AudioProcessorEditor (processorToLog)
{
    setSize (500, 200);
    addAndMakeVisible (list);

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    lines.add ("Parameter debug log started");
    startTimer (pollIntervalMs);
}

ModuleDebugWindow::~ModuleDebugWindow()
{
    stopTimer();

    // The parameters hold plain pointers to this window, so they must drop them before its members
    // are destroyed.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void ModuleDebugWindow::parameterValueChanged (int parameterIndex, float newValue)
{
    pending.push ({ parameterIndex, newValue, Change::Kind::value });
}

void ModuleDebugWindow::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    pending.push ({ parameterIndex, 0.0f, gestureIsStarting ? Change::Kind::gestureStart : Change::Kind::gestureEnd });
}

juce::String ModuleDebugWindow::describe (const Change& change) const
{
    // The array gives null for an index out of range; the empty text returned then is skipped by
    // appendPendingLines().
    auto* parameter = processor.getParameters()[change.index];

    if (parameter == nullptr)
        return {};

    juce::String action, value;

    if (change.kind == Change::Kind::value)
    {
        action = "parameter change";
        value = parameter->getText (change.value, 1024).quoted() + " (" + juce::String (change.value, 4) + ")";
    }
    else
    {
        action = "gesture";
        value = change.kind == Change::Kind::gestureStart ? "start" : "end";
    }

    return action + " " + parameter->getName (1024).substring (0, maxNameLength).quoted()
           + " [" + juce::String (change.index) + "]: " + value;
}

void ModuleDebugWindow::appendPendingLines()
{
    // Trimming comes before the queue is drained: 401 lines lose the oldest 101 and 300 stay. The
    // lines added below may take the log past maxLines until the next poll that finds something
    // queued.
    if (lines.size() > maxLines)
        lines.removeRange (0, lines.size() - trimmedLines);

    Change change;

    while (pending.pop (change))
        if (const auto line = describe (change); line.isNotEmpty())
            lines.add (line);

    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (lines.size() - 1);
}

void ModuleDebugWindow::timerCallback()
{
    if (pending.hasReadyItem())
        appendPendingLines();
}

void ModuleDebugWindow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (getLookAndFeel().findColour (juce::TextEditor::textColourId));

    if (juce::isPositiveAndBelow (row, lines.size()))
        g.drawText (lines[row], juce::Rectangle<int> (width, height), juce::Justification::centredLeft, true);
}

void ModuleDebugWindow::resized()
{
    list.setBounds (getLocalBounds());
}

} // namespace Quillnote
