#pragma once

#include <JuceHeader.h>

#include "processorgraph/editor/GraphEditorPanel.h"

namespace Quillnote
{

/** The graph editor panel above a one-line bar that shows the tooltip of whatever lies under the mouse
    (pin names, and the pin a dragged connector would snap to). */
class GraphDocumentComponent : public juce::Component
{
public:
    explicit GraphDocumentComponent (ProcessorGraph& graph);
    ~GraphDocumentComponent() override;

    /** Makes the panel and the bar afresh and lays the graph out once. */
    void init();

    void resized() override;

    GraphEditorPanel* getGraphPanel() const noexcept { return graphPanel.get(); }

    class TooltipBar : public juce::Component,
                       private juce::Timer
    {
    public:
        TooltipBar();

        void paint (juce::Graphics& g) override;

        const juce::String& getTip() const noexcept { return tip; }

        static constexpr int intervalMs = 100;

    private:
        void timerCallback() override;

        juce::String tip;
    };

    TooltipBar* getTooltipBar() const noexcept { return statusBar.get(); }

    static constexpr int barHeight = 20;

private:
    std::unique_ptr<GraphEditorPanel> graphPanel;
    ProcessorGraph& graph;
    std::unique_ptr<TooltipBar> statusBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDocumentComponent)
};

/** A processor editor showing a graph; the only host in which the panel offers its add-module menu. */
class GraphEditor : public juce::AudioProcessorEditor
{
public:
    GraphEditor (juce::AudioProcessor& processor, ProcessorGraph& graph);

    void resized() override;

    GraphDocumentComponent& getDocument() noexcept { return graphDocument; }

private:
    GraphDocumentComponent graphDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphEditor)
};

/** A desktop window titled "Graph" showing a graph. It is not shown by its constructor and ignores its
    close button: its owner shows it and deletes it to close it. */
class GraphWindow : public juce::DocumentWindow
{
public:
    explicit GraphWindow (ProcessorGraph& graph);
    ~GraphWindow() override;

    void closeButtonPressed() override {}

    GraphDocumentComponent& getDocument() noexcept { return graphDocument; }

private:
    GraphDocumentComponent graphDocument;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphWindow)
};

} // namespace Quillnote
