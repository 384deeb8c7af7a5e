/*
 * Stacks the graph panel over the tooltip bar and hosts the pair in a processor editor or a
 * desktop window. Both hosts hold the document as a member and only give it bounds; init() must
 * build the two children before the first layout, because resized() uses them unchecked. The bar
 * does not depend on the panel: its timer polls whatever component lies under the mouse, so pins
 * and connectors need only set their tooltip.
 */
#include "processorgraph/editor/GraphDocument.h"

namespace Quillnote
{

GraphDocumentComponent::GraphDocumentComponent (ProcessorGraph& graphToShow)
    : graph (graphToShow)
{
    init();
}

GraphDocumentComponent::~GraphDocumentComponent()
{
    statusBar = nullptr;
    graphPanel = nullptr;
}

void GraphDocumentComponent::init()
{
    // The old panel must be gone before the new one is constructed: its destructor empties
    // graph.openModuleWindow, which would otherwise wipe the hook the new panel has just
    // installed.
    graphPanel = nullptr;
    graphPanel = std::make_unique<GraphEditorPanel> (graph);
    addAndMakeVisible (graphPanel.get());

    statusBar = std::make_unique<TooltipBar>();
    addAndMakeVisible (statusBar.get());

    graphPanel->updateComponents();
}

void GraphDocumentComponent::resized()
{
    auto area = getLocalBounds();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        area = display->safeAreaInsets.subtractedFrom (area);

    statusBar->setBounds (area.removeFromBottom (juce::jmin (barHeight, area.getHeight())));
    graphPanel->setBounds (area);
}

//==============================================================================
GraphDocumentComponent::TooltipBar::TooltipBar()
{
    startTimer (intervalMs);
}

void GraphDocumentComponent::TooltipBar::paint (juce::Graphics& g)
{
    g.setFont (juce::Font ((float) getHeight() * 0.7f, juce::Font::bold));
    g.setColour (juce::Colours::black);
    g.drawFittedText (tip, 10, 0, getWidth() - 12, getHeight(), juce::Justification::centredLeft, 1);
}

void GraphDocumentComponent::TooltipBar::timerCallback()
{
    juce::String newTip;

    const auto mouseSource = juce::Desktop::getInstance().getMainMouseSource();

    // A pressed button, a modal block or a component without tooltips leaves newTip empty, which
    // clears the bar.
    if (auto* underMouse = mouseSource.getComponentUnderMouse())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (underMouse))
            if (! (underMouse->isMouseButtonDown() || underMouse->isCurrentlyBlockedByAnotherModalComponent()))
                newTip = client->getTooltip();

    if (newTip != tip)
    {
        tip = newTip;
        repaint();
    }
}

//==============================================================================
GraphEditor::GraphEditor (juce::AudioProcessor& processorToEdit, ProcessorGraph& graph)
    : AudioProcessorEditor (processorToEdit),
      graphDocument (graph)
{
    addAndMakeVisible (graphDocument);
    setSize (600, 400);
}

void GraphEditor::resized()
{
    graphDocument.setBounds (getLocalBounds());
}

//==============================================================================
GraphWindow::GraphWindow (ProcessorGraph& graph)
    : DocumentWindow ("Graph", juce::Colours::lightgrey, DocumentWindow::allButtons, true),
      graphDocument (graph)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&graphDocument, true);
    centreWithSize (800, 600);
}

GraphWindow::~GraphWindow()
{
    // The window does not own graphDocument, so it lets go of it here, before the member is
    // destroyed ahead of the base class.
    clearContentComponent();
}

} // namespace Quillnote
