#pragma once

#include <JuceHeader.h>

#include "processorgraph/ModuleWindow.h"
#include "processorgraph/ProcessorGraph.h"

namespace Quillnote
{

/**
    A developer's view of a live module graph: every node is a box with its input pins on the top edge
    and its output pins on the bottom edge, every connection a curved arrow from an output pin to an
    input pin. Boxes move, pins connect by dragging, connections disconnect by being dragged away, a
    node's menu deletes, disconnects, bypasses it, opens its module windows and saves or loads its state.
    Inside a GraphEditor, and when the graph allows it, a menu on empty space adds modules.

    The panel keeps no copy of the graph's structure or layout: the graph and its node properties hold
    them ("x", "y" as fractions of the panel's size), and the panel rebuilds its components from them
    whenever the graph changes.

    While it exists the panel is the graph's way of opening module windows, so a restored graph document
    reopens the windows it records as open.
*/
class GraphEditorPanel : public juce::Component,
                         public juce::ChangeListener,
                         public ProcessorGraph::Listener
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
    using NodeAndChannel = juce::AudioProcessorGraph::NodeAndChannel;
    using Connection = juce::AudioProcessorGraph::Connection;

    struct PinComponent;
    struct PluginComponent;
    struct ConnectorComponent;

    explicit GraphEditorPanel (ProcessorGraph& graph);
    ~GraphEditorPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** The add-module menu; shown only inside a GraphEditor. */
    void showPopupMenu (juce::Point<int> position);

    /** What the add-module menu does with its result: item ids are factory ids + 1, 0 is no choice. */
    void addModuleChosenFromMenu (int result, juce::Point<int> position);

    PluginComponent* getComponentForPlugin (NodeID nodeId) const;
    ConnectorComponent* getComponentForConnection (const Connection& connection) const;
    PinComponent* findPinAt (juce::Point<float> position) const;

    /** Brings boxes and connectors in line with the graph. */
    void updateComponents();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void graphIsAboutToBeCleared() override;

    /** True when at least one window was open. */
    bool closeAnyOpenModuleWindows();

    /** The node's open window of this type, else a new one; null for a node without an editor. */
    ModuleWindow* getOrCreateWindowFor (const NodePtr& node, ModuleWindow::Type type);

    void addPluginsToMenu (juce::PopupMenu& menu) const;

    void beginConnectorDrag (NodeAndChannel source, NodeAndChannel destination, const juce::MouseEvent& e);
    void dragConnector (const juce::MouseEvent& e);
    void endDraggingConnector (const juce::MouseEvent& e);

    int getNumPluginComponents() const noexcept { return nodes.size(); }
    int getNumConnectorComponents() const noexcept { return connectors.size(); }
    ConnectorComponent* getConnectorComponent (int index) const noexcept { return connectors[index]; }
    ConnectorComponent* getDraggingConnector() const noexcept { return draggingConnector.get(); }
    const ModuleWindow::WindowList& getModuleWindows() const noexcept { return activeModuleWindows; }

    ProcessorGraph& graph;

    //==============================================================================
    /** One input or output channel of a node; channel 4096 is the node's MIDI pin. */
    struct PinComponent : public juce::Component,
                          public juce::SettableTooltipClient
    {
        PinComponent (GraphEditorPanel& panel, NodeAndChannel pin, bool isInput);

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        GraphEditorPanel& panel;
        ProcessorGraph& graph;
        const NodeAndChannel pin;
        const bool isInput;
        int busIdx = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinComponent)
    };

    //==============================================================================
    /** The box of one node. */
    struct PluginComponent : public juce::Component,
                             public juce::AudioProcessorParameter::Listener,
                             public juce::AsyncUpdater
    {
        PluginComponent (GraphEditorPanel& panel, NodeID nodeId);
        ~PluginComponent() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Size, name, place and pins from the node. */
        void update();

        /** Centre of the pin of this channel and direction in the panel, or (0, 0) when there is none. */
        juce::Point<float> getPinPos (int channel, bool isInput) const;

        PinComponent* getPin (int channel, bool isInput) const;

        bool isNodeBypassed() const;

        /** The node menu's entries, each carrying its action. */
        void fillNodeMenu (juce::PopupMenu& menu);
        void showPopupMenu();
        juce::PopupMenu* getNodeMenu() const noexcept { return menu.get(); }

        void savePluginState();
        void loadPluginState();

        /** What the save and load choosers do with the chosen file. */
        void saveStateToFile (const juce::File& file) const;
        void loadStateFromFile (const juce::File& file) const;

        void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
        void parameterGestureChanged (int, bool) override {}
        void handleAsyncUpdate() override { repaint(); }

        GraphEditorPanel& panel;
        ProcessorGraph& graph;
        const NodeID pluginID;
        juce::OwnedArray<PinComponent> pins;
        int numInputs = 0, numOutputs = 0;
        int pinSize = 16;
        juce::Point<int> originalPos;
        juce::Font font { 13.0f, juce::Font::bold };
        int numIns = 0, numOuts = 0;
        juce::DropShadowEffect shadow;
        std::unique_ptr<juce::PopupMenu> menu;
        std::unique_ptr<juce::FileChooser> fileChooser;

    private:
        /** The node whose bypass parameter this box listens to; held, so that its processor outlives the
            registration even when the graph has dropped the node. */
        NodePtr listenedNode;

        void listenToBypassOf (NodePtr node);
        void showWindow (ModuleWindow::Type type);
        void toggleBypass();
        void testStateSaveLoad();
        void chooseFile (const juce::String& title, int chooserFlags, std::function<void (PluginComponent&, const juce::File&)> useFile);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginComponent)
    };

    //==============================================================================
    /** One connection, or the one being dragged; an end whose node id is 0 follows the mouse. */
    struct ConnectorComponent : public juce::Component,
                                public juce::SettableTooltipClient
    {
        explicit ConnectorComponent (GraphEditorPanel& panel);

        void setInput (NodeAndChannel newSource);
        void setOutput (NodeAndChannel newDestination);
        void dragStart (juce::Point<float> position);
        void dragEnd (juce::Point<float> position);

        /** Re-lays the connector out when one of its ends moved. */
        void update();
        void resizeToFit();
        void getPoints (juce::Point<float>& source, juce::Point<float>& destination) const;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        GraphEditorPanel& panel;
        ProcessorGraph& graph;
        Connection connection { { {}, 0 }, { {}, 0 } };
        juce::Point<float> lastInputPos, lastOutputPos;
        juce::Path linePath, hitPath;
        bool dragging = false;

    private:
        void getDistancesFromEnds (juce::Point<float> position, double& fromSource, double& fromDestination) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectorComponent)
    };

private:
    juce::OwnedArray<PluginComponent> nodes;
    juce::OwnedArray<ConnectorComponent> connectors;
    std::unique_ptr<ConnectorComponent> draggingConnector;
    std::unique_ptr<juce::PopupMenu> menu;
    ModuleWindow::WindowList activeModuleWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphEditorPanel)
};

} // namespace Quillnote
