/*
 * Mirrors a processor graph as boxes, pins and connectors and turns mouse gestures into edits of
 * that graph. Gestures change the graph, and updateComponents() then adds, removes and places
 * components to match it, after change messages, resizes and box drags. Boxes keep a node id and
 * look the node up when they act, since it may be gone. Pins and connectors share one drag, begun
 * by beginConnectorDrag(), moved by dragConnector() and finished by endDraggingConnector();
 * draggingConnector owns the connector in hand, apart from the placed ones. Menus and file
 * choosers answer later, so their callbacks check that the component still exists.
 */
#include "processorgraph/editor/GraphEditorPanel.h"

#include "processorgraph/editor/GraphDocument.h"

namespace Quillnote
{

namespace
{
using NodeAndChannel = GraphEditorPanel::NodeAndChannel;

// Marks the end of a connector that follows the mouse. The JUCE graph does not give node id 0 to a
// node, and isLoose() looks at the id alone. The channel 0 only keeps isMIDI() false, leaving the
// connector's colour to the attached end.
const NodeAndChannel looseEnd { {}, 0 };
constexpr float connectorEndClearance = 7.0f;

bool isLoose (NodeAndChannel end) noexcept { return end.nodeID == juce::AudioProcessorGraph::NodeID(); }
} // namespace

//==============================================================================
GraphEditorPanel::GraphEditorPanel (ProcessorGraph& graphToShow)
    : graph (graphToShow)
{
    graph.addListener (this);
    graph.graph.addChangeListener (this);
    setOpaque (true);

    graph.openModuleWindow = [this] (NodePtr node, ModuleWindow::Type type) -> ModuleWindow*
    {
        return graph.getGuiConfig().moduleWindowsEnabled ? getOrCreateWindowFor (node, type) : nullptr;
    };
}

GraphEditorPanel::~GraphEditorPanel()
{
    // Whichever panel installed the hook, none is left to answer it.
    graph.openModuleWindow = nullptr;
    graph.removeListener (this);
    graph.graph.removeChangeListener (this);
    draggingConnector = nullptr;
    nodes.clear();
    connectors.clear();
    activeModuleWindows.clear();
    menu = nullptr;
}

void GraphEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void GraphEditorPanel::resized()
{
    // Node positions are stored as fractions of the panel's size, so a new size moves the boxes
    // and with them the connectors.
    updateComponents();
}

void GraphEditorPanel::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && graph.getGuiConfig().graphMenuEnabled)
        showPopupMenu (e.position.toInt());
}

void GraphEditorPanel::showPopupMenu (juce::Point<int> position)
{
    juce::PopupMenu::dismissAllActiveMenus();
    menu = std::make_unique<juce::PopupMenu>();

    if (findParentComponentOfClass<GraphEditor>() == nullptr)
        return;

    addPluginsToMenu (*menu);
    // The answer comes after this function has returned, perhaps after the panel is deleted, hence
    // the SafePointer; the click position is copied so the module lands where the menu was opened.
    menu->showMenuAsync ({},
                         [safe = juce::Component::SafePointer<GraphEditorPanel> (this), position] (int result)
                         {
                             if (safe != nullptr)
                                 safe->addModuleChosenFromMenu (result, position);
                         });
}

void GraphEditorPanel::addModuleChosenFromMenu (int result, juce::Point<int> position)
{
    if (result < 1 || findParentComponentOfClass<GraphEditor>() == nullptr)
        return;

    // Undoes the +1 of addPluginsToMenu() and turns pixels into fractions: result 3 at x = 150 in
    // a panel 600 wide creates factory id 2 at 0.25.
    graph.createModule (result - 1, position.x / (double) getWidth(), position.y / (double) getHeight());
}

void GraphEditorPanel::addPluginsToMenu (juce::PopupMenu& m) const
{
    const auto names = graph.getFactory().getNames();
    const auto ids = graph.getFactory().getIds();

    // Item ids are factory ids plus one, because JUCE reserves 0 for no choice and factory id 0
    // must be selectable too. Names and ids are paired by index, up to the shorter list.
    for (int i = 0; i < names.size() && i < (int) ids.size(); ++i)
        m.addItem (ids[(size_t) i] + 1, names[i], true, false);
}

GraphEditorPanel::PluginComponent* GraphEditorPanel::getComponentForPlugin (NodeID nodeId) const
{
    for (auto* box : nodes)
        if (box->pluginID == nodeId)
            return box;

    return nullptr;
}

GraphEditorPanel::ConnectorComponent* GraphEditorPanel::getComponentForConnection (const Connection& connection) const
{
    for (auto* connector : connectors)
        if (connector->connection == connection)
            return connector;

    return nullptr;
}

GraphEditorPanel::PinComponent* GraphEditorPanel::findPinAt (juce::Point<float> position) const
{
    const auto point = position.toInt();

    // Asks the boxes rather than the panel, because the dragged connector is on top and would be
    // found instead of the pin beneath it. The point is shifted into each box's own coordinates,
    // and the first box with a pin there wins.
    for (auto* box : nodes)
        if (auto* pin = dynamic_cast<PinComponent*> (box->getComponentAt (point - box->getPosition())))
            return pin;

    return nullptr;
}

void GraphEditorPanel::updateComponents()
{
    // Order matters: stale components go first, then boxes are placed before connectors, whose
    // ends are read from the pins of the boxes. Both removal loops run backwards because a removal
    // shifts the later indices down.
    for (int i = nodes.size(); --i >= 0;)
        if (graph.graph.getNodeForId (nodes.getUnchecked (i)->pluginID) == nullptr)
            nodes.remove (i);

    for (int i = connectors.size(); --i >= 0;)
        if (! graph.graph.isConnected (connectors.getUnchecked (i)->connection))
            connectors.remove (i);

    for (auto* box : nodes)
        box->update();

    for (auto* connector : connectors)
        connector->update();

    // New boxes must exist before new connectors are made, since setInput() and setOutput() look
    // up the boxes to find their end points.
    for (auto* node : graph.graph.getNodes())
    {
        if (getComponentForPlugin (node->nodeID) == nullptr)
        {
            auto* box = nodes.add (new PluginComponent (*this, node->nodeID));
            addAndMakeVisible (box);
            box->update();
        }
    }

    for (const auto& c : graph.graph.getConnections())
    {
        if (auto* existing = getComponentForConnection (c))
        {
            existing->update();
        }
        else
        {
            auto* connector = connectors.add (new ConnectorComponent (*this));
            addAndMakeVisible (connector);
            connector->setInput (c.source);
            connector->setOutput (c.destination);
        }
    }
}

void GraphEditorPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateComponents();

    const auto& graphNodes = graph.graph.getNodes();

    // Windows are matched by node object, not by id, so a window also closes when a restored
    // document brings a new node under the old id.
    for (int i = activeModuleWindows.size(); --i >= 0;)
        if (! graphNodes.contains (activeModuleWindows.getUnchecked (i)->getNode().get()))
            activeModuleWindows.remove (i);
}

void GraphEditorPanel::graphIsAboutToBeCleared()
{
    closeAnyOpenModuleWindows();
}

bool GraphEditorPanel::closeAnyOpenModuleWindows()
{
    const bool wasEmpty = activeModuleWindows.isEmpty();
    activeModuleWindows.clear();
    return ! wasEmpty;
}

ModuleWindow* GraphEditorPanel::getOrCreateWindowFor (const NodePtr& node, ModuleWindow::Type type)
{
    if (node == nullptr)
        return nullptr;

    for (auto* window : activeModuleWindows)
        if (window->getNode() == node && window->getType() == type)
            return window;

    if (auto* processor = node->getProcessor(); processor == nullptr || ! processor->hasEditor())
        return nullptr;

    return activeModuleWindows.add (new ModuleWindow (node, type, activeModuleWindows));
}

void GraphEditorPanel::beginConnectorDrag (NodeAndChannel source, NodeAndChannel destination, const juce::MouseEvent& e)
{
    auto* pressed = dynamic_cast<ConnectorComponent*> (e.originalComponent);
    draggingConnector = nullptr;

    // A connector dragged away from a pin keeps being the same component.
    if (pressed != nullptr && connectors.contains (pressed))
    {
        // The false takes the connector out of the array without deleting it; draggingConnector
        // then owns it. Deleting it would end the mouse gesture it is receiving, and left in the
        // array it would be removed by the next updateComponents(), its connection being gone from
        // the graph.
        connectors.removeObject (pressed, false);
        draggingConnector.reset (pressed);
    }
    else
    {
        draggingConnector = std::make_unique<ConnectorComponent> (*this);
    }

    draggingConnector->setInput (source);
    draggingConnector->setOutput (destination);

    addAndMakeVisible (draggingConnector.get());
    draggingConnector->toFront (false);

    dragConnector (e);
}

void GraphEditorPanel::dragConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    draggingConnector->setTooltip ({});

    auto position = e.getEventRelativeTo (this).position;

    if (auto* pin = findPinAt (position))
    {
        // Tries the pin on a copy, so the connector itself stays loose until the drop. A pin of
        // the wrong direction leaves the copy loose, and canConnect() refuses it because no node
        // has that id.
        auto candidate = draggingConnector->connection;

        if (isLoose (candidate.source) && ! pin->isInput)
            candidate.source = pin->pin;
        else if (isLoose (candidate.destination) && pin->isInput)
            candidate.destination = pin->pin;

        if (graph.graph.canConnect (candidate))
        {
            // Snaps the end to the pin's centre in panel coordinates: a box at (100, 50) with a 16
            // by 16 pin at (40, 0) gives (148, 58).
            position = (pin->getParentComponent()->getPosition() + pin->getBounds().getCentre()).toFloat();
            draggingConnector->setTooltip (pin->getTooltip());
        }
    }

    if (isLoose (draggingConnector->connection.source))
        draggingConnector->dragStart (position);
    else
        draggingConnector->dragEnd (position);
}

void GraphEditorPanel::endDraggingConnector (const juce::MouseEvent& e)
{
    if (draggingConnector == nullptr)
        return;

    // Both are taken before the connector is deleted: the event may refer to it as its component,
    // and the connection is its member.
    const auto position = e.getEventRelativeTo (this).position;
    auto connection = draggingConnector->connection;

    // The connector may be the component whose mouse-up is running; it does nothing after this call.
    draggingConnector = nullptr;

    // Over empty space or a pin of the wrong direction nothing is added, so a connector pulled off
    // its pin and dropped there stays removed. A plain click on a pin ends the same way: an output
    // pin finds itself where an input is needed.
    if (auto* pin = findPinAt (position))
    {
        if (isLoose (connection.source))
        {
            if (pin->isInput)
                return;

            connection.source = pin->pin;
        }
        else
        {
            if (! pin->isInput)
                return;

            connection.destination = pin->pin;
        }

        graph.addConnection (connection);
    }
}

//==============================================================================
GraphEditorPanel::PinComponent::PinComponent (GraphEditorPanel& owner, NodeAndChannel pinToShow, bool isAnInput)
    : panel (owner),
      graph (owner.graph),
      pin (pinToShow),
      isInput (isAnInput)
{
    if (auto node = graph.graph.getNodeForId (pin.nodeID))
    {
        juce::String tip;

        if (pin.isMIDI())
        {
            tip = isInput ? "MIDI Input" : "MIDI Output";
        }
        else
        {
            auto& processor = *node->getProcessor();
            // Splits the absolute channel into a bus, written to busIdx, and the channel within
            // it: with two stereo input buses, channel 3 gives bus 1, offset 1. paint() uses
            // busIdx for the colour.
            const auto channel = processor.getOffsetInBusBufferForAbsoluteChannelIndex (isInput, pin.channelIndex, busIdx);

            if (const auto* bus = processor.getBus (isInput, busIdx))
                tip = bus->getName() + ": "
                      + juce::AudioChannelSet::getAbbreviatedChannelTypeName (bus->getCurrentLayout().getTypeOfChannel (channel));
            else
                tip = (isInput ? "Main Input: " : "Main Output: ") + juce::String (pin.channelIndex + 1);
        }

        setTooltip (tip);
    }

    setSize (16, 16);
}

void GraphEditorPanel::PinComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path p;
    p.addEllipse (w * 0.25f, h * 0.25f, w * 0.5f, h * 0.5f);
    p.addRectangle (w * 0.4f, isInput ? (0.5f * h) : 0.0f, w * 0.2f, h * 0.5f);

    const auto colour = pin.isMIDI() ? juce::Colours::red : juce::Colours::green;
    g.setColour (colour.withRotatedHue ((float) busIdx / 5.0f));
    g.fillPath (p);
}

void GraphEditorPanel::PinComponent::mouseDown (const juce::MouseEvent& e)
{
    // The pressed pin becomes the fixed end, an input as destination and an output as source. A
    // pin that is already connected starts another connection and leaves the existing one alone.
    panel.beginConnectorDrag (isInput ? looseEnd : pin, isInput ? pin : looseEnd, e);
}

void GraphEditorPanel::PinComponent::mouseDrag (const juce::MouseEvent& e)
{
    panel.dragConnector (e);
}

void GraphEditorPanel::PinComponent::mouseUp (const juce::MouseEvent& e)
{
    panel.endDraggingConnector (e);
}

//==============================================================================
GraphEditorPanel::PluginComponent::PluginComponent (GraphEditorPanel& owner, NodeID nodeId)
    : panel (owner),
      graph (owner.graph),
      pluginID (nodeId)
{
    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 3, { 0, 1 }));
    setComponentEffect (&shadow);

    listenToBypassOf (graph.graph.getNodeForId (pluginID));

    setSize (150, 60);
}

GraphEditorPanel::PluginComponent::~PluginComponent()
{
    listenToBypassOf (nullptr);
    setComponentEffect (nullptr);
}

void GraphEditorPanel::PluginComponent::listenToBypassOf (NodePtr node)
{
    // update() calls this on each refresh, so an unchanged node must return here or the listener
    // would be dropped and added again every time. On a change, listenedNode tells which parameter
    // to leave.
    if (node == listenedNode)
        return;

    if (listenedNode != nullptr)
        if (auto* bypass = listenedNode->getProcessor()->getBypassParameter())
            bypass->removeListener (this);

    listenedNode = std::move (node);

    if (listenedNode != nullptr)
        if (auto* bypass = listenedNode->getProcessor()->getBypassParameter())
            bypass->addListener (this);
}

void GraphEditorPanel::PluginComponent::mouseDown (const juce::MouseEvent& e)
{
    // Kept in screen coordinates, because the box moves under the mouse and its own coordinates
    // move with it.
    originalPos = localPointToGlobal (juce::Point<int>());

    toFront (true);

    if (e.mods.isPopupMenu() && graph.getGuiConfig().nodeMenuEnabled)
        showPopupMenu();
}

void GraphEditorPanel::PluginComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    auto position = originalPos + e.getOffsetFromDragStart();

    if (auto* parent = getParentComponent())
        position = parent->getLocalPoint (nullptr, position);

    // The stored position is the box's centre as a fraction of the panel. In a panel 600 wide a
    // centre at x = 450 gives 0.75, and one at 660 gives 1.1, which setNodePosition() limits to 1,
    // so the centre cannot leave the panel.
    position += getLocalBounds().getCentre();

    graph.setNodePosition (pluginID, { position.x / (double) panel.getWidth(), position.y / (double) panel.getHeight() });
    panel.updateComponents();
}

void GraphEditorPanel::PluginComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
    {
        graph.graph.sendChangeMessage();
    }
    else if (e.getNumberOfClicks() == 2 && graph.getGuiConfig().moduleWindowsEnabled)
    {
        if (auto node = graph.graph.getNodeForId (pluginID))
            if (auto* window = panel.getOrCreateWindowFor (node, ModuleWindow::Type::Normal))
                window->toFront (true);
    }
}

bool GraphEditorPanel::PluginComponent::hitTest (int x, int y)
{
    // Pins take the mouse even in the strips along the top and bottom edges where the body does
    // not; between the pins a press goes through to what lies behind.
    for (auto* child : getChildren())
        if (child->getBounds().contains (x, y))
            return true;

    return x >= 3 && x < getWidth() - 6 && y >= pinSize && y < getHeight() - pinSize;
}

void GraphEditorPanel::PluginComponent::paint (juce::Graphics& g)
{
    const auto boxArea = getLocalBounds().reduced (4, pinSize);

    auto boxColour = findColour (juce::TextEditor::backgroundColourId);

    if (isNodeBypassed())
        boxColour = boxColour.brighter (0.4f);

    g.setColour (boxColour);
    g.fillRect (boxArea.toFloat());

    g.setColour (findColour (juce::TextEditor::textColourId));
    g.setFont (font);
    g.drawFittedText (getName(), boxArea, juce::Justification::centred, 2);
}

void GraphEditorPanel::PluginComponent::resized()
{
    auto node = graph.graph.getNodeForId (pluginID);

    if (node == nullptr)
        return;

    auto* processor = node->getProcessor();

    for (auto* pinComponent : pins)
    {
        const bool isInput = pinComponent->isInput;
        const auto channelIndex = pinComponent->pin.channelIndex;
        int busIndex = 0;
        processor->getOffsetInBusBufferForAbsoluteChannelIndex (isInput, channelIndex, busIndex);

        const int total = isInput ? numIns : numOuts;
        // The MIDI channel index is a large marker, not a position, so the MIDI pin takes the last
        // place, after the audio channels.
        const int index = pinComponent->pin.isMIDI() ? (total - 1) : channelIndex;

        // Pins are spread evenly, with half a space extra between buses. Two stereo buses without
        // MIDI give totalSpaces 4 + 0.5 = 4.5, so the four pins sit at 1, 2, 3.5 and 4.5 of 5.5
        // parts of the width.
        const auto totalSpaces = (float) total + (float) juce::jmax (0, processor->getBusCount (isInput) - 1) * 0.5f;
        const auto indexPos = (float) index + (float) busIndex * 0.5f;

        pinComponent->setBounds (proportionOfWidth ((1.0f + indexPos) / (totalSpaces + 1.0f)) - pinSize / 2,
                                 isInput ? 0 : (getHeight() - pinSize),
                                 pinSize,
                                 pinSize);
    }
}

void GraphEditorPanel::PluginComponent::update()
{
    const auto node = graph.graph.getNodeForId (pluginID);

    if (node == nullptr)
        return;

    // A restored document brings a new node under the same id.
    listenToBypassOf (node);

    auto& processor = *node->getProcessor();

    numIns = processor.getTotalNumInputChannels() + (processor.acceptsMidi() ? 1 : 0);
    numOuts = processor.getTotalNumOutputChannels() + (processor.producesMidi() ? 1 : 0);

    const auto name = processor.getName();
    const auto textWidth = font.getStringWidth (name);

    // Wide enough for the name, up to 300 pixels of it, and for 20 pixels per pin plus one: a name
    // of 120 pixels with 8 pins gives max (100, 136, 180) = 180. A longer name gets more height,
    // for its second line.
    const auto w = juce::jmax (100, juce::jmin (textWidth, 300) + 16, (juce::jmax (numIns, numOuts) + 1) * 20);
    const auto h = textWidth > 300 ? 100 : 60;

    setSize (w, h);
    setName (name);

    const auto position = graph.getNodePosition (pluginID);
    setCentrePosition (juce::roundToInt (position.x * panel.getWidth()), juce::roundToInt (position.y * panel.getHeight()));

    // Rebuilding deletes the pins, and one of them may be in the middle of a mouse drag, so it is
    // done only when the counts differ.
    if (numIns != numInputs || numOuts != numOutputs)
    {
        numInputs = numIns;
        numOutputs = numOuts;

        pins.clear();

        const auto addPin = [this] (int channel, bool isInput)
        { addAndMakeVisible (pins.add (new PinComponent (panel, { pluginID, channel }, isInput))); };

        for (int i = 0; i < processor.getTotalNumInputChannels(); ++i)
            addPin (i, true);

        if (processor.acceptsMidi())
            addPin (juce::AudioProcessorGraph::midiChannelIndex, true);

        for (int i = 0; i < processor.getTotalNumOutputChannels(); ++i)
            addPin (i, false);

        if (processor.producesMidi())
            addPin (juce::AudioProcessorGraph::midiChannelIndex, false);

        // The setSize() above ran before these pins existed, and it does not call resized() when
        // the size stays the same, so they are laid out here.
        resized();
    }
}

GraphEditorPanel::PinComponent* GraphEditorPanel::PluginComponent::getPin (int channel, bool isInput) const
{
    for (auto* pinComponent : pins)
        if (pinComponent->pin.channelIndex == channel && pinComponent->isInput == isInput)
            return pinComponent;

    return nullptr;
}

juce::Point<float> GraphEditorPanel::PluginComponent::getPinPos (int channel, bool isInput) const
{
    if (auto* pinComponent = getPin (channel, isInput))
        return (getPosition() + pinComponent->getPosition() + juce::Point<int> (pinSize / 2, pinSize / 2)).toFloat();

    return {};
}

bool GraphEditorPanel::PluginComponent::isNodeBypassed() const
{
    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        // A bypass parameter overrules the node's own flag, and any value but 0 counts as
        // bypassed.
        if (auto* bypass = node->getProcessor()->getBypassParameter())
            return ! juce::approximatelyEqual (bypass->getValue(), 0.0f);

        return node->isBypassed();
    }

    return false;
}

void GraphEditorPanel::PluginComponent::fillNodeMenu (juce::PopupMenu& m)
{
    // The menu outlives neither the box nor the node reliably: every action looks both up again.
    const auto onThisBox = [safe = juce::Component::SafePointer<PluginComponent> (this)] (auto action)
    {
        return [safe, action]
        {
            if (safe != nullptr)
                action (*safe);
        };
    };

    const auto node = graph.graph.getNodeForId (pluginID);
    const bool hasEditor = node != nullptr && node->getProcessor()->hasEditor();

    m.addItem ("Delete this filter", onThisBox ([] (PluginComponent& box) { box.graph.removeNode (box.pluginID); }));
    m.addItem ("Disconnect all pins", onThisBox ([] (PluginComponent& box) { box.graph.disconnectNode (box.pluginID); }));
    m.addItem ("Toggle Bypass", onThisBox ([] (PluginComponent& box) { box.toggleBypass(); }));
    m.addSeparator();

    if (hasEditor)
        m.addItem ("Show GUI", onThisBox ([] (PluginComponent& box) { box.showWindow (ModuleWindow::Type::Normal); }));

    m.addItem ("Show all programs", onThisBox ([] (PluginComponent& box) { box.showWindow (ModuleWindow::Type::Programs); }));
    m.addItem ("Show all parameters", onThisBox ([] (PluginComponent& box) { box.showWindow (ModuleWindow::Type::Generic); }));
    m.addItem ("Show debug log", onThisBox ([] (PluginComponent& box) { box.showWindow (ModuleWindow::Type::Debug); }));
    m.addSeparator();
    m.addItem ("Test state save/load", onThisBox ([] (PluginComponent& box) { box.testStateSaveLoad(); }));
    m.addSeparator();
    m.addItem ("Save plugin state", onThisBox ([] (PluginComponent& box) { box.savePluginState(); }));
    m.addItem ("Load plugin state", onThisBox ([] (PluginComponent& box) { box.loadPluginState(); }));
}

void GraphEditorPanel::PluginComponent::showPopupMenu()
{
    juce::PopupMenu::dismissAllActiveMenus();
    menu = std::make_unique<juce::PopupMenu>();
    fillNodeMenu (*menu);
    menu->showMenuAsync ({});
}

void GraphEditorPanel::PluginComponent::showWindow (ModuleWindow::Type type)
{
    if (auto node = graph.graph.getNodeForId (pluginID))
        if (auto* window = panel.getOrCreateWindowFor (node, type))
            window->toFront (true);
}

void GraphEditorPanel::PluginComponent::toggleBypass()
{
    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        // This is the new state, negated from the current one. The parameter and the node's flag
        // are both set so that they agree: a parameter at 0.3 counts as bypassed and goes to 0,
        // and the flag to false.
        const bool isBypassed = ! isNodeBypassed();

        if (auto* bypass = node->getProcessor()->getBypassParameter())
            bypass->setValueNotifyingHost (isBypassed ? 1.0f : 0.0f);

        node->setBypassed (isBypassed);
    }

    repaint();
}

void GraphEditorPanel::PluginComponent::testStateSaveLoad()
{
    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        if (auto* processor = node->getProcessor())
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            processor->setStateInformation (state.getData(), (int) state.getSize());
        }
    }
}

void GraphEditorPanel::PluginComponent::chooseFile (const juce::String& title,
                                                     int chooserFlags,
                                                     std::function<void (PluginComponent&, const juce::File&)> useFile)
{
    // The chooser must stay alive while its dialog is open, so it is a member, not a local; a new
    // choice replaces the previous chooser.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), juce::String(), true);

    fileChooser->launchAsync (chooserFlags,
                              [safe = juce::Component::SafePointer<PluginComponent> (this), useFile] (const juce::FileChooser& chooser)
                              {
                                  const auto result = chooser.getResult();

                                  // A cancelled dialog gives an empty File, which is ignored, as
                                  // is an answer for a box deleted meanwhile.
                                  if (safe != nullptr && result != juce::File())
                                      useFile (*safe, result);
                              });
}

void GraphEditorPanel::PluginComponent::savePluginState()
{
    chooseFile ("Save plugin state",
                juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                [] (PluginComponent& box, const juce::File& file) { box.saveStateToFile (file); });
}

void GraphEditorPanel::PluginComponent::loadPluginState()
{
    chooseFile ("Load plugin state",
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                [] (PluginComponent& box, const juce::File& file) { box.loadStateFromFile (file); });
}

void GraphEditorPanel::PluginComponent::saveStateToFile (const juce::File& file) const
{
    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        // The file holds the processor's block as it is, with nothing added, which is why
        // loadStateFromFile() can pass the whole content straight on.
        juce::MemoryBlock state;
        node->getProcessor()->getStateInformation (state);
        file.replaceWithData (state.getData(), state.getSize());
    }
}

void GraphEditorPanel::PluginComponent::loadStateFromFile (const juce::File& file) const
{
    if (auto node = graph.graph.getNodeForId (pluginID))
    {
        if (auto stream = file.createInputStream())
        {
            juce::MemoryBlock state;
            stream->readIntoMemoryBlock (state);
            node->getProcessor()->setStateInformation (state.getData(), (int) state.getSize());
        }
    }
}

//==============================================================================
GraphEditorPanel::ConnectorComponent::ConnectorComponent (GraphEditorPanel& owner)
    : panel (owner),
      graph (owner.graph)
{
    setAlwaysOnTop (true);
}

void GraphEditorPanel::ConnectorComponent::setInput (NodeAndChannel newSource)
{
    if (connection.source != newSource)
    {
        connection.source = newSource;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::setOutput (NodeAndChannel newDestination)
{
    if (connection.destination != newDestination)
    {
        connection.destination = newDestination;
        update();
    }
}

void GraphEditorPanel::ConnectorComponent::dragStart (juce::Point<float> position)
{
    lastInputPos = position;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::dragEnd (juce::Point<float> position)
{
    lastOutputPos = position;
    resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::update()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    if (lastInputPos != p1 || lastOutputPos != p2)
        resizeToFit();
}

void GraphEditorPanel::ConnectorComponent::resizeToFit()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    // The margin holds half the 8 pixel hit stroke on each side: ends at (10, 20) and (50, 100)
    // give the area from (6, 16) to (54, 104).
    const auto newBounds = juce::Rectangle<float> (p1, p2).expanded (4.0f).getSmallestIntegerContainer();

    // setBounds() does nothing for unchanged bounds, yet the curve may differ: ends mirrored from
    // (10, 20) and (50, 100) to (50, 20) and (10, 100) span the same rectangle. The paths are then
    // rebuilt directly.
    if (newBounds != getBounds())
        setBounds (newBounds);
    else
        resized();

    repaint();
}

void GraphEditorPanel::ConnectorComponent::getPoints (juce::Point<float>& p1, juce::Point<float>& p2) const
{
    // The last positions stand in for an end without a box, which is how a loose end stays under
    // the mouse.
    p1 = lastInputPos;
    p2 = lastOutputPos;

    if (auto* source = panel.getComponentForPlugin (connection.source.nodeID))
        p1 = source->getPinPos (connection.source.channelIndex, false);

    if (auto* destination = panel.getComponentForPlugin (connection.destination.nodeID))
        p2 = destination->getPinPos (connection.destination.channelIndex, true);
}

void GraphEditorPanel::ConnectorComponent::paint (juce::Graphics& g)
{
    const bool isMidi = connection.source.isMIDI() || connection.destination.isMIDI();
    g.setColour (isMidi ? juce::Colours::red : juce::Colours::green);
    g.fillPath (linePath);
}

bool GraphEditorPanel::ConnectorComponent::hitTest (int x, int y)
{
    const auto position = juce::Point<int> (x, y).toFloat();

    if (! hitPath.contains (position))
        return false;

    // hitPath is local to the connector while the distances are measured in the panel, hence the
    // added position. A press 5 pixels from an end passes through, one 10 pixels from both is
    // taken.
    double fromSource = 0, fromDestination = 0;
    getDistancesFromEnds (getPosition().toFloat() + position, fromSource, fromDestination);

    // Near an end the pin below takes the press, so a connection can be started from a connected pin.
    return fromSource > connectorEndClearance && fromDestination > connectorEndClearance;
}

void GraphEditorPanel::ConnectorComponent::resized()
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    // Stored in panel coordinates, before the shift to local ones, because update() compares them
    // with what getPoints() returns.
    lastInputPos = p1;
    lastOutputPos = p2;

    p1 -= getPosition().toFloat();
    p2 -= getPosition().toFloat();

    linePath.clear();
    linePath.startNewSubPath (p1);
    // Each control point keeps the x of its end, so the curve leaves both pins vertically: from
    // (0, 0) to (40, 100) they are (0, 33) and (40, 66).
    linePath.cubicTo (p1.x, p1.y + (p2.y - p1.y) * 0.33f,
                      p2.x, p1.y + (p2.y - p1.y) * 0.66f,
                      p2.x, p2.y);

    juce::PathStrokeType wideStroke (8.0f);
    // Must come before linePath is stroked, which replaces the centre line by its outline.
    wideStroke.createStrokedPath (hitPath, linePath);

    juce::PathStrokeType stroke (2.5f);
    stroke.createStrokedPath (linePath, linePath);

    constexpr float arrowW = 5.0f;
    constexpr float arrowL = 4.0f;

    juce::Path arrow;
    // Drawn pointing right, with its tip at x = 4, then turned towards the destination and moved
    // to the midpoint. For a line straight down, atan2 (0, 100) is 0 and the turn is a quarter
    // circle, which points down on screen.
    arrow.addTriangle (-arrowL, arrowW, -arrowL, -arrowW, arrowL, 0.0f);
    arrow.applyTransform (juce::AffineTransform()
                              .rotated (juce::MathConstants<float>::halfPi - (float) std::atan2 (p2.x - p1.x, p2.y - p1.y))
                              .translated ((p1 + p2) * 0.5f));

    linePath.addPath (arrow);
    linePath.setUsingNonZeroWinding (true);
}

void GraphEditorPanel::ConnectorComponent::getDistancesFromEnds (juce::Point<float> position, double& fromSource, double& fromDestination) const
{
    juce::Point<float> p1, p2;
    getPoints (p1, p2);

    fromSource = p1.getDistanceFrom (position);
    fromDestination = p2.getDistanceFrom (position);
}

void GraphEditorPanel::ConnectorComponent::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void GraphEditorPanel::ConnectorComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
    {
        panel.dragConnector (e);
    }
    else if (e.mouseWasDraggedSinceMouseDown())
    {
        dragging = true;

        // The connection has to leave the graph first, as canConnect() refuses one that exists and
        // the connector could not be snapped back to its old pin. The component survives because
        // the change message comes later, after beginConnectorDrag() has taken it over.
        graph.removeConnection (connection);

        double fromSource = 0, fromDestination = 0;
        getDistancesFromEnds (getPosition().toFloat() + e.position, fromSource, fromDestination);
        // The end nearer the mouse comes loose: 30 pixels from the source and 80 from the
        // destination frees the source. When both are equal the destination is freed.
        const bool isNearerSource = fromSource < fromDestination;

        panel.beginConnectorDrag (isNearerSource ? looseEnd : connection.source,
                                  isNearerSource ? connection.destination : looseEnd,
                                  e);
    }
}

void GraphEditorPanel::ConnectorComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
        panel.endDraggingConnector (e);
}

} // namespace Quillnote
